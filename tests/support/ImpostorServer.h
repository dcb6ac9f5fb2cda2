#pragma once
#include <QByteArray>
#include <QString>
#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

namespace maktab::test {

// A machine on the office network that poses as the main workstation: it
// greets like a database server, accepts TLS with its own certificate and key,
// asks for the cleartext authentication plugin and records every byte the
// client sends it (after decryption). One client connection at a time.
class ImpostorServer {
public:
    ImpostorServer(const QString &address, const QString &certificateFile, const QString &keyFile);
    ~ImpostorServer();
    ImpostorServer(const ImpostorServer &) = delete;
    ImpostorServer &operator=(const ImpostorServer &) = delete;

    int port() const { return m_port; }
    // Everything received from clients so far.
    QByteArray received() const;
    int connections() const { return m_connections; }

private:
    void run();
    void serve(int fd);

    QString m_cert;
    QString m_key;
    int m_listen = -1;
    int m_port = 0;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_connections{0};
    mutable std::mutex m_mutex;
    QByteArray m_received;
    std::thread m_thread;
    std::vector<std::thread> m_served;
};

} // namespace maktab::test
