/*
 * Serves the older web synchronisation under one prefix with three routes. The upload reads its
 * own form body up to bodyLimit, checks the table name and every row, then writes the whole batch
 * in one transaction under a single change number from nextChange. The download returns one
 * table's rows after the office's cursor, capped at the transaction's lastChange, and tags each
 * row with that number as web_received_at, which the office sends back as last_sync. The stamp
 * route records the server's time per account.
 */
#include "WebSyncRoutes.h"

#include "Reply.h"
#include "ServiceDb.h"
#include "SyncServer.h"


namespace syncd {

namespace {

// Shared by all three routes registered in registerWebSyncRoutes.
const char kPrefix[] = "/api/win_v1";

// The web tables an office may send, the only names stored.
bool isWebTable(const std::string &t)
{
    static const char *const names[] = {"natures", "affaires", "alerts",    "clients",  "paiements", "courts",
                                        "retards", "deadlines", "annexes", "formulars", "reports"};
    // A linear search of the eleven names; any other name, including the empty one a missing
    // parameter gives, is refused with 400 before the database is touched.
    for (const char *n : names)
        if (t == n)
            return true;
    return false;
}

std::string param(const httplib::Request &request, const httplib::Params &form, const char *name)
{
    // The query string wins over the form body; a name found in neither gives an empty string.
    if (request.has_param(name))
        return request.get_param_value(name);
    const auto it = form.find(name);
    return it == form.end() ? std::string() : it->second;
}

// The key member of a row: its first one.
QString rowKey(const Json &row)
{
    // The caller must have checked that the row is a non-empty object. A string value gives its
    // text without quotes, so "a1" gives a1; any other value gives its JSON text, so 42 gives 42.
    const Json &v = row.begin().value();
    return QString::fromStdString(v.is_string() ? v.get<std::string>() : v.dump());
}

// Read here rather than by the server, whose own form parsing stops at 8 KB.
void upload(const httplib::Request &request, httplib::Response &response, const httplib::ContentReader &reader,
            size_t maxPacket)
{
    // The same limit admit checks against Content-Length, enforced here for bodies sent without a
    // length. With a 64 MiB packet this is 4 × 64 MiB + 64 KiB.
    const size_t limit = bodyLimit(request.method, request.path, maxPacket);
    std::string body;
    bool tooLarge = false;
    // Returning false stops the read as soon as the next chunk would pass the limit; the part
    // already read is thrown away.
    reader([&](const char *data, size_t length) {
        tooLarge = body.size() + length > limit;
        if (!tooLarge)
            body.append(data, length);
        return !tooLarge;
    });
    if (tooLarge) {
        replyError(response, 413, "the batch is too large");
        return;
    }
    withAccount(request, response, [&](qint64 account) {
        httplib::Params form;
        httplib::detail::parse_query_text(body, form);
        const std::string table = param(request, form, "table");
        if (!isWebTable(table)) {
            replyError(response, 400, "unknown table");
            return;
        }
        const Json rows = parseBounded(param(request, form, "arr_json"));
        if (!rows.is_array()) {
            replyError(response, 400, "arr_json is not a JSON array");
            return;
        }
        // Every row is checked before the transaction opens, so one bad row stores nothing from
        // the batch.
        for (const Json &row : rows)
            if (!row.is_object() || row.empty() || rowKey(row).isEmpty() || rowKey(row).size() > 191) {
                replyError(response, 400, "every row must be an object with its key (191 characters at most) first");
                return;
            }
        QSqlDatabase db = threadDb();
        // A batch is stored whole or not at all.
        inTransaction(db, [&] {
            // One number for the whole batch: every row of it gets the same seq, so a reader whose
            // cursor is below that number gets all of these rows or none.
            const qint64 seq = nextChange(db, account);
            for (const Json &row : rows)
                run(db,
                    QStringLiteral("INSERT INTO websync_rows (account_id, table_name, row_key, row_json, received_at, seq) "
                                   "VALUES (?, ?, ?, ?, NOW(6), ?) ON DUPLICATE KEY UPDATE row_json = VALUES(row_json), "
                                   "received_at = VALUES(received_at), seq = VALUES(seq)"),
                    {account, QString::fromStdString(table), rowKey(row), QString::fromStdString(row.dump()), seq});
        });
        // The count is the number of rows sent, not of rows newly stored.
        replyJson(response, Json{{"status", "ok"}, {"table", table}, {"count", rows.size()}});
    });
}

void download(const httplib::Request &request, httplib::Response &response)
{
    withAccount(request, response, [&](qint64 account) {
        const std::string table = request.get_param_value("table");
        if (!isWebTable(table)) {
            replyError(response, 400, "unknown table");
            return;
        }
        // The office sends back the largest web_received_at it got (a change
        // number, see readCursor), or a time of its own as older versions did.
        const QString since = QString::fromStdString(request.get_param_value("last_sync"));
        const std::optional<ChangeCursor> cursor = readCursor(since);
        // A change-number cursor holds no time. An empty or unreadable last_sync falls to the time
        // query, which then uses a bound before any real stamp and returns every row of the table.
        const bool byChange = cursor && !since.isEmpty() && cursor->time.isEmpty();
        QSqlDatabase db = threadDb();
        QSqlQuery q;
        inTransaction(db, [&] {
            // Rows above the number this transaction sees are left out, so the largest
            // web_received_at sent never passes a change number whose earlier changes are all
            // visible. With a cursor of 5 and latest 8, rows 6 to 8 are returned.
            const qint64 latest = lastChange(db, account);
            const QString select = QStringLiteral("SELECT row_json, seq FROM websync_rows WHERE account_id = ? AND table_name = ? "
                                                  "AND seq <= ? AND ");
            // Ordered by seq, so the last row carries the largest cursor the office should keep.
            if (byChange)
                q = run(db, select + QStringLiteral("seq > ? ORDER BY seq, row_key"),
                        {account, QString::fromStdString(table), latest, cursor->seq});
            else
                q = run(db, select + QStringLiteral("received_at > ? ORDER BY seq, received_at, row_key"),
                        {account, QString::fromStdString(table), latest,
                         cursor && !cursor->time.isEmpty() ? cursor->time : QStringLiteral("1000-01-01 00:00:00")});
        });
        Json out = Json::array();
        while (q.next()) {
            Json row = parseBounded(q.value(0).toString().toStdString());
            // A stored row that no longer parses as an object is skipped, not reported.
            if (!row.is_object())
                continue;
            // The service's own member comes last; the office never copies it.
            row["web_received_at"] = cursorText(q.value(1).toLongLong()).toStdString();
            out.push_back(std::move(row));
        }
        replyJson(response, out);
    });
}

void setLastSync(const httplib::Request &request, httplib::Response &response)
{
    withAccount(request, response, [&](qint64 account) {
        QSqlDatabase db = threadDb();
        // Runs outside inTransaction, so a conflict is not retried here and reaches the server's
        // exception handler as a DbError.
        run(db, QStringLiteral("INSERT INTO websync_stamps (account_id, last_sync) VALUES (?, NOW()) "
                               "ON DUPLICATE KEY UPDATE last_sync = NOW()"),
            {account});
        replyJson(response, Json{{"status", "ok"}});
    });
}

} // namespace

void registerWebSyncRoutes(httplib::Server &server, size_t maxPacket)
{
    // The content-reader form hands the body to upload as a stream instead of letting the server
    // parse the form.
    server.Post(std::string(kPrefix) + "/dbtarvel_sync_up",
                [maxPacket](const httplib::Request &request, httplib::Response &response,
                            const httplib::ContentReader &reader) { upload(request, response, reader, maxPacket); });
    server.Get(std::string(kPrefix) + "/dbtarvel_sync_down", download);
    server.Get(std::string(kPrefix) + "/set_lastsync", setLastSync);
}

} // namespace syncd
