#pragma once
#include "core/DbParams.h"

#include <QByteArray>
#include <QSqlDatabase>
#include <QString>

namespace maktab {

// True for an address that reaches this workstation itself (loopback, "localhost").
bool isThisWorkstation(const QString &host);

// The certificate of the office server at host:port as recorded at the first
// connection to it: a PEM file in the user's settings folder (maktab/servers).
QString recordedCertificateFile(const QString &host, int port);
bool hasRecordedCertificate(const QString &host, int port);
bool recordCertificate(const QString &host, int port, const QByteArray &pem);
void forgetCertificate(const QString &host, int port);

// The certificate the server must present: empty towards this workstation;
// towards another one the recorded certificate, or (none recorded) a path that
// can never be read, so the connection fails before any password is sent.
QString officeCaFile(const DbParams &params);

// Connect options of every connection to the office server: a timeout and,
// whenever the server is another workstation, TLS with the server's certificate
// checked against the recorded one.
QString officeConnectOptions(const DbParams &params, int timeoutSeconds = 5);

// Points `db` at the office server of `params`, with the options above. The one
// way every office connection is set up.
void setOfficeParams(QSqlDatabase &db, const DbParams &params, int timeoutSeconds = 5);

// Lets the client library use only its built-in authentication (the native
// password scramble): no plugin that would send the password as it is
// (cleartext, dialog, sha256) can be loaded. Idempotent; inherited by the
// server programs started from this process.
void restrictAuthenticationPlugins();

} // namespace maktab
