/*
 * Reads and writes zip archives held wholly in memory, the containers of word-processor documents.
 * read finds the end record near the tail, walks the central directory, follows each entry to its
 * local header and unpacks stored or deflated data, checking every CRC; any inconsistency rejects
 * the whole archive. write lays out each entry's local header and data in order while building the
 * central directory beside it, then appends that directory and the end record. The local helpers
 * give both sides little-endian field access and raw deflate streams.
 */
#include "documents/ZipArchive.h"

#include <QtEndian>
#include <zlib.h>

namespace maktab::zip {

namespace {

// Unchecked little-endian reads: callers keep the offset plus the field width inside b.
quint16 u16(const QByteArray &b, qsizetype at) { return qFromLittleEndian<quint16>(b.constData() + at); }
quint32 u32(const QByteArray &b, qsizetype at) { return qFromLittleEndian<quint32>(b.constData() + at); }

void put16(QByteArray &b, quint16 v)
{
    char c[2];
    qToLittleEndian<quint16>(v, c);
    b.append(c, 2);
}

void put32(QByteArray &b, quint32 v)
{
    char c[4];
    qToLittleEndian<quint32>(v, c);
    b.append(c, 4);
}

// Raw deflate (negative window bits, no zlib header) into a buffer of exactly the declared size in
// one Z_FINISH call; a stream that ends early, needs more room or is corrupt yields nothing.
std::optional<QByteArray> inflateRaw(const QByteArray &in, quint32 size)
{
    QByteArray out(qsizetype(size), Qt::Uninitialized);
    z_stream zs{};
    if (inflateInit2(&zs, -MAX_WBITS) != Z_OK)
        return std::nullopt;
    zs.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(in.constData()));
    zs.avail_in = uInt(in.size());
    zs.next_out = reinterpret_cast<Bytef *>(out.data());
    zs.avail_out = uInt(out.size());
    const int rc = inflate(&zs, Z_FINISH);
    inflateEnd(&zs);
    if (rc != Z_STREAM_END || zs.total_out != size)
        return std::nullopt;
    return out;
}

// One Z_FINISH call into a buffer of deflateBound's size, which holds the whole output, then cut
// to the bytes actually written.
QByteArray deflateRaw(const QByteArray &in)
{
    z_stream zs{};
    deflateInit2(&zs, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    QByteArray out(qsizetype(deflateBound(&zs, uLong(in.size()))), Qt::Uninitialized);
    zs.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(in.constData()));
    zs.avail_in = uInt(in.size());
    zs.next_out = reinterpret_cast<Bytef *>(out.data());
    zs.avail_out = uInt(out.size());
    deflate(&zs, Z_FINISH);
    out.truncate(qsizetype(zs.total_out));
    deflateEnd(&zs);
    return out;
}

} // namespace

std::optional<QList<Entry>> read(const QByteArray &archive)
{
    // The end record sits in the last 64 KiB + 22 bytes.
    qsizetype end = -1;
    // Scans backwards from the last place a 22-byte record fits, far enough to pass the largest
    // possible archive comment of 65535 bytes; the match nearest the end wins.
    for (qsizetype i = archive.size() - 22; i >= 0 && i >= archive.size() - 22 - 65535; --i) {
        if (u32(archive, i) == 0x06054b50) {
            end = i;
            break;
        }
    }
    if (end < 0)
        return std::nullopt;
    // Bytes 10 and 16 of the end record hold the total entry count and the central directory's
    // offset.
    const int count = u16(archive, end + 10);
    qsizetype at = u32(archive, end + 16);
    QList<Entry> entries;
    for (int n = 0; n < count; ++n) {
        if (at + 46 > archive.size() || u32(archive, at) != 0x02014b50)
            return std::nullopt;
        const quint16 method = u16(archive, at + 10);
        const quint32 crc = u32(archive, at + 16);
        const quint32 packed = u32(archive, at + 20);
        const quint32 size = u32(archive, at + 24);
        const int nameLen = u16(archive, at + 28);
        const int extraLen = u16(archive, at + 30);
        const int commentLen = u16(archive, at + 32);
        const quint32 local = u32(archive, at + 42);
        // All-ones sizes or offsets mean the real values sit in zip64 extra fields, which this
        // reader does not parse.
        if (packed == 0xffffffffu || size == 0xffffffffu || local == 0xffffffffu)
            return std::nullopt;
        Entry e;
        e.name = QString::fromUtf8(archive.mid(at + 46, nameLen));
        // Moves to the next directory record before reading the data, so the walk depends only on
        // the directory, not on where local headers lie.
        at += 46 + nameLen + extraLen + commentLen;
        if (qsizetype(local) + 30 > archive.size() || u32(archive, local) != 0x04034b50)
            return std::nullopt;
        // The local header's own name and extra lengths (bytes 26 and 28) may differ from the
        // central record's, so the data start is computed from them.
        const qsizetype data = qsizetype(local) + 30 + u16(archive, local + 26) + u16(archive, local + 28);
        if (data + qsizetype(packed) > archive.size())
            return std::nullopt;
        const QByteArray raw = archive.mid(data, packed);
        if (method == 0) {
            e.stored = true;
            e.data = raw;
        } else if (method == 8) {
            auto inflated = inflateRaw(raw, size);
            if (!inflated)
                return std::nullopt;
            e.data = *inflated;
        } else {
            return std::nullopt;
        }
        // The CRC is taken over the unpacked bytes, so stored entries are checked too.
        if (crc32(0, reinterpret_cast<const Bytef *>(e.data.constData()), uInt(e.data.size())) != crc)
            return std::nullopt;
        entries.append(e);
    }
    return entries;
}

QByteArray write(const QList<Entry> &entries)
{
    QByteArray out;
    QByteArray central;
    for (const Entry &e : entries) {
        const QByteArray name = e.name.toUtf8();
        // The CRC and uncompressed size describe e.data; the compressed size describes body.
        const QByteArray body = e.stored ? e.data : deflateRaw(e.data);
        const quint32 crc = quint32(crc32(0, reinterpret_cast<const Bytef *>(e.data.constData()), uInt(e.data.size())));
        // Sizes, offsets and the entry count are written as plain 32- and 16-bit fields, with no
        // zip64 records.
        const quint32 offset = quint32(out.size());
        const quint16 method = e.stored ? 0 : 8;
        // Local header: version, UTF-8 names, method, a fixed time (1 Jan 2000), sizes.
        put32(out, 0x04034b50);
        put16(out, 20);
        put16(out, 0x0800);
        put16(out, method);
        put16(out, 0);
        put16(out, 0x2821);
        put32(out, crc);
        put32(out, quint32(body.size()));
        put32(out, quint32(e.data.size()));
        put16(out, quint16(name.size()));
        put16(out, 0);
        out += name;
        out += body;

        put32(central, 0x02014b50);
        put16(central, 20);
        put16(central, 20);
        put16(central, 0x0800);
        put16(central, method);
        put16(central, 0);
        put16(central, 0x2821);
        put32(central, crc);
        put32(central, quint32(body.size()));
        put32(central, quint32(e.data.size()));
        put16(central, quint16(name.size()));
        // Extra and comment lengths, disk number, internal and external attributes are all zero,
        // followed by the offset of this entry's local header.
        put16(central, 0);
        put16(central, 0);
        put16(central, 0);
        put16(central, 0);
        put32(central, 0);
        put32(central, offset);
        central += name;
    }
    const quint32 cdOffset = quint32(out.size());
    out += central;
    // Both disk numbers zero, the entry count for this disk and in total, the directory's size and
    // offset, and no comment.
    put32(out, 0x06054b50);
    put16(out, 0);
    put16(out, 0);
    put16(out, quint16(entries.size()));
    put16(out, quint16(entries.size()));
    put32(out, quint32(central.size()));
    put32(out, cdOffset);
    put16(out, 0);
    return out;
}

} // namespace maktab::zip
