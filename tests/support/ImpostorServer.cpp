#include "support/ImpostorServer.h"

#include <QFile>
#include <QSslCertificate>
#include <QSslKey>
#include <QSslSocket>
#include <QtEndian>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace maktab::test {

namespace {

QByteArray packet(quint8 seq, const QByteArray &payload)
{
    QByteArray p(4, '\0');
    qToLittleEndian<quint32>(quint32(payload.size()) | (quint32(seq) << 24), p.data());
    return p + payload;
}

// Reads one protocol packet (header and payload); empty on timeout or close.
QByteArray readPacket(QSslSocket &s, QByteArray &buffer)
{
    for (;;) {
        if (buffer.size() >= 4) {
            const int len = int(qFromLittleEndian<quint32>(buffer.constData()) & 0xffffff);
            if (buffer.size() >= 4 + len) {
                const QByteArray p = buffer.left(4 + len);
                buffer.remove(0, 4 + len);
                return p;
            }
        }
        if (!s.waitForReadyRead(5000))
            return {};
        buffer += s.readAll();
    }
}

// Reads one packet straight from the socket, never a byte past it: a client asking
// for TLS sends its TLS hello right behind, and that must reach the TLS layer.
QByteArray readPacketExactly(int fd)
{
    QByteArray p;
    auto readUpTo = [&](int size) {
        while (p.size() < size) {
            pollfd pf{fd, POLLIN, 0};
            if (::poll(&pf, 1, 5000) <= 0)
                return false;
            char chunk[4096];
            const ssize_t n = ::recv(fd, chunk, size_t(qMin<int>(size - int(p.size()), int(sizeof chunk))), 0);
            if (n <= 0)
                return false;
            p.append(chunk, int(n));
        }
        return true;
    };
    if (!readUpTo(4))
        return {};
    const int len = int(qFromLittleEndian<quint32>(p.constData()) & 0xffffff);
    if (!readUpTo(4 + len))
        return {};
    return p;
}

} // namespace

ImpostorServer::ImpostorServer(const QString &address, const QString &certificateFile, const QString &keyFile)
    : m_cert(certificateFile)
    , m_key(keyFile)
{
    m_listen = ::socket(AF_INET, SOCK_STREAM, 0);
    int one = 1;
    ::setsockopt(m_listen, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    ::inet_pton(AF_INET, address.toLatin1().constData(), &a.sin_addr);
    a.sin_port = 0;
    if (::bind(m_listen, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0 || ::listen(m_listen, 8) != 0)
        qFatal("impostor cannot listen on %s", qPrintable(address));
    socklen_t len = sizeof a;
    ::getsockname(m_listen, reinterpret_cast<sockaddr *>(&a), &len);
    m_port = ntohs(a.sin_port);
    m_thread = std::thread([this] { run(); });
}

ImpostorServer::~ImpostorServer()
{
    m_stop = true;
    m_thread.join();
    for (std::thread &t : m_served)
        t.join();
    ::close(m_listen);
}

QByteArray ImpostorServer::received() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_received;
}

void ImpostorServer::run()
{
    while (!m_stop) {
        pollfd p{m_listen, POLLIN, 0};
        if (::poll(&p, 1, 100) <= 0)
            continue;
        const int fd = ::accept(m_listen, nullptr, nullptr);
        if (fd < 0)
            continue;
        ++m_connections;
        // Each caller served at once: a probe left hanging does not delay the next one.
        m_served.emplace_back([this, fd] { serve(fd); });
    }
}

void ImpostorServer::serve(int fd)
{
    auto keep = [this](const QByteArray &bytes) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_received += bytes;
    };
    // Greeting: protocol 10, a version, connection id, scramble, the capabilities of
    // a server with TLS, and the cleartext plugin as the one to use.
    QByteArray g;
    g += char(10);
    g += QByteArray("10.11.99-MariaDB") + '\0';
    g += QByteArray(4, '\1');
    g += QByteArray("abcdefgh") + '\0';
    const quint32 caps = 0x0200 | 0x0800 | 0x8000 | 0x00080000 | 0x00000008; // 4.1, SSL, secure conn, plugin auth, db
    g += char(caps & 0xff);
    g += char((caps >> 8) & 0xff);
    g += char(45);
    g += QByteArray(2, '\0');
    g += char((caps >> 16) & 0xff);
    g += char((caps >> 24) & 0xff);
    g += char(21);
    g += QByteArray(10, '\0');
    g += QByteArray("ijklmnopqrst") + '\0';
    g += QByteArray("mysql_clear_password") + '\0';
    const QByteArray greeting = packet(0, g);
    QByteArray first;
    if (::send(fd, greeting.constData(), size_t(greeting.size()), MSG_NOSIGNAL) == greeting.size())
        first = readPacketExactly(fd);
    keep(first);
    QSslSocket s;
    if (first.size() < 8 || !s.setSocketDescriptor(fd)) {
        ::close(fd);
        return;
    }
    QByteArray buffer;
    const quint32 clientCaps = qFromLittleEndian<quint32>(first.constData() + 4);
    if (clientCaps & 0x0800) {
        QFile cf(m_cert), kf(m_key);
        cf.open(QIODevice::ReadOnly);
        kf.open(QIODevice::ReadOnly);
        s.setLocalCertificate(QSslCertificate(cf.readAll(), QSsl::Pem));
        s.setPrivateKey(QSslKey(kf.readAll(), QSsl::Ec, QSsl::Pem));
        s.setPeerVerifyMode(QSslSocket::VerifyNone);
        s.startServerEncryption();
        if (!s.waitForEncrypted(5000))
            return;
        const QByteArray response = readPacket(s, buffer);
        keep(response);
        if (response.isEmpty())
            return;
    }
    // Ask for the password as it is, then keep whatever comes.
    s.write(packet(quint8(first.size() >= 4 ? first.at(3) + (clientCaps & 0x0800 ? 2 : 1) : 2),
                   QByteArray(1, char(0xfe)) + QByteArray("mysql_clear_password") + '\0'));
    s.flush();
    const QByteArray answer = readPacket(s, buffer);
    keep(answer);
    // Then refuse, so the client ends.
    s.write(packet(quint8(answer.size() >= 4 ? answer.at(3) + 1 : 4),
                   QByteArray("\xff\x15\x04#28000Access denied", 25)));
    s.flush();
    s.waitForBytesWritten(2000);
    s.disconnectFromHost();
}

} // namespace maktab::test
