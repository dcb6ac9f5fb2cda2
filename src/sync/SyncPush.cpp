// The push: rows changed since the last push, in batches, and the
// deletions made outside the soft-delete scheme.
#include "sync/TQoSyncClient.h"

#include "sync/SyncRows.h"
#include "sync/SyncTables.h"

#include <QDateTime>

namespace maktab::sync {

using namespace detail;

Json TQoSyncClient::RowToJson(const QSqlRecord &record) const
{
    Json row = Json::object();
    const std::vector<ColumnShape> shape = shapeOf(record);
    for (int i = 0; i < record.count(); ++i)
        addValue(row, shape[size_t(i)], record.value(i));
    return row;
}

QString TQoSyncClient::PushChunk(const QString &table, const Json &rows, const Json &deletions)
{
    Json content = Json::object();
    content["rows"] = rows;
    content["deletions"] = deletions;
    Json tables = Json::object();
    tables[table.toStdString()] = std::move(content);
    Json body = Json::object();
    body["device_id"] = FDeviceId;
    body["tables"] = std::move(tables);
    return jsonStr(HttpJson(QStringLiteral("POST"), QStringLiteral("/api/sync/push"), &body), "server_time");
}

QString TQoSyncClient::pushRows(const QString &table, const std::vector<std::string> &rows)
{
    // The body PushChunk would write, put together from the rows' own texts.
    std::string body = "{\"device_id\":" + std::to_string(FDeviceId) + ",\"tables\":{" + toWire(table.toStdString())
                       + ":{\"rows\":[";
    size_t size = body.size() + 32;
    for (const std::string &row : rows)
        size += row.size() + 1;
    body.reserve(size);
    for (size_t i = 0; i < rows.size(); ++i) {
        if (i)
            body += ',';
        body += rows[i];
    }
    body += "],\"deletions\":[]}}}";
    return jsonStr(HttpJsonStr(QStringLiteral("POST"), QStringLiteral("/api/sync/push"), QByteArray::fromStdString(body)),
                   "server_time");
}

void TQoSyncClient::PushAll()
{
    QString newCursor;
    // The window of candidates is taken on the office's own clock, from the
    // start of the previous complete push: an edit made while a push runs is
    // a candidate next time. A candidate goes only when it differs from what
    // was last sent or received, so the window may be generous.
    const QString startedAt = localNow(m_db);
    const bool firstPush = FLastPushCursor.isEmpty();
    QString from;
    if (!firstPush) {
        QSqlQuery m(m_db);
        must(m, m.exec(QStringLiteral("SELECT local_push_mark FROM sync_config WHERE id = 1")));
        if (m.next()) {
            const QString mark = timeText(m.value(0));
            if (!mark.isEmpty())
                from = QDateTime::fromString(mark, kTimeFormat).addSecs(-kPushMarginSeconds).toString(kTimeFormat);
        }
    }
    const int count = int(kSyncTables.size());
    int step = 0;
    for (const SyncTable &t : kSyncTables) {
        const QString table = QString::fromLatin1(t.name.data(), qsizetype(t.name.size()));
        DoProgress(QStringLiteral("push"), ++step, count);
        QSqlQuery q(m_db);
        q.setForwardOnly(true);
        if (from.isEmpty()) {
            must(q, q.exec(QStringLiteral("SELECT * FROM ") + quoted(table)));
        } else {
            must(q, q.prepare(QStringLiteral("SELECT * FROM ") + quoted(table) + QStringLiteral(" WHERE updated_at >= :c")));
            q.bindValue(QStringLiteral(":c"), from);
            must(q, q.exec());
        }
        auto send = [&](const Json &rows, const Json &deletions) {
            const QString serverTime = PushChunk(table, rows, deletions);
            if (!serverTime.isEmpty())
                newCursor = serverTime;
        };
        std::vector<LocalRow> outgoing;
        auto sendOutgoing = [&] {
            std::vector<std::string> texts;
            texts.reserve(outgoing.size());
            for (const LocalRow &row : outgoing)
                texts.push_back(row.text);
            const QString serverTime = pushRows(table, texts);
            if (!serverTime.isEmpty())
                newCursor = serverTime;
            rememberVersions(m_db, table, outgoing);
            outgoing.clear();
        };
        std::vector<LocalRow> candidates;
        auto sift = [&] {
            // A first push sends every row; a later one what changed since it was last sent or received.
            Remembered remembered;
            if (!firstPush) {
                QStringList keys;
                for (const LocalRow &row : candidates)
                    keys << row.key;
                remembered = rememberedVersions(m_db, table, keys);
            }
            for (LocalRow &row : candidates) {
                if (!firstPush && sameAsRemembered(remembered, row))
                    continue;
                outgoing.push_back(std::move(row));
                if (outgoing.size() == size_t(BATCH))
                    sendOutgoing();
            }
            candidates.clear();
        };
        // The columns' shape is read once per table, the values row by row.
        const TableShape shape = tableShape(table, q.record());
        while (q.next()) {
            candidates.push_back(readRow(shape, q));
            if (candidates.size() == size_t(BATCH))
                sift();
        }
        sift();
        if (!outgoing.empty())
            sendOutgoing();

        // Deletions made outside the soft-delete scheme. Each batch is marked
        // sent once the service has acknowledged it, and only the rows read for
        // it: one recorded meanwhile waits for the next run. A failed request
        // fails the run and leaves its batch pending.
        QSqlQuery d(m_db);
        d.setForwardOnly(true);
        must(d, d.prepare(QStringLiteral("SELECT id, source_id FROM sync_deletions WHERE table_name = :t AND synced = 0 ORDER BY id")));
        d.bindValue(QStringLiteral(":t"), table);
        must(d, d.exec());
        std::vector<std::pair<qint64, std::string>> pending;
        while (d.next())
            pending.emplace_back(d.value(0).toLongLong(), d.value(1).toString().toStdString());
        d.finish();
        for (size_t from = 0; from < pending.size(); from += size_t(BATCH)) {
            const size_t to = std::min(pending.size(), from + size_t(BATCH));
            Json keys = Json::array();
            for (size_t i = from; i < to; ++i)
                keys.push_back(pending[i].second);
            send(Json::array(), keys);
            QSqlQuery mark(m_db);
            must(mark, mark.prepare(QStringLiteral("UPDATE sync_deletions SET synced = 1 WHERE id IN (") + marks(qsizetype(to - from))
                                    + QLatin1Char(')')));
            for (size_t i = from; i < to; ++i)
                mark.addBindValue(pending[i].first);
            must(mark, mark.exec());
        }
    }
    if (!newCursor.isEmpty())
        FLastPushCursor = newCursor;
    SaveConfig();
    QSqlQuery started(m_db);
    must(started, started.prepare(QStringLiteral("UPDATE sync_config SET local_push_mark = ? WHERE id = 1")));
    started.addBindValue(timeValue(startedAt));
    must(started, started.exec());
}

} // namespace maktab::sync
