#pragma once
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

namespace maktab::test {

// A second database server for the run, standing for the office's main
// workstation: its own data folder, listening on `address` only, its office
// account reachable over TLS only. Stopped when destroyed.
class SecondServer {
public:
    SecondServer(const QString &address, const QString &password, const QStringList &initStatements);
    ~SecondServer();

    bool isUp() const { return m_up; }
    QString error() const { return m_error; }
    int port() const { return m_port; }

private:
    QTemporaryDir m_dir;
    QProcess m_server;
    int m_port = 0;
    bool m_up = false;
    QString m_error;
};

} // namespace maktab::test
