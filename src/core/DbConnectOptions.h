#pragma once
#include "core/DbParams.h"

#include <QSqlDatabase>
#include <QString>

namespace maktab {

// True for an address that reaches this workstation itself (loopback, "localhost").
bool isThisWorkstation(const QString &host);

// Connect options of every connection to the office server: a timeout and,
// whenever the server is another workstation, TLS with the server's certificate
// checked against the one recorded at the first connection (none recorded: the
// connection fails before any password is sent).
QString officeConnectOptions(const DbParams &params, int timeoutSeconds = 5);

// The certificate the server must present: empty towards this workstation.
QString officeCaFile(const DbParams &params);

// Points `db` at the office server of `params`, with the options above. The one
// way every office connection is set up.
void setOfficeParams(QSqlDatabase &db, const DbParams &params, int timeoutSeconds = 5);

// Lets the client library use only its built-in authentication (the native
// password scramble): no plugin that would send the password as it is
// (cleartext, dialog, sha256) can be loaded. Idempotent; inherited by the
// server programs started from this process.
void restrictAuthenticationPlugins();

} // namespace maktab
