#include "core/DbConnectOptions.h"

#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStandardPaths>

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

QString recordedCertificateFile(const QString &host, int port)
{
    // One path segment made of the address's safe characters only.
    QString name = host.trimmed().toLower();
    name.replace(QRegularExpression(QStringLiteral("[^a-z0-9.\\-]")), QStringLiteral("_"));
    name.remove(QRegularExpression(QStringLiteral("^\\.+")));
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/maktab/servers/")
           + name + QLatin1Char('_') + QString::number(port) + QStringLiteral(".pem");
}

bool hasRecordedCertificate(const QString &host, int port) { return QFile::exists(recordedCertificateFile(host, port)); }

bool recordCertificate(const QString &host, int port, const QByteArray &pem)
{
    const QString path = recordedCertificateFile(host, port);
    const QString folder = QFileInfo(path).absolutePath();
    QDir().mkpath(folder);
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    return f.write(pem) == pem.size() && f.commit();
}

void forgetCertificate(const QString &host, int port) { QFile::remove(recordedCertificateFile(host, port)); }

QString officeCaFile(const DbParams &params)
{
    if (isThisWorkstation(params.host))
        return {};
    const QString recorded = recordedCertificateFile(params.host, params.port);
    return QFile::exists(recorded) ? recorded : kNoRecordedCertificate;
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
