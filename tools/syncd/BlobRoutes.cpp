// Documents: manifest, upload and download. The document of a row follows the
// row's newest version: an upload replaces a stored document only when it
// comes from the device that wrote the row's current version (or when the
// service has none), so a device with a stale copy cannot overwrite a newer one.
#include "Reply.h"
#include "ServiceDb.h"
#include "SyncServer.h"
#include "sync/SyncTables.h"

#include <QCryptographicHash>
#include <QSqlError>

namespace syncd {

namespace {

using maktab::sync::isBlobColumn;
using maktab::sync::isSyncTable;
using maktab::sync::kBlobColumns;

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

void upload(const httplib::Request &request, httplib::Response &response, const Caller &caller)
{
    const auto body = bodyObject(request, response);
    if (!body)
        return;
    const std::string table = memberText(*body, "table");
    const std::string column = memberText(*body, "column");
    const std::string key = memberText(*body, "source_id");
    const auto data = body->find("data");
    if (!isBlobColumn(table, column) || key.empty() || key.size() > 64 || data == body->end() || !data->is_string()) {
        replyError(response, 400, "table, column, source_id and data are required");
        return;
    }
    const QByteArray bytes = QByteArray::fromBase64(QByteArray::fromStdString(data->get<std::string>()));
    const QString digest = QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha1).toHex());
    QSqlDatabase db = threadDb();
    const QVariantList where{caller.account, QString::fromStdString(table), QString::fromStdString(key)};
    QSqlQuery row = run(db, QStringLiteral("SELECT is_deleted, device_id FROM sync_rows "
                                           "WHERE account_id = ? AND table_name = ? AND row_key = ?"), where);
    const bool known = row.next();
    if (known && row.value(0).toInt() != 0) {
        replyJson(response, Json{{"stored", false}});
        return;
    }
    QSqlQuery stored = run(db, QStringLiteral("SELECT 1 FROM sync_blobs WHERE account_id = ? AND table_name = ? "
                                              "AND row_key = ? AND column_name = ?"),
                           where + QVariantList{QString::fromStdString(column)});
    const bool writerOfRow = known && caller.device && row.value(1).toLongLong() == *caller.device;
    if (stored.next() && !writerOfRow) {
        replyJson(response, Json{{"stored", false}});
        return;
    }
    run(db, QStringLiteral("INSERT INTO sync_blobs (account_id, table_name, column_name, row_key, sha1, data, device_id, changed_at) "
                           "VALUES (?, ?, ?, ?, ?, ?, ?, NOW(6)) ON DUPLICATE KEY UPDATE "
                           "sha1 = VALUES(sha1), data = VALUES(data), device_id = VALUES(device_id), changed_at = VALUES(changed_at)"),
        {caller.account, QString::fromStdString(table), QString::fromStdString(column), QString::fromStdString(key),
         digest, bytes, caller.device.value_or(0)});
    replyJson(response, Json{{"stored", true}});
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
        replyJson(response, Json{{"data", nullptr}});
        return;
    }
    std::string out = "{\"data\":\"";
    out += q.value(0).toByteArray().toBase64().toStdString();
    out += "\"}";
    response.status = 200;
    response.set_content(out, "application/json");
}

} // namespace

void registerBlobRoutes(httplib::Server &server)
{
    server.Get("/api/blob/manifest", [](const httplib::Request &request, httplib::Response &response) {
        withAccount(request, response, [&](qint64 account) { manifest(request, response, account); });
    });
    server.Post("/api/blob/upload", [](const httplib::Request &request, httplib::Response &response) {
        withCaller(request, response, [&](const Caller &caller) { upload(request, response, caller); });
    });
    server.Get("/api/blob/download", [](const httplib::Request &request, httplib::Response &response) {
        withAccount(request, response, [&](qint64 account) { download(request, response, account); });
    });
}

} // namespace syncd
