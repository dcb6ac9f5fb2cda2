// Documents: manifest, upload and download. The document of a row follows the
// row's newest version: an upload replaces a stored document only when it
// comes from the device that wrote the row's current version (or when the
// service has none), so a device with a stale copy cannot overwrite a newer one.
#include "Reply.h"
#include "ServiceDb.h"
#include "SyncServer.h"
#include "sync/Base64Text.h"
#include "sync/SyncTables.h"

#include <QCryptographicHash>
#include <QSqlError>
#include <cstdlib>

namespace syncd {

namespace {

using maktab::sync::isBlobColumn;
using maktab::sync::isSyncTable;
using maktab::sync::kBlobColumns;

// Replies {"manifest": {column: {row_key: sha1}}}; every document column of the table appears, as
// an empty object when nothing is stored for it, and stored rows of other columns are left out.
void manifest(const httplib::Request &request, httplib::Response &response, qint64 account)
{
    const std::string table = request.get_param_value("table");
    if (!isSyncTable(table)) {
        replyError(response, 400, "unknown table");
        return;
    }
    Json columns = Json::object();
    for (const auto &blob : kBlobColumns)
        if (blob.table == table)
            columns[std::string(blob.column)] = Json::object();
    QSqlQuery q = run(threadDb(),
                      QStringLiteral("SELECT column_name, row_key, sha1 FROM sync_blobs WHERE account_id = ? AND table_name = ?"),
                      {account, QString::fromStdString(table)});
    while (q.next()) {
        const std::string column = q.value(0).toString().toStdString();
        if (columns.contains(column))
            columns[column][q.value(1).toString().toStdString()] = q.value(2).toString().toStdString();
    }
    replyJson(response, Json{{"manifest", columns}});
}

// The members of an upload: from a plain flat object without a JSON tree
// (the client writes it so), otherwise through the full parser.
struct Upload {
    std::string table;
    std::string column;
    std::string key;
    // The decoded document, not its Base64 text.
    QByteArray bytes;
};

std::optional<Upload> readUpload(const std::string &body, httplib::Response &response)
{
    Upload u;
    // When the flat reading lacks a member or its data does not decode, the body falls through to
    // the full parser rather than being refused.
    if (const auto members = maktab::sync::b64::flatStrings(body)) {
        const auto table = maktab::sync::b64::plainMember(*members, "table");
        const auto column = maktab::sync::b64::plainMember(*members, "column");
        const auto key = maktab::sync::b64::plainMember(*members, "source_id");
        const auto data = maktab::sync::b64::member(*members, "data");
        if (table && column && key && data && maktab::sync::b64::decode(*data, u.bytes, true)) {
            u.table = *table;
            u.column = *column;
            u.key = *key;
            return u;
        }
    }
    Json parsed = parseBounded(body);
    if (parsed.is_discarded() || !parsed.is_object()) {
        replyError(response, 400, "the body must be a JSON object");
        return std::nullopt;
    }
    // Only data is checked here; table, column and key from either reading are checked by upload.
    u.table = memberText(parsed, "table");
    u.column = memberText(parsed, "column");
    u.key = memberText(parsed, "source_id");
    const auto data = parsed.find("data");
    if (data == parsed.end() || !data->is_string()) {
        replyError(response, 400, "table, column, source_id and data are required");
        return std::nullopt;
    }
    if (!maktab::sync::b64::decode(data->get_ref<const std::string &>(), u.bytes, false)) {
        replyError(response, 400, "data must be Base64");
        return std::nullopt;
    }
    return u;
}

void upload(const std::string &body, httplib::Response &response, const Caller &caller)
{
    const std::optional<Upload> u = readUpload(body, response);
    if (!u)
        return;
    const std::string &table = u->table;
    const std::string &column = u->column;
    const std::string &key = u->key;
    const QByteArray &bytes = u->bytes;
    // The key must be 1 to 64 characters and the pair must be a known document column.
    if (!isBlobColumn(table, column) || key.empty() || key.size() > 64) {
        replyError(response, 400, "table, column, source_id and data are required");
        return;
    }
    // SHA-1 of the decoded bytes, the value manifest reports for this row.
    const QString digest = QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha1).toHex());
    QSqlDatabase db = threadDb();
    const QVariantList where{caller.account, QString::fromStdString(table), QString::fromStdString(key)};
    bool stored = false;
    // Who wrote the row and the write itself in one transaction: a push
    // between them cannot let a stale copy in.
    inTransaction(db, [&] {
        // Reset on entry, so if the body runs more than once, only the last run decides the reply.
        stored = false;
        QSqlQuery row = run(db, QStringLiteral("SELECT is_deleted, device_id FROM sync_rows "
                                               "WHERE account_id = ? AND table_name = ? AND row_key = ? FOR UPDATE"), where);
        const bool known = row.next();
        // A deleted row takes no document, and the reply is stored false.
        if (known && row.value(0).toInt() != 0)
            return;
        QSqlQuery held = run(db, QStringLiteral("SELECT 1 FROM sync_blobs WHERE account_id = ? AND table_name = ? "
                                                "AND row_key = ? AND column_name = ? FOR UPDATE"),
                             where + QVariantList{QString::fromStdString(column)});
        // A caller without a device never counts as the writer, and nobody does while the row is
        // not yet on the service.
        const bool writerOfRow = known && caller.device && row.value(1).toLongLong() == *caller.device;
        // With no stored document, anyone's upload is written, even for an unknown row; a stored
        // one is replaced only by the row's writer. Example: device 7 wrote the row and device 9
        // uploads, so held is true, writerOfRow is false, and nothing changes.
        if (held.next() && !writerOfRow)
            return;
        run(db, QStringLiteral("INSERT INTO sync_blobs (account_id, table_name, column_name, row_key, sha1, data, device_id, changed_at) "
                               "VALUES (?, ?, ?, ?, ?, ?, ?, NOW(6)) ON DUPLICATE KEY UPDATE "
                               "sha1 = VALUES(sha1), data = VALUES(data), device_id = VALUES(device_id), changed_at = VALUES(changed_at)"),
            {caller.account, QString::fromStdString(table), QString::fromStdString(column), QString::fromStdString(key),
             digest, bytes, caller.device.value_or(0)});
        stored = true;
    });
    replyJson(response, Json{{"stored", stored}});
}

void download(const httplib::Request &request, httplib::Response &response, qint64 account)
{
    const std::string table = request.get_param_value("table");
    const std::string column = request.get_param_value("column");
    if (!isBlobColumn(table, column)) {
        replyError(response, 400, "unknown table or column");
        return;
    }
    QSqlQuery q = run(threadDb(), QStringLiteral("SELECT data FROM sync_blobs WHERE account_id = ? AND table_name = ? "
                                                 "AND column_name = ? AND row_key = ?"),
                      {account, QString::fromStdString(table), QString::fromStdString(column),
                       QString::fromStdString(request.get_param_value("source_id"))});
    if (!q.next()) {
        // A missing document is a 200 reply with data null, not an error.
        replyJson(response, Json{{"data", nullptr}});
        return;
    }
    const QByteArray bytes = q.value(0).toByteArray();
    // Ends the query's result set before the long encoding.
    q.finish();
    // The reply is written by hand, so the megabytes of Base64 go straight into the body without
    // building a JSON tree.
    std::string out = "{\"data\":\"";
    // Rounded-down 4/3 of the size plus 8 covers padding and the closing quote and brace: 10 bytes
    // reserve 9 + 12 + 8 = 29 characters, and the reply needs 9 + 16 + 2 = 27.
    out.reserve(out.size() + size_t(bytes.size()) / 3 * 4 + 8);
    maktab::sync::b64::append(out, bytes.constData(), size_t(bytes.size()), {});
    out += "\"}";
    response.status = 200;
    response.body = std::move(out);
    response.set_header("Content-Type", "application/json");
}

} // namespace

void registerBlobRoutes(httplib::Server &server, size_t maxPacket)
{
    server.Get("/api/blob/manifest", [](const httplib::Request &request, httplib::Response &response) {
        withAccount(request, response, [&](qint64 account) { manifest(request, response, account); });
    });
    server.Post("/api/blob/upload", [maxPacket](const httplib::Request &request, httplib::Response &response,
                                       const httplib::ContentReader &reader) {
        // A document's body is several megabytes: read into one buffer of its announced size.
        const size_t limit = bodyLimit(request.method, request.path, maxPacket);
        std::string body;
        // A missing or unreadable Content-Length gives 0, so nothing is reserved; one larger than
        // the limit reserves only the limit.
        body.reserve(std::min<size_t>(size_t(std::strtoull(request.get_header_value("Content-Length").c_str(), nullptr, 10)),
                                      limit));
        bool tooLarge = false;
        // Returning false stops reading at the first piece that would pass the limit, and that
        // piece is not kept.
        reader([&](const char *data, size_t size) {
            tooLarge = body.size() + size > limit;
            if (!tooLarge)
                body.append(data, size);
            return !tooLarge;
        });
        if (tooLarge) {
            replyError(response, 413, "the document is larger than the service takes");
            return;
        }
        // withCaller gives upload the device as well as the account, which the writer check needs.
        withCaller(request, response, [&](const Caller &caller) { upload(body, response, caller); });
    });
    server.Get("/api/blob/download", [](const httplib::Request &request, httplib::Response &response) {
        withAccount(request, response, [&](qint64 account) { download(request, response, account); });
    });
}

} // namespace syncd
