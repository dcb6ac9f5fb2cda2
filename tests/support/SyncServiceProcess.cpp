/*
 * Runs the service executable as a child process: the constructor picks a per-instance database
 * name, start() launches the program on port 0 and learns the real port from its output, and
 * stop() or kill() end it; the destructor calls stop().
 */
#include "support/SyncServiceProcess.h"

#include "support/TestDb.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QProcessEnvironment>

namespace maktab::test {

SyncServiceProcess::SyncServiceProcess()
{
    static int counter = 0;
    // Process id, a per-process counter and the last five digits of the clock keep names apart
    // across instances and runs, e.g. syncd_4312_1_52817.
    m_database = QStringLiteral("syncd_%1_%2_%3")
                     .arg(QCoreApplication::applicationPid())
                     .arg(++counter)
                     .arg(QDateTime::currentMSecsSinceEpoch() % 100000);
}

SyncServiceProcess::~SyncServiceProcess() { stop(); }

QString SyncServiceProcess::baseUrl() const
{
    return QStringLiteral("%1://127.0.0.1:%2").arg(m_tls ? QStringLiteral("https") : QStringLiteral("http")).arg(m_port);
}

bool SyncServiceProcess::start(const QString &certFile, const QString &keyFile)
{
    // A running instance is stopped first, so start() also serves as a restart on the same
    // database.
    stop();
    const DbParams db = serverParams();
    QString binDir = qEnvironmentVariable("MAKTAB_BIN_DIR");
    if (binDir.isEmpty())
        binDir = QCoreApplication::applicationDirPath() + QStringLiteral("/../../bin");
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The database password goes through the environment, not the argument list.
    env.insert(QStringLiteral("MAKTAB_SYNCD_DB_PASSWORD"), db.password);
    m_process.setProcessEnvironment(env);
    m_process.setProcessChannelMode(QProcess::SeparateChannels);
    QStringList args{QStringLiteral("--listen"), QStringLiteral("127.0.0.1"), QStringLiteral("--port"), QStringLiteral("0"),
                     QStringLiteral("--db-host"), m_nodes.isEmpty() ? db.host : m_nodes.join(QLatin1Char(',')),
                     QStringLiteral("--db-port"), QString::number(db.port),
                     QStringLiteral("--db-user"), db.user, QStringLiteral("--db-name"), m_database};
    args << m_extra;
    m_tls = !certFile.isEmpty();
    if (m_tls)
        args << QStringLiteral("--cert") << certFile << QStringLiteral("--key") << keyFile;
    m_process.start(QDir(binDir).filePath(QStringLiteral("maktab-syncd")), args);
    if (!m_process.waitForStarted(10000)) {
        m_error = m_process.errorString();
        return false;
    }
    QByteArray out;
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 20000) {
        if (m_process.canReadLine() || m_process.waitForReadyRead(200)) {
            out += m_process.readLine();
            if (out.startsWith("listening on ")) {
                // 13 is the length of "listening on ": a line "listening on 43127" gives port
                // 43127; a zero or unparsable port counts as failure.
                m_port = out.mid(13).trimmed().toInt();
                return m_port > 0;
            }
        }
        // Leaves the 20-second wait early once the process has exited.
        if (m_process.state() != QProcess::Running)
            break;
    }
    m_error = QString::fromUtf8(out + m_process.readAllStandardError());
    stop();
    return false;
}

void SyncServiceProcess::kill()
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    m_process.kill();
    m_process.waitForFinished(10000);
}

void SyncServiceProcess::stop()
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    // Asks the process to end, and falls back to kill() after 5 seconds.
    m_process.terminate();
    if (!m_process.waitForFinished(5000))
        kill();
}

} // namespace maktab::test
