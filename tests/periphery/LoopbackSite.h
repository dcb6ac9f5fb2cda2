/*
 * Serves plain HTTP on a system-chosen port of a given loopback address, so tests can point a
 * browser at separate hosts. Each connection's bytes are buffered until the blank line that ends
 * the request head. The path from the request line is then looked up among the pages, and one
 * response with Connection: close is written before the socket is closed. Every path served is
 * recorded for requested().
 */
#pragma once
// A web site on a loopback address: fixed pages by path, 404 for the rest.
#include <QHash>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrl>

namespace maktab::test {

class LoopbackSite : public QObject {
public:
    explicit LoopbackSite(const QString &address)
    {
        // Port 0 lets the system pick a free port; url() reads it back from the server.
        if (!m_server.listen(QHostAddress(address), 0))
            qFatal("cannot listen on %s: %s", qPrintable(address), qPrintable(m_server.errorString()));
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *s = m_server.nextPendingConnection()) {
                // The socket is the context object of both connections, so they end when
                // deleteLater removes the socket.
                connect(s, &QTcpSocket::readyRead, s, [this, s] { serve(s); });
                connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
            }
        });
    }

    QUrl url(const QString &path = QStringLiteral("/")) const
    {
        QUrl u;
        u.setScheme(QStringLiteral("http"));
        u.setHost(m_server.serverAddress().toString());
        u.setPort(m_server.serverPort());
        u.setPath(path);
        return u;
    }
    void setPage(const QString &path, const QString &html) { m_pages[path] = html.toUtf8(); }
    QStringList requested() const { return m_requested; }

private:
    void serve(QTcpSocket *s)
    {
        // A request can arrive in pieces, so each socket's buffer grows until the header
        // terminator is present.
        QByteArray &buf = m_buffers[s];
        buf += s->readAll();
        if (!buf.contains("\r\n\r\n"))
            return;
        // A request line such as "GET /affaire/ HTTP/1.1" splits on spaces into three parts; the
        // second, query included, is the looked-up path.
        const QList<QByteArray> line = buf.left(buf.indexOf("\r\n")).split(' ');
        m_buffers.remove(s);
        const QString path = line.size() > 1 ? QString::fromUtf8(line[1]) : QString();
        m_requested << path;
        const auto page = m_pages.constFind(path);
        const QByteArray body = page != m_pages.constEnd() ? *page : QByteArray("not found");
        QByteArray reply = page != m_pages.constEnd() ? "HTTP/1.1 200 OK\r\n" : "HTTP/1.1 404 Not Found\r\n";
        reply += "Content-Type: text/html; charset=utf-8\r\nContent-Length: " + QByteArray::number(body.size())
            + "\r\nConnection: close\r\n\r\n" + body;
        s->write(reply);
        s->disconnectFromHost();
    }

    QTcpServer m_server;
    QHash<QString, QByteArray> m_pages;
    QHash<QTcpSocket *, QByteArray> m_buffers;
    QStringList m_requested;
};

} // namespace maktab::test
