/*
 * Brings up a private MariaDB instance: the data folder is initialised in a temporary directory, a
 * TLS certificate is ensured, an init file creates the office account and runs the caller's
 * statements, and the server is started on a free port of the given address. The constructor then
 * polls with TLS connections until one succeeds or 300 attempts pass, recording the certificate on
 * success or the tail of the error log on failure; the destructor ends the server.
 */
#include "SecondServer.h"

#include "core/DbConnectOptions.h"
#include "provisioning/ServerCertificate.h"

#include <QFile>
#include <QStandardPaths>
#include <QTcpServer>
#include <QThread>
#include <QUuid>
#include <QSqlDatabase>
#include <unistd.h>

namespace maktab::test {

namespace {
QString program(const QString &name)
{
    // Returns an empty string when neither PATH nor the system folders hold the program.
    QString p = QStandardPaths::findExecutable(name);
    if (p.isEmpty())
        p = QStandardPaths::findExecutable(name, {QStringLiteral("/usr/sbin"), QStringLiteral("/usr/bin")});
    return p;
}

int freePort(const QString &address)
{
    QTcpServer probe;
    // Binding to port 0 lets the system choose; the probe closes on return, leaving the port for
    // the server to take.
    probe.listen(QHostAddress(address), 0);
    return probe.serverPort();
}
} // namespace

SecondServer::SecondServer(const QString &address, const QString &password, const QStringList &initStatements)
{
    const QString dir = m_dir.path();
    QStringList rootArg;
    // When run as root, the install tool and server are told to run as root.
    if (::geteuid() == 0)
        rootArg << QStringLiteral("--user=root");
    QProcess install;
    install.start(program(QStringLiteral("mariadb-install-db")),
                  rootArg + QStringList{QStringLiteral("--datadir=") + dir + QStringLiteral("/data"),
                                        QStringLiteral("--auth-root-authentication-method=normal"),
                                        QStringLiteral("--skip-test-db")});
    // A failing step leaves m_up false with the reason in m_error and returns before the server is
    // started.
    if (!install.waitForFinished(120000) || install.exitCode() != 0) {
        m_error = QStringLiteral("install failed: ") + QString::fromUtf8(install.readAllStandardError());
        return;
    }
    ServerCertificate tls(dir + QStringLiteral("/tls"));
    if (!tls.ensure(&m_error))
        return;
    QFile init(dir + QStringLiteral("/init.sql"));
    if (!init.open(QIODevice::WriteOnly)) {
        m_error = QStringLiteral("cannot write the init file");
        return;
    }
    QStringList lines{QStringLiteral("SET NAMES utf8mb4;"),
                      QStringLiteral("CREATE USER IF NOT EXISTS 'RumoUser'@'%' IDENTIFIED BY '%1' REQUIRE SSL;").arg(password),
                      QStringLiteral("GRANT ALL PRIVILEGES ON *.* TO 'RumoUser'@'%';")};
    // Each caller statement gets its terminating semicolon here, so callers pass statements
    // without one.
    for (const QString &s : initStatements)
        lines << s + QLatin1Char(';');
    init.write(lines.join(QLatin1Char('\n')).toUtf8() + '\n');
    init.close();

    m_port = freePort(address);
    m_server.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // --no-defaults leads the argument list because the server honours it only as its first
    // option; --skip-name-resolve makes accounts match client IP addresses, not host names.
    m_server.start(program(QStringLiteral("mariadbd")),
                   QStringList{QStringLiteral("--no-defaults")} + rootArg
                       + QStringList{QStringLiteral("--datadir=") + dir + QStringLiteral("/data"),
                                     QStringLiteral("--port=%1").arg(m_port),
                                     QStringLiteral("--bind-address=") + address,
                                     QStringLiteral("--socket=") + dir + QStringLiteral("/s.sock"),
                                     QStringLiteral("--pid-file=") + dir + QStringLiteral("/s.pid"),
                                     QStringLiteral("--init-file=") + init.fileName(),
                                     QStringLiteral("--ssl-cert=") + tls.certificateFile(),
                                     QStringLiteral("--ssl-key=") + tls.keyFile(),
                                     QStringLiteral("--skip-name-resolve"), QStringLiteral("--skip-log-bin"),
                                     QStringLiteral("--innodb-buffer-pool-size=16M"),
                                     QStringLiteral("--character-set-server=utf8mb4"),
                                     QStringLiteral("--log-error=") + dir + QStringLiteral("/error.log")});
    for (int i = 0; i < 300 && !m_up; ++i) {
        // Each attempt uses a fresh connection name, and the inner block destroys its handle
        // before removeDatabase, which expects no handle of that name to remain.
        const QString name = QUuid::createUuid().toString();
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QMYSQL"), name);
            db.setHostName(address);
            db.setPort(m_port);
            db.setUserName(QStringLiteral("RumoUser"));
            db.setPassword(password);
            db.setConnectOptions(QStringLiteral("SSL_CIPHER=DEFAULT;MYSQL_OPT_CONNECT_TIMEOUT=2"));
            // With a two-second connect timeout, 300 attempts plus 200 ms pauses bound the wait.
            m_up = db.open();
        }
        QSqlDatabase::removeDatabase(name);
        if (!m_up)
            QThread::msleep(200);
    }
    // This workstation connected to it once already: its certificate is recorded.
    if (m_up) {
        QFile cert(tls.certificateFile());
        cert.open(QIODevice::ReadOnly);
        recordCertificate(address, m_port, cert.readAll());
    }
    if (!m_up) {
        QFile log(dir + QStringLiteral("/error.log"));
        log.open(QIODevice::ReadOnly);
        // Only the last 2000 bytes of the server's error log go into the message.
        m_error = QStringLiteral("the second server did not start: ") + QString::fromUtf8(log.readAll().right(2000));
    }
}

SecondServer::~SecondServer()
{
    if (m_server.state() != QProcess::NotRunning) {
        // Termination gets 30 seconds before a kill, then up to 5 more to be reaped.
        m_server.terminate();
        if (!m_server.waitForFinished(30000))
            m_server.kill();
        m_server.waitForFinished(5000);
    }
}

} // namespace maktab::test
