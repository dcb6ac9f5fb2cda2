// The documents: compared by digest with the service's manifest, then
// uploaded or downloaded one value at a time.
#include "sync/TQoSyncClient.h"

#include "sync/SyncRows.h"
#include "sync/SyncTables.h"

#include "sync/Base64Text.h"

#include <QList>
#include <QPair>
#include <QUrl>

namespace maktab::sync {

using namespace detail;

QStringList TQoSyncClient::BlobColumns(const QString &table)
{
    QStringList out;
    // Compares as std::string against the fixed list of document columns; a table may have
    // several, returned in that list's order.
    for (const BlobColumn &b : kBlobColumns)
        if (b.table == table.toStdString())
            out << QString::fromLatin1(b.column.data(), qsizetype(b.column.size()));
    return out;
}

void TQoSyncClient::UploadBlob(const QString &table, const QString &column, const QString &key)
{
    const std::string_view k = keyOf(table.toStdString());
    QSqlQuery q(m_db);
    q.setForwardOnly(true);
    must(q, q.prepare(QStringLiteral("SELECT `") + column + QStringLiteral("` AS b FROM `") + table + QStringLiteral("` WHERE `")
                      + QString::fromLatin1(k.data(), qsizetype(k.size())) + QStringLiteral("` = :id")));
    q.bindValue(QStringLiteral(":id"), key);
    must(q, q.exec());
    // No row or a NULL value sends nothing, so the server keeps whatever it had.
    if (!q.next() || q.isNull(0))
        return;
    const QByteArray bytes = q.value(0).toByteArray();
    // Releases the result set before the network transfer, which can be long.
    q.finish();
    // Written by hand in one pass: the Base64 text needs no escaping beyond its line breaks.
    std::string body = "{\"table\":" + toWire(table.toStdString()) + ",\"column\":" + toWire(column.toStdString())
                       + ",\"source_id\":" + toWire(key.toStdString()) + ",\"data\":\"";
    // Each 57-byte line becomes 76 characters plus the four escaped characters of \r\n, 80 in all;
    // e.g. 570 bytes reserve 10 × 80 + 80 = 880 on top of the header.
    body.reserve(body.size() + size_t(bytes.size()) / 57 * 80 + 80);
    b64::append(body, bytes.constData(), size_t(bytes.size()), "\\r\\n");
    body += "\"}";
    // Only objectOf's handling of the reply matters here; the object it returns is not read.
    objectOf(transfer(QStringLiteral("POST"), QStringLiteral("/api/blob/upload"), body), QStringLiteral("POST"),
             QStringLiteral("/api/blob/upload"));
}

void TQoSyncClient::DownloadBlob(const QString &table, const QString &column, const QString &key)
{
    const QString path = QStringLiteral("/api/blob/download?table=") + table + QStringLiteral("&column=") + column
                         + QStringLiteral("&source_id=") + QString::fromLatin1(QUrl::toPercentEncoding(key));
    const Reply reply = transfer(QStringLiteral("GET"), path, {});
    // The reply is read without a JSON tree when it is a plain {"data":"..."};
    // any other shape goes through the full parser.
    QByteArray bytes;
    bool read = false;
    if (const auto members = b64::flatStrings(reply.body))
        if (const auto data = b64::member(*members, "data"))
            read = b64::decode(*data, bytes, true);
    // Falls back when the body is not a flat object of strings, has no data member, or its Base64
    // does not decode, as when data is null.
    if (!read) {
        const Json parsed = objectOf(reply, QStringLiteral("GET"), path);
        const auto data = parsed.find("data");
        // A missing or null data leaves both the local value and its version row untouched.
        if (data == parsed.end() || data->is_null())
            return;
        // A data member that is not a string decodes as empty and is then written as an empty
        // value.
        bytes = QByteArray::fromBase64(QByteArray::fromStdString(data->is_string() ? data->get<std::string>() : std::string()));
    }
    const std::string_view k = keyOf(table.toStdString());
    QSqlQuery q(m_db);
    must(q, q.prepare(QStringLiteral("UPDATE `") + table + QStringLiteral("` SET `") + column + QStringLiteral("` = :b WHERE ")
                      + QString::fromLatin1(k.data(), qsizetype(k.size())) + QStringLiteral(" = :id")));
    // An empty document stays an empty value, not NULL.
    q.bindValue(QStringLiteral(":b"), bytes.isNull() ? QByteArray("", 0) : bytes);
    q.bindValue(QStringLiteral(":id"), key);
    must(q, q.exec());
    // The document received is no local change to send back.
    QSqlQuery v(m_db);
    must(v, v.prepare(QStringLiteral("UPDATE sync_versions SET doc_digest = ? WHERE table_name = ? AND row_key = ?")));
    // Only a row already listed in sync_versions is updated; a missing one stays missing.
    v.addBindValue(sha1(bytes.constData(), size_t(bytes.size())));
    v.addBindValue(table);
    v.addBindValue(key);
    must(v, v.exec());
}

void TQoSyncClient::SyncBlobs()
{
    // Set before the first document, so the large Base64 buffers below are reused.
    b64::keepLargeBuffersInHeap();
    const int count = int(kSyncTables.size());
    int step = 0;
    for (const SyncTable &t : kSyncTables) {
        const QString table = QString::fromLatin1(t.name.data(), qsizetype(t.name.size()));
        // Progress counts every synced table, also those without documents, so it reaches count.
        DoProgress(QStringLiteral("blob"), ++step, count);
        const QStringList columns = BlobColumns(table);
        if (columns.isEmpty())
            continue;
        const QString key = QString::fromLatin1(t.key.data(), qsizetype(t.key.size()));
        // One manifest per table serves all its columns; without an object manifest, every local
        // value counts as absent on the server and is uploaded.
        const Json reply = HttpJson(QStringLiteral("GET"), QStringLiteral("/api/blob/manifest?table=") + table);
        const auto manifestIt = reply.find("manifest");
        const bool haveManifest = manifestIt != reply.end() && manifestIt->is_object();
        for (const QString &column : columns) {
            QList<QPair<QString, QString>> local;
            QHash<QString, QString> localMap;
            QSqlQuery q(m_db);
            q.setForwardOnly(true);
            must(q, q.exec(QStringLiteral("SELECT `") + key + QStringLiteral("` AS id, SHA1(`") + column + QStringLiteral("`) AS h FROM `")
                           + table + QStringLiteral("` WHERE `") + column + QStringLiteral("` IS NOT NULL")));
            while (q.next()) {
                const QString id = q.value(0).toString();
                // A key seen twice is listed once, in first-seen order, but compared with its last
                // digest.
                if (!localMap.contains(id))
                    local.append({id, q.value(1).toString()});
                localMap.insert(id, q.value(1).toString());
            }
            q.finish();
            QList<QPair<QString, QString>> server;
            QHash<QString, QString> serverMap;
            if (haveManifest) {
                const auto member = manifestIt->find(column.toStdString());
                if (member != manifestIt->end() && member->is_object())
                    for (const auto &[id, digest] : member->items()) {
                        const QString k = QString::fromStdString(id);
                        const QString h = digest.is_string() ? QString::fromStdString(digest.get<std::string>())
                                                             : QString::fromStdString(digest.dump());
                        server.append({k, h});
                        serverMap.insert(k, h);
                    }
            }
            for (const auto &[id, digest] : local)
                if (serverMap.value(id, QStringLiteral("\x01")) != digest)
                    UploadBlob(table, column, id);
            // Compared with the digests read before the uploads above, so a key whose digests
            // differed is uploaded and then downloaded again.
            for (const auto &[id, digest] : server)
                if (localMap.value(id, QStringLiteral("\x01")) != digest)
                    DownloadBlob(table, column, id);
        }
    }
}

} // namespace maktab::sync
