#include "core/DbConnectOptions.h"

#include <mutex>

namespace maktab {

namespace {
// Never a readable file ("/dev/null" is no folder): TLS set-up fails at once.
const QString kNoRecordedCertificate = QStringLiteral("/dev/null/no-recorded-certificate");
}

bool isThisWorkstation(const QString &host)
{
    const QString h = host.trimmed();
    if (h.isEmpty() || h.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    // 127.0.0.1 and ::1 only: another loopback address is another host to the server.
    return h == QLatin1String("127.0.0.1") || h == QLatin1String("::1");
}

QString officeCaFile(const DbParams &params)
{
    if (isThisWorkstation(params.host))
        return {};
    return params.serverCertificate.isEmpty() ? kNoRecordedCertificate : params.serverCertificate;
}

QString officeConnectOptions(const DbParams &params, int timeoutSeconds)
{
    QString options = QStringLiteral("MYSQL_OPT_CONNECT_TIMEOUT=%1").arg(timeoutSeconds);
    const QString ca = officeCaFile(params);
    if (!ca.isEmpty())
        // A CA file turns TLS on, makes it required and has the chain verified during
        // the handshake: with the recorded self-signed certificate as the only CA, no
        // other server gets as far as the password.
        options += QStringLiteral(";SSL_CA=") + ca;
    return options;
}

void setOfficeParams(QSqlDatabase &db, const DbParams &params, int timeoutSeconds)
{
    restrictAuthenticationPlugins();
    db.setHostName(params.host);
    db.setPort(params.port);
    db.setUserName(params.user);
    db.setPassword(params.password);
    db.setDatabaseName(params.database);
    db.setConnectOptions(officeConnectOptions(params, timeoutSeconds));
}

void restrictAuthenticationPlugins()
{
    static std::once_flag once;
    // The client library loads every plugin but its built-in ones from this
    // folder, read at each load; Qt offers no restricted-auth option.
    std::call_once(once, [] { qputenv("MARIADB_PLUGIN_DIR", "/dev/null/no-client-plugins"); });
}

} // namespace maktab
