#pragma once
#include "core/DbParams.h"

#include <QSqlDatabase>
#include <QString>

namespace maktab {

// True for an address that reaches this workstation itself (loopback, "localhost").
bool isThisWorkstation(const QString &host);

// Connect options of every connection to the office server: a timeout, and TLS
// whenever the server is another workstation, so nothing crosses the office
// network in clear.
QString officeConnectOptions(const QString &host, int timeoutSeconds = 5);

// Points `db` at the office server of `params`, with the options above.
void setOfficeParams(QSqlDatabase &db, const DbParams &params);

} // namespace maktab
