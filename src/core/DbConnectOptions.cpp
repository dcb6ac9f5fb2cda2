#include "core/DbConnectOptions.h"

namespace maktab {

bool isThisWorkstation(const QString &host)
{
    const QString h = host.trimmed();
    if (h.isEmpty() || h.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    // 127.0.0.1 and ::1 only: another loopback address is another host to the server.
    return h == QLatin1String("127.0.0.1") || h == QLatin1String("::1");
}

QString officeConnectOptions(const QString &host, int timeoutSeconds)
{
    QString options = QStringLiteral("MYSQL_OPT_CONNECT_TIMEOUT=%1").arg(timeoutSeconds);
    if (!isThisWorkstation(host))
        // Any TLS option turns TLS on and makes it required; the cipher list is the library's own.
        options += QStringLiteral(";SSL_CIPHER=DEFAULT");
    return options;
}

void setOfficeParams(QSqlDatabase &db, const DbParams &params)
{
    db.setHostName(params.host);
    db.setPort(params.port);
    db.setUserName(params.user);
    db.setPassword(params.password);
    db.setDatabaseName(params.database);
    db.setConnectOptions(officeConnectOptions(params.host));
}

} // namespace maktab
