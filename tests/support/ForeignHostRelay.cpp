#include "support/ForeignHostRelay.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace maktab::test {

namespace {

sockaddr_in address(const QByteArray &host, int port)
{
    sockaddr_in a{};
    a.sin_family = AF_INET;
    // The port is converted to network byte order; host must be a dotted IPv4 address.
    a.sin_port = htons(quint16(port));
    inet_pton(AF_INET, host.constData(), &a.sin_addr);
    return a;
}

// A socket bound to `source`, connected to `source`:`port`; -1 when refused.
int connectFrom(const QByteArray &source, int port)
{
    // Binding to port 0 of source fixes the source address and lets the kernel pick the local
    // port; the target uses the same address, so the server must listen there.
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in from = address(source, 0);
    sockaddr_in to = address(source, port);
    if (::bind(fd, reinterpret_cast<sockaddr *>(&from), sizeof from) != 0
        || ::connect(fd, reinterpret_cast<sockaddr *>(&to), sizeof to) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

bool forward(int from, int to)
{
    // Copies one read of up to 16384 bytes and loops until all of it is written; returns false on
    // end of stream, on a read error or on a failed write, and run() then closes the pair.
    char buffer[16384];
    const ssize_t n = ::read(from, buffer, sizeof buffer);
    if (n <= 0)
        return false;
    for (ssize_t done = 0; done < n;) {
        const ssize_t w = ::write(to, buffer + done, size_t(n - done));
        if (w <= 0)
            return false;
        done += w;
    }
    return true;
}

} // namespace

bool tcpReachable(const QString &sourceAddress, int port)
{
    // True when a connection from sourceAddress to port is accepted; the socket is closed straight
    // away.
    const int fd = connectFrom(sourceAddress.toLatin1(), port);
    if (fd < 0)
        return false;
    ::close(fd);
    return true;
}

ForeignHostRelay::ForeignHostRelay(const QString &sourceAddress, int targetPort)
    : m_source(sourceAddress.toLatin1())
    , m_targetPort(targetPort)
{
    // Binding to port 0 asks the system for a free port, which getsockname reads back into m_port
    // for clients to connect to.
    m_listen = ::socket(AF_INET, SOCK_STREAM, 0);
    const int on = 1;
    ::setsockopt(m_listen, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in a = address("127.0.0.1", 0);
    ::bind(m_listen, reinterpret_cast<sockaddr *>(&a), sizeof a);
    ::listen(m_listen, 8);
    socklen_t len = sizeof a;
    ::getsockname(m_listen, reinterpret_cast<sockaddr *>(&a), &len);
    m_port = ntohs(a.sin_port);
    // Started last, once m_listen and m_port are set, because run() uses both.
    m_thread = std::thread([this] { run(); });
}

ForeignHostRelay::~ForeignHostRelay()
{
    // run() sees m_stop within one 100 ms poll timeout, so the join returns promptly; the listener
    // is closed only after the thread has finished with it.
    m_stop = true;
    m_thread.join();
    ::close(m_listen);
}

void ForeignHostRelay::run()
{
    struct Pair {
        int client, server;
    };
    std::vector<Pair> pairs;
    while (!m_stop) {
        // The listener is always entry 0, followed by each pair's client and then its server,
        // which is why pair i maps to entries 1+2i and 2+2i.
        std::vector<pollfd> fds{{m_listen, POLLIN, 0}};
        for (const Pair &p : pairs) {
            fds.push_back({p.client, POLLIN, 0});
            fds.push_back({p.server, POLLIN, 0});
        }
        // On a timeout or an error nothing is ready, and the loop goes back to check m_stop.
        if (::poll(fds.data(), fds.size(), 100) <= 0)
            continue;
        std::vector<Pair> kept;
        for (size_t i = 0; i < pairs.size(); ++i) {
            const pollfd &c = fds[1 + 2 * i];
            const pollfd &s = fds[2 + 2 * i];
            bool alive = true;
            // Any event, including a hang-up or an error, leads to a read, and a read returning 0
            // or -1 ends the pair.
            if (c.revents)
                alive = forward(pairs[i].client, pairs[i].server);
            if (alive && s.revents)
                alive = forward(pairs[i].server, pairs[i].client);
            if (alive) {
                kept.push_back(pairs[i]);
            } else {
                ::close(pairs[i].client);
                ::close(pairs[i].server);
            }
        }
        pairs = kept;
        // New clients are accepted after forwarding, so a new pair is never matched against this
        // round's entries.
        if (fds[0].revents & POLLIN) {
            const int client = ::accept(m_listen, nullptr, nullptr);
            if (client < 0)
                continue;
            // Each client gets its own connection from m_source; if that connection is refused,
            // the client is closed at once.
            const int server = connectFrom(m_source, m_targetPort);
            if (server < 0)
                ::close(client);
            else
                pairs.push_back({client, server});
        }
    }
    // Pairs still open when the relay stops are closed here.
    for (const Pair &p : pairs) {
        ::close(p.client);
        ::close(p.server);
    }
}

} // namespace maktab::test
