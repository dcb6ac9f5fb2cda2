#pragma once
#include <QProcess>
#include <QString>

namespace maktab::test {

// The reference synchronisation service, started on a free loopback port
// against the test database server, each instance with a database of its own.
// Stopped (and its database kept) when the object goes.
class SyncServiceProcess {
public:
    SyncServiceProcess();
    ~SyncServiceProcess();

    // Starts the service (again, on the same database); false with the
    // reason in `error()` when it did not come up. With a certificate and
    // key it serves HTTPS.
    bool start(const QString &certFile = {}, const QString &keyFile = {});
    // Options added to the command line of the next start.
    void setExtraArguments(const QStringList &args) { m_extra = args; }
    // Database nodes ("host:port") instead of the test server, the first tried first.
    void setDbNodes(const QStringList &nodes) { m_nodes = nodes; }
    // Another instance's database: several instances serving the same data.
    void setDatabaseName(const QString &name) { m_database = name; }
    // Ends it the hard way (a crash in the middle of a request).
    void kill();
    void stop();

    bool isRunning() const { return m_process.state() == QProcess::Running; }
    int port() const { return m_port; }
    QString baseUrl() const; // http(s)://127.0.0.1:PORT
    QString databaseName() const { return m_database; }
    QString error() const { return m_error; }

private:
    QProcess m_process;
    QString m_database;
    QString m_error;
    QStringList m_extra;
    QStringList m_nodes;
    int m_port = 0;
    bool m_tls = false;
};

} // namespace maktab::test
