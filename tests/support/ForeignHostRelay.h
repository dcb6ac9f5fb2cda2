#pragma once
#include <QString>
#include <atomic>
#include <thread>

namespace maktab::test {

// Stands for another workstation of the office: connections made to
// 127.0.0.1:port() are carried, byte for byte, to `targetPort` on `sourceAddress`
// from a socket bound to `sourceAddress` (a loopback address such as 127.77.0.1),
// so a server run with skip-name-resolve sees them coming from that host.
// TLS passes through untouched.
class ForeignHostRelay {
public:
    ForeignHostRelay(const QString &sourceAddress, int targetPort);
    ~ForeignHostRelay();
    ForeignHostRelay(const ForeignHostRelay &) = delete;
    ForeignHostRelay &operator=(const ForeignHostRelay &) = delete;

    int port() const { return m_port; }

private:
    void run();

    QByteArray m_source;
    int m_targetPort;
    int m_listen = -1;
    int m_port = 0;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

// Whether a TCP connection from `sourceAddress` to `sourceAddress`:`port` is accepted.
bool tcpReachable(const QString &sourceAddress, int port);

} // namespace maktab::test
