/*
 * Identifies a database server by the TLS certificate it presents. fingerprint() turns a
 * certificate into an uppercase, colon-separated SHA-256 hex string, and fingerprintOfFile() does
 * the same for the first certificate in a PEM file. fetchCertificate() gets the certificate over
 * the network: it reads the server's first packet, sends a short packet that asks for TLS,
 * completes the TLS handshake and then drops the connection.
 */
#include "provisioning/ServerIdentity.h"

#include <QCryptographicHash>
#include <QFile>
#include <QSslSocket>
#include <QtEndian>

namespace maktab::serverid {

QString fingerprint(const QSslCertificate &certificate)
{
    if (certificate.isNull())
        return {};
    return QString::fromLatin1(certificate.digest(QCryptographicHash::Sha256).toHex(':').toUpper());
}

QString fingerprintOfFile(const QString &pemFile)
{
    QFile f(pemFile);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QList<QSslCertificate> certs = QSslCertificate::fromData(f.readAll(), QSsl::Pem);
    return certs.isEmpty() ? QString() : fingerprint(certs.first());
}

QSslCertificate fetchCertificate(const QString &host, int port, int timeoutMs, QString *error)
{
    auto fail = [error](const QString &why) {
        if (error)
            *error = why;
        return QSslCertificate();
    };
    QSslSocket s;
    s.connectToHost(host, quint16(port));
    if (!s.waitForConnected(timeoutMs))
        return fail(s.errorString());
    // The server's greeting: a 4-byte packet header, then protocol version 10.
    QByteArray greeting;
    // The low three bytes of the little-endian header give the payload length, and the loop reads
    // until the whole first packet has arrived. Example: header bytes 4A 00 00 00 mean 74 payload
    // bytes, so 78 bytes in all.
    while (greeting.size() < 4 || greeting.size() < 4 + int(qFromLittleEndian<quint32>(greeting.constData()) & 0xffffff)) {
        if (!s.waitForReadyRead(timeoutMs))
            return fail(QStringLiteral("no greeting from the server"));
        greeting += s.readAll();
        if (greeting.size() > 65536)
            return fail(QStringLiteral("greeting too long"));
    }
    const QByteArray payload = greeting.mid(4, int(qFromLittleEndian<quint32>(greeting.constData()) & 0xffffff));
    if (payload.isEmpty() || payload.at(0) != 10)
        return fail(QStringLiteral("not a database server"));
    const int versionEnd = payload.indexOf('\0', 1);
    // version, connection id (4), scramble part 1 (8), filler (1), capabilities (2)
    const int capsAt = versionEnd + 1 + 4 + 8 + 1;
    // Example: a seven-character version string starting at index 1 ends with its NUL at index 8,
    // so capsAt is 22 and the payload needs at least 24 bytes.
    if (versionEnd < 0 || payload.size() < capsAt + 2)
        return fail(QStringLiteral("short greeting"));
    const quint16 caps = qFromLittleEndian<quint16>(payload.constData() + capsAt);
    constexpr quint32 kProtocol41 = 0x200, kSsl = 0x800, kSecureConnection = 0x8000;
    if (!(caps & kSsl))
        return fail(QStringLiteral("the server offers no TLS"));
    // The short handshake answer that asks for TLS: flags, packet size, character set, 23 zero bytes.
    QByteArray request(4 + 32, '\0');
    // Header: payload length 32 and sequence number 1. The flags follow at offset 4, a 16 MiB
    // maximum packet size at offset 8 and the character set at offset 12. The remaining bytes stay
    // zero.
    qToLittleEndian<quint32>(32 | (1u << 24), request.data());
    qToLittleEndian<quint32>(kProtocol41 | kSsl | kSecureConnection, request.data() + 4);
    qToLittleEndian<quint32>(16u << 20, request.data() + 8);
    request[12] = char(45); // utf8mb4
    s.write(request);
    s.flush();
    // Pinning compares the certificate itself: no chain or name is trusted here.
    s.setPeerVerifyMode(QSslSocket::VerifyNone);
    s.startClientEncryption();
    if (!s.waitForEncrypted(timeoutMs))
        return fail(s.errorString());
    const QSslCertificate peer = s.peerCertificate();
    // The connection is dropped as soon as the certificate is known, so no login packet is ever
    // sent.
    s.abort();
    if (peer.isNull())
        return fail(QStringLiteral("the server presented no certificate"));
    return peer;
}

} // namespace maktab::serverid
