// Rows: push and pull. The newest version of a row by its updated_at wins
// (on equal times, the later push of a different content); a row deleted for
// good stays deleted (keys are never reused). Clients send a row only when it
// changed since they last sent or received it.
#include "Reply.h"
#include "ServiceDb.h"
#include "SyncServer.h"
#include "sync/SyncTables.h"

#include <QDateTime>
#include <QSqlError>

namespace syncd {

namespace {

using maktab::sync::isSyncTable;
using maktab::sync::keyOf;

const QString kTimeFormat = QStringLiteral("yyyy-MM-dd HH:mm:ss");

// The account's own device, or nothing (and a 403 answer).
std::optional<qint64> ownDevice(const QSqlDatabase &db, qint64 account, const std::string &text,
                                httplib::Response &response)
{
    bool ok = false;
    const qint64 device = QString::fromStdString(text).toLongLong(&ok);
    if (ok) {
        QSqlQuery q = run(db, QStringLiteral("SELECT 1 FROM devices WHERE id = ? AND account_id = ?"), {device, account});
        if (q.next())
            return device;
    }
    replyError(response, 403, "unknown device");
    return std::nullopt;
}

QString validTime(const std::string &text)
{
    const QString t = QString::fromStdString(text);
    return QDateTime::fromString(t, kTimeFormat).isValid() ? t : QStringLiteral("1970-01-01 00:00:00");
}

struct PushedRow {
    QString key;
    QString updatedAt;
    QString json;
};

// One statement per slice: a newer updated_at replaces the stored version,
// an older one changes nothing.
void storeRows(const QSqlDatabase &db, qint64 account, qint64 device, qint64 seq, const QString &table,
               const std::vector<PushedRow> &rows)
{
    constexpr size_t kSlice = 500;
    for (size_t from = 0; from < rows.size(); from += kSlice) {
        const size_t to = std::min(rows.size(), from + kSlice);
        QString statement = QStringLiteral(
            "INSERT INTO sync_rows (account_id, table_name, row_key, updated_at, row_json, is_deleted, device_id, changed_at, seq) VALUES ");
        QVariantList values;
        for (size_t i = from; i < to; ++i) {
            statement += (i == from ? QString() : QStringLiteral(",")) + QStringLiteral("(?,?,?,?,?,0,?,NOW(6),?)");
            values << account << table << rows[i].key << rows[i].updatedAt << rows[i].json << device << seq;
        }
        // Assignments run left to right and see the values already assigned:
        // row_json and updated_at, which the conditions compare, come last.
        // Times have whole seconds: on a tie a different content is a new edit,
        // and the same content sent again means its sender changed the row's
        // document, which then follows that sender.
        const QString newer = QStringLiteral("(is_deleted = 0 AND (VALUES(updated_at) > updated_at OR "
                                             "(VALUES(updated_at) = updated_at AND VALUES(row_json) <> row_json)))");
        const QString resent = QStringLiteral("(is_deleted = 0 AND VALUES(updated_at) = updated_at AND VALUES(row_json) = row_json)");
        statement += QStringLiteral(" ON DUPLICATE KEY UPDATE "
                                    "device_id = IF(%1 OR %2, VALUES(device_id), device_id),"
                                    "changed_at = IF(%1, VALUES(changed_at), changed_at),"
                                    "seq = IF(%1, VALUES(seq), seq),"
                                    "row_json = IF(%1, VALUES(row_json), row_json),"
                                    "updated_at = IF(%1, VALUES(updated_at), updated_at)")
                         .arg(newer, resent);
        run(db, statement, values);
    }
}

void storeDeletions(const QSqlDatabase &db, qint64 account, qint64 device, qint64 seq, const QString &table,
                    const QStringList &keys)
{
    for (const QString &key : keys) {
        run(db, QStringLiteral("INSERT INTO sync_rows (account_id, table_name, row_key, updated_at, row_json, is_deleted, device_id, changed_at, seq) "
                               "VALUES (?, ?, ?, NOW(), NULL, 1, ?, NOW(6), ?) "
                               "ON DUPLICATE KEY UPDATE changed_at = IF(is_deleted = 0, VALUES(changed_at), changed_at),"
                               " seq = IF(is_deleted = 0, VALUES(seq), seq),"
                               " device_id = IF(is_deleted = 0, VALUES(device_id), device_id),"
                               " row_json = NULL, is_deleted = 1"),
            {account, table, key, device, seq});
        run(db, QStringLiteral("DELETE FROM sync_blobs WHERE account_id = ? AND table_name = ? AND row_key = ?"),
            {account, table, key});
    }
}

void push(const httplib::Request &request, httplib::Response &response, qint64 account)
{
    const auto body = bodyObject(request, response);
    if (!body)
        return;
    QSqlDatabase db = threadDb();
    const std::optional<qint64> device = ownDevice(db, account, memberText(*body, "device_id"), response);
    if (!device)
        return;
    const auto tables = body->find("tables");
    if (tables == body->end() || !tables->is_object()) {
        replyError(response, 400, "tables must be an object");
        return;
    }
    for (const auto &[name, content] : tables->items()) {
        if (!isSyncTable(name) || !content.is_object()) {
            replyError(response, 400, "unknown table " + name.substr(0, 64));
            return;
        }
    }
    // Everything is checked before anything is stored: an implausible value
    // refuses the whole request rather than being dropped or kept for ever.
    const QDateTime latest = QDateTime::currentDateTime().addDays(1);
    struct TablePart {
        QString table;
        std::vector<PushedRow> rows;
        QStringList deletions;
    };
    std::vector<TablePart> parts;
    for (const auto &[name, content] : tables->items()) {
        TablePart part{QString::fromStdString(name), {}, {}};
        const std::string key = std::string(keyOf(name));
        if (const auto it = content.find("rows"); it != content.end() && it->is_array()) {
            part.rows.reserve(it->size());
            for (const Json &row : *it) {
                if (!row.is_object())
                    continue;
                const std::string rowKey = memberText(row, key.c_str());
                if (rowKey.empty() || rowKey.size() > 64) {
                    replyError(response, 400, "a row of " + name + " has no key or one longer than 64 characters");
                    return;
                }
                const std::string stamp = memberText(row, "updated_at");
                const QDateTime when = QDateTime::fromString(QString::fromStdString(stamp), kTimeFormat);
                if (!stamp.empty() && (!when.isValid() || when > latest)) {
                    replyError(response, 400, "row " + rowKey + " of " + name + " has an implausible updated_at");
                    return;
                }
                part.rows.push_back({QString::fromStdString(rowKey), validTime(stamp), QString::fromStdString(row.dump(-1, ' ', true))});
            }
        }
        if (const auto it = content.find("deletions"); it != content.end() && it->is_array()) {
            for (const Json &k : *it) {
                const std::string text = k.is_string() ? k.get<std::string>() : (k.is_number() ? k.dump() : "");
                if (text.empty() || text.size() > 64) {
                    replyError(response, 400, "a deletion of " + name + " has no key or one longer than 64 characters");
                    return;
                }
                part.deletions << QString::fromStdString(text);
            }
        }
        parts.push_back(std::move(part));
    }
    // All of a request or nothing: a service stopped in the middle keeps no half push.
    inTransaction(db, [&] {
        // The push's place in the account's changes, taken first: pushes of one
        // account commit in the order of their numbers (the counter row is
        // theirs until commit, and a cluster lets only one of two such writers
        // through), so a pull that saw number N has seen every change up to N.
        const qint64 seq = nextChange(db, account);
        for (const TablePart &part : parts) {
            storeRows(db, account, *device, seq, part.table, part.rows);
            storeDeletions(db, account, *device, seq, part.table, part.deletions);
        }
    });
    // A second back: a row changed later within the same second is still sent next time.
    replyJson(response, Json{{"server_time", serverTime(-1).toStdString()}});
}

void pull(const httplib::Request &request, httplib::Response &response, qint64 account)
{
    QSqlDatabase db = threadDb();
    const std::optional<qint64> device = ownDevice(db, account, request.get_param_value("device_id"), response);
    if (!device)
        return;
    const QString since = QString::fromStdString(request.get_param_value("since"));
    const std::optional<ChangeCursor> cursor = readCursor(since);
    if (!cursor) {
        replyError(response, 400, "since must be a cursor this service gave");
        return;
    }
    // The account's change number and its rows from one snapshot: what the
    // number covers is all there.
    QSqlQuery q;
    qint64 latest = 0;
    inTransaction(db, [&] {
        latest = lastChange(db, account);
        // A first pull (no cursor) brings everything, this device's own rows too:
        // a reinstalled computer gets its data back. A cursor of an older
        // version of the service was a time on its clock.
        if (since.isEmpty())
            q = run(db, QStringLiteral("SELECT table_name, row_key, row_json, is_deleted FROM sync_rows "
                                       "WHERE account_id = ? AND seq <= ? ORDER BY seq"), {account, latest});
        else if (cursor->time.isEmpty())
            q = run(db, QStringLiteral("SELECT table_name, row_key, row_json, is_deleted FROM sync_rows "
                                       "WHERE account_id = ? AND seq > ? AND seq <= ? AND device_id <> ? ORDER BY seq"),
                    {account, cursor->seq, latest, *device});
        else
            q = run(db, QStringLiteral("SELECT table_name, row_key, row_json, is_deleted FROM sync_rows "
                                       "WHERE account_id = ? AND (changed_at >= ? OR seq > 0) AND seq <= ? AND device_id <> ? "
                                       "ORDER BY seq"),
                    {account, cursor->time, latest, *device});
    });
    const QString serverTimeText = cursorText(latest);
    std::map<std::string, std::pair<std::string, std::string>> parts; // table -> rows text, deletions text
    while (q.next()) {
        auto &[rows, deletions] = parts[q.value(0).toString().toStdString()];
        if (q.value(3).toInt() != 0) {
            deletions += (deletions.empty() ? "" : ",") + Json(q.value(1).toString().toStdString()).dump();
        } else {
            rows += (rows.empty() ? "" : ",");
            rows += q.value(2).toString().toStdString();
        }
    }
    // Stored rows are compact JSON already: the answer is put together as text.
    std::string out = "{\"server_time\":" + Json(serverTimeText.toStdString()).dump() + ",\"tables\":{";
    bool first = true;
    for (const auto &table : maktab::sync::kSyncTables) {
        const auto &[rows, deletions] = parts[std::string(table.name)];
        out += (first ? "\"" : ",\"") + std::string(table.name) + "\":{\"rows\":[" + rows + "],\"deletions\":[" + deletions + "]}";
        first = false;
    }
    out += "}}";
    response.status = 200;
    response.set_content(out, "application/json");
}

} // namespace

void registerRowRoutes(httplib::Server &server)
{
    server.Post("/api/sync/push", [](const httplib::Request &request, httplib::Response &response) {
        withAccount(request, response, [&](qint64 account) { push(request, response, account); });
    });
    server.Get("/api/sync/pull", [](const httplib::Request &request, httplib::Response &response) {
        withAccount(request, response, [&](qint64 account) { pull(request, response, account); });
    });
}

} // namespace syncd
