#pragma once
#include <QSslCertificate>
#include <QString>

namespace maktab {

// Who the office database server is: the TLS certificate it presents, and the
// fingerprint lawyers compare between the main workstation and another one.
namespace serverid {

// "AB:CD:…": SHA-256 of the certificate, in hexadecimal pairs.
QString fingerprint(const QSslCertificate &certificate);
// Of the first certificate in a PEM file; empty when there is none.
QString fingerprintOfFile(const QString &pemFile);

// The certificate the database server at host:port presents when asked to
// switch to TLS. Sends no account and no password. Null with a reason when the
// server cannot be reached, offers no TLS or answers something else.
QSslCertificate fetchCertificate(const QString &host, int port, int timeoutMs = 10000, QString *error = nullptr);

} // namespace serverid
} // namespace maktab
