// The pull: rows changed elsewhere, applied by their keys in batches.
#include "sync/TQoSyncClient.h"

#include "sync/SyncRows.h"
#include "sync/SyncTables.h"

#include <QUrl>
#include <algorithm>

namespace maktab::sync {

using namespace detail;

void TQoSyncClient::PullAll()
{
    QString path = QStringLiteral("/api/sync/pull?device_id=") + QString::number(FDeviceId);
    if (!FLastPullCursor.isEmpty())
        path += QStringLiteral("&since=") + QString::fromLatin1(QUrl::toPercentEncoding(FLastPullCursor));
    const Json reply = HttpJson(QStringLiteral("GET"), path);
    const QString serverTime = jsonStr(reply, "server_time");
    const auto tables = reply.find("tables");
    if (tables != reply.end() && tables->is_object()) {
        const int count = int(kSyncTables.size());
        int step = 0;
        for (const SyncTable &t : kSyncTables) {
            const QString table = QString::fromLatin1(t.name.data(), qsizetype(t.name.size()));
            DoProgress(QStringLiteral("pull"), ++step, count);
            const auto content = tables->find(std::string(t.name));
            if (content == tables->end() || !content->is_object())
                continue;
            if (const auto rows = content->find("rows"); rows != content->end() && rows->is_array()) {
                std::vector<const Json *> objects;
                for (const Json &row : *rows)
                    if (row.is_object())
                        objects.push_back(&row);
                applyPulledRows(table, objects);
            }
            if (const auto keys = content->find("deletions"); keys != content->end() && keys->is_array())
                for (const Json &key : *keys)
                    ApplyDeletion(table, key.is_string() ? QString::fromStdString(key.get<std::string>())
                                                         : QString::fromStdString(key.dump()));
        }
    }
    FLastPullCursor = serverTime;
    SaveConfig();
}

void TQoSyncClient::applyPulledRows(const QString &table, const std::vector<const Json *> &rows)
{
    if (!isSyncTable(table.toStdString()))
        return;
    const std::string key(keyOf(table.toStdString()));
    for (size_t from = 0; from < rows.size(); from += size_t(BATCH)) {
        const size_t to = std::min(rows.size(), from + size_t(BATCH));
        QStringList keys;
        for (size_t i = from; i < to; ++i)
            keys << jsonStr(*rows[i], key.c_str());
        keys.removeAll(QString());
        const QHash<QString, LocalRow> local = localRows(m_db, table, keys);
        const Remembered remembered = rememberedVersions(m_db, table, keys);
        QStringList applied;
        for (size_t i = from; i < to; ++i) {
            const QString k = jsonStr(*rows[i], key.c_str());
            // A local edit not sent yet, as new as the pulled version or newer, stays; the next push sends it.
            if (const auto mine = local.find(k); mine != local.end() && !sameAsRemembered(remembered, *mine)
                && mine->updatedAt >= jsonStr(*rows[i], "updated_at").toStdString())
                continue;
            ApplyRow(table, *rows[i]);
            if (!k.isEmpty())
                applied << k;
        }
        rememberVersions(m_db, table, localRows(m_db, table, applied));
    }
}

QStringList TQoSyncClient::tableColumns(const QString &table)
{
    auto it = m_columns.find(table);
    if (it == m_columns.end()) {
        // Computed columns take no value.
        QStringList names;
        QSqlQuery q(m_db);
        q.prepare(QStringLiteral("SELECT COLUMN_NAME FROM information_schema.COLUMNS WHERE TABLE_SCHEMA = DATABASE() "
                                 "AND TABLE_NAME = ? AND IS_GENERATED = 'NEVER' ORDER BY ORDINAL_POSITION"));
        q.addBindValue(table);
        must(q, q.exec());
        while (q.next())
            names << q.value(0).toString();
        it = m_columns.insert(table, names);
    }
    return *it;
}

void TQoSyncClient::ApplyRow(const QString &table, const Json &row)
{
    if (!isSyncTable(table.toStdString()))
        return;
    // Only the table's own columns, in the table's own spelling, ever reach the statement.
    const QStringList own = tableColumns(table);
    QStringList columns;
    QVariantList values;
    for (const auto &[member, value] : row.items()) {
        const QString name = QString::fromStdString(member);
        if (name.compare(QLatin1String("owner_id"), Qt::CaseInsensitive) == 0)
            continue;
        const auto match = std::find_if(own.begin(), own.end(),
                                        [&](const QString &c) { return c.compare(name, Qt::CaseInsensitive) == 0; });
        if (match == own.end() || columns.contains(*match))
            continue;
        columns << *match;
        values << boundText(value);
    }
    if (columns.isEmpty())
        return;
    QStringList names, marks, updates;
    for (const QString &c : columns) {
        names << quoted(c);
        marks << QStringLiteral("?");
        updates << quoted(c) + QStringLiteral("=VALUES(") + quoted(c) + QLatin1Char(')');
    }
    const QString statement = QStringLiteral("INSERT INTO ") + quoted(table) + QStringLiteral(" (") + names.join(QLatin1Char(','))
                              + QStringLiteral(") VALUES (") + marks.join(QLatin1Char(','))
                              + QStringLiteral(") ON DUPLICATE KEY UPDATE ") + updates.join(QLatin1Char(','));
    QSqlQuery q(m_db);
    must(q, q.prepare(statement));
    for (const QVariant &v : values)
        q.addBindValue(v);
    must(q, q.exec());
}

void TQoSyncClient::ApplyDeletion(const QString &table, const QString &key)
{
    if (!isSyncTable(table.toStdString()))
        return;
    const std::string_view k = keyOf(table.toStdString());
    QSqlQuery q(m_db);
    must(q, q.prepare(QStringLiteral("DELETE FROM ") + quoted(table) + QStringLiteral(" WHERE ")
                      + quoted(QString::fromLatin1(k.data(), qsizetype(k.size()))) + QStringLiteral(" = :id")));
    q.bindValue(QStringLiteral(":id"), key);
    must(q, q.exec());
    QSqlQuery forget(m_db);
    must(forget, forget.prepare(QStringLiteral("DELETE FROM sync_versions WHERE table_name = ? AND row_key = ?")));
    forget.addBindValue(table);
    forget.addBindValue(key);
    must(forget, forget.exec());
}

} // namespace maktab::sync
