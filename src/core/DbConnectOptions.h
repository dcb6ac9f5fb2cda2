#pragma once
#include <QString>

namespace maktab {

// True for an address that reaches this workstation itself (loopback, "localhost").
bool isThisWorkstation(const QString &host);

// Connect options of every connection to the office server: a timeout, and TLS
// whenever the server is another workstation, so nothing crosses the office
// network in clear.
QString officeConnectOptions(const QString &host, int timeoutSeconds = 5);

} // namespace maktab
