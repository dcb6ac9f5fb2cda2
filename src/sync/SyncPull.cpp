// The pull: rows changed elsewhere, applied by their keys in batches.
#include "sync/TQoSyncClient.h"

#include "sync/SyncRows.h"
#include "sync/SyncTables.h"

#include <QSet>
#include <QSqlError>
#include <QUrl>
#include <algorithm>

namespace maktab::sync {

using namespace detail;

namespace {

// Errors that tell the row's values do not fit this office's table: the row is
// kept aside and the others applied. Any other failure (a lost connection)
// ends the run with the cursor where it was.
bool refusedForItsValues(const QSqlError &error)
{
    // Built once on first use and compared as text against the error's native code. Any code
    // outside this set means the failure is not about the row's values.
    static const QSet<QString> codes{
        QStringLiteral("1048"), QStringLiteral("1062"), QStringLiteral("1101"), QStringLiteral("1264"), QStringLiteral("1265"),
        QStringLiteral("1292"), QStringLiteral("1364"), QStringLiteral("1366"), QStringLiteral("1367"), QStringLiteral("1406"),
        QStringLiteral("1411"), QStringLiteral("1452"), QStringLiteral("1690"), QStringLiteral("3140"), QStringLiteral("4025"),
        QStringLiteral("4078"), QStringLiteral("4079")};
    // An error that carries no native code is not in the set, so it counts as a failure that ends
    // the run.
    return codes.contains(error.nativeErrorCode());
}

// One transaction per batch of pulled rows: far fewer commits, and a batch
// cut off in the middle leaves nothing half written.
class BatchTransaction {
public:
    // The transaction starts as soon as the object exists, so every statement run on m_db before
    // commit() or destruction belongs to this batch.
    explicit BatchTransaction(QSqlDatabase db) : m_db(std::move(db))
    {
        QSqlQuery q(m_db);
        must(q, q.exec(QStringLiteral("START TRANSACTION")));
    }
    // Only an explicit commit keeps the batch. The flag is cleared after COMMIT has gone through
    // must(), so the destructor no longer rolls it back.
    void commit()
    {
        QSqlQuery q(m_db);
        must(q, q.exec(QStringLiteral("COMMIT")));
        m_open = false;
    }
    // A batch left without commit(), for instance when a SyncError unwinds the stack, is rolled
    // back here. The ROLLBACK result is not checked, since a destructor has no way to report it.
    ~BatchTransaction()
    {
        if (m_open) {
            QSqlQuery q(m_db);
            q.exec(QStringLiteral("ROLLBACK"));
        }
    }

private:
    // A QSqlDatabase value is a handle to the named connection, so the statements below run on the
    // caller's connection and inside its transaction.
    QSqlDatabase m_db;
    // Starts true because the constructor has already opened the transaction.
    bool m_open = true;
};

} // namespace

// The tables are walked in kSyncTables order, not in the reply's order. For each table, its rows
// are applied first, then its deletions, then the case-number flags if the table is affaire. The
// pull cursor moves only after every table is done, so a run that throws part way asks again from
// the old cursor.
void TQoSyncClient::PullAll()
{
    // For example, device 7 with a saved cursor asks for "/api/sync/pull?device_id=7&since="
    // followed by the percent-encoded cursor text. A first pull sends no since, which asks for
    // everything.
    QString path = QStringLiteral("/api/sync/pull?device_id=") + QString::number(FDeviceId);
    if (!FLastPullCursor.isEmpty())
        path += QStringLiteral("&since=") + QString::fromLatin1(QUrl::toPercentEncoding(FLastPullCursor));
    const Json reply = HttpJson(QStringLiteral("GET"), path);
    // The new cursor is the server's time as reported in this reply, read before anything is
    // applied.
    const QString serverTime = jsonStr(reply, "server_time");
    const auto tables = reply.find("tables");
    // A reply without a tables object applies nothing, yet still reaches the cursor update and
    // SaveConfig below.
    if (tables != reply.end() && tables->is_object()) {
        const int count = int(kSyncTables.size());
        int step = 0;
        for (const SyncTable &t : kSyncTables) {
            const QString table = QString::fromLatin1(t.name.data(), qsizetype(t.name.size()));
            // Progress advances before the table is looked up, so the step count reaches the total
            // even when the reply leaves some tables out.
            DoProgress(QStringLiteral("pull"), ++step, count);
            const auto content = tables->find(std::string(t.name));
            if (content == tables->end() || !content->is_object())
                continue;
            // Entries of rows that are not objects are dropped before the batches are formed.
            if (const auto rows = content->find("rows"); rows != content->end() && rows->is_array()) {
                std::vector<const Json *> objects;
                for (const Json &row : *rows)
                    if (row.is_object())
                        objects.push_back(&row);
                applyPulledRows(table, objects);
            }
            // All of a table's deletions share one transaction. A key that is not a string is used
            // as its JSON text, so the number 42 becomes "42".
            if (const auto keys = content->find("deletions"); keys != content->end() && keys->is_array()) {
                BatchTransaction batch(m_db);
                for (const Json &key : *keys)
                    ApplyDeletion(table, key.is_string() ? QString::fromStdString(key.get<std::string>())
                                                         : QString::fromStdString(key.dump()));
                batch.commit();
            }
            // Runs after both the rows and the deletions of affaire, so the flags reflect the
            // table's final state for this pull.
            if (table == QLatin1String("affaire"))
                settleSharedNumbers();
        }
    }
    // The prepared statements cached by writeRow are dropped at the end of each pull.
    m_statements.clear();
    FLastPullCursor = serverTime;
    SaveConfig();
}

// Works through the rows in slices of BATCH; with a BATCH of 100, 250 rows give slices 0–100,
// 100–200 and 200–250. Each slice runs in its own transaction. The slice's local rows, remembered
// versions and pending local deletions are looked up once, each row is then skipped, inserted or
// updated, and the versions of the applied rows are recorded.
void TQoSyncClient::applyPulledRows(const QString &table, const std::vector<const Json *> &rows)
{
    // Tables outside the sync list are ignored silently.
    if (!isSyncTable(table.toStdString()))
        return;
    const std::string key(keyOf(table.toStdString()));
    for (size_t from = 0; from < rows.size(); from += size_t(BATCH)) {
        const size_t to = std::min(rows.size(), from + size_t(BATCH));
        QStringList keys;
        for (size_t i = from; i < to; ++i)
            keys << jsonStr(*rows[i], key.c_str());
        // Rows with an empty key stay out of the three lookups but still go through the loop
        // below, where they are never treated as fresh.
        keys.removeAll(QString());
        BatchTransaction batch(m_db);
        const QHash<QString, LocalRow> local = localRows(m_db, table, keys);
        const Remembered remembered = rememberedVersions(m_db, table, keys);
        // A row deleted here and not sent yet stays deleted: the next push sends the deletion.
        QSet<QString> deletedHere;
        // Skipped when there are no keys, because an empty IN () list is not valid SQL.
        if (!keys.isEmpty()) {
            QSqlQuery d(m_db);
            must(d, d.prepare(QStringLiteral("SELECT source_id FROM sync_deletions WHERE table_name = ? AND synced = 0 AND source_id IN (")
                              + marks(keys.size()) + QLatin1Char(')')));
            d.addBindValue(table);
            for (const QString &k : keys)
                d.addBindValue(k);
            must(d, d.exec());
            while (d.next())
                deletedHere.insert(d.value(0).toString());
        }
        QStringList applied, freshKeys;
        std::vector<const Json *> fresh;
        for (size_t i = from; i < to; ++i) {
            const QString k = jsonStr(*rows[i], key.c_str());
            if (deletedHere.contains(k))
                continue;
            const auto mine = local.find(k);
            // A local edit not sent yet, as new as the pulled version or newer, stays; the next push sends it.
            if (mine != local.end() && !sameAsRemembered(remembered, *mine)
                && mine->updatedAt >= jsonStr(*rows[i], "updated_at").toStdString())
                continue;
            // A keyed row with no local copy waits for one multi-row insert, instead of being
            // written now.
            if (mine == local.end() && !k.isEmpty()) {
                fresh.push_back(rows[i]);
                freshKeys << k;
                continue;
            }
            const QString refusal = writeRow(table, *rows[i], mine != local.end());
            // A refused row is recorded in sync_refused and the rest of the slice continues. Its
            // key is not added to applied, so its version is not remembered.
            if (!refusal.isEmpty()) {
                keepAside(table, k, *rows[i], refusal);
                continue;
            }
            if (!k.isEmpty())
                applied << k;
        }
        // When the combined insert is not possible, or is refused for its values, the fresh rows
        // go in one by one. That way, only the row that was actually refused is set aside.
        if (insertTogether(table, fresh)) {
            applied << freshKeys;
        } else {
            for (size_t f = 0; f < fresh.size(); ++f) {
                const QString refusal = writeRow(table, *fresh[f], false);
                if (!refusal.isEmpty())
                    keepAside(table, freshKeys[qsizetype(f)], *fresh[f], refusal);
                else
                    applied << freshKeys[qsizetype(f)];
            }
        }
        // The versions are read back from the table as stored now, not taken from the pulled JSON,
        // and only for keys that were applied.
        rememberVersions(m_db, table, localRows(m_db, table, applied));
        if (!applied.isEmpty()) {
            // A row set aside before and applied now is no longer refused.
            QSqlQuery q(m_db);
            // Clears earlier refusals of rows that this slice has now written.
            must(q, q.prepare(QStringLiteral("DELETE FROM sync_refused WHERE table_name = ? AND row_key IN (") + marks(applied.size())
                              + QLatin1Char(')')));
            q.addBindValue(table);
            for (const QString &k : applied)
                q.addBindValue(k);
            must(q, q.exec());
        }
        // Earlier slices are already committed. A throw before this line undoes this slice,
        // including any keepAside rows written in it.
        batch.commit();
    }
}

// Writes the refused row and its reason to sync_refused. When the insert meets an existing unique
// key, the stored JSON and reason are replaced and refused_at is set again, so a row refused on
// each pull keeps a single entry.
void TQoSyncClient::keepAside(const QString &table, const QString &key, const Json &row, const QString &reason)
{
    QSqlQuery q(m_db);
    must(q, q.prepare(QStringLiteral("INSERT INTO sync_refused (table_name, row_key, row_json, reason) VALUES (?, ?, ?, ?) "
                                     "ON DUPLICATE KEY UPDATE row_json = VALUES(row_json), reason = VALUES(reason), refused_at = NOW()")));
    q.addBindValue(table);
    // The key is cut to 64 characters and the reason to 500 before binding.
    q.addBindValue(key.left(64));
    q.addBindValue(QString::fromStdString(toWire(row)));
    q.addBindValue(reason.left(500));
    must(q, q.exec());
}

// Reads the writable columns once per table, from information_schema, and caches them in
// m_columns. Later calls return the cached list, even when it is empty.
QStringList TQoSyncClient::tableColumns(const QString &table)
{
    auto it = m_columns.find(table);
    if (it == m_columns.end()) {
        // Computed and local columns take no value.
        QStringList names;
        QSqlQuery q(m_db);
        // IS_GENERATED = 'NEVER' drops generated columns, and ORDER BY ORDINAL_POSITION keeps the
        // table's declared order.
        q.prepare(QStringLiteral("SELECT COLUMN_NAME FROM information_schema.COLUMNS WHERE TABLE_SCHEMA = DATABASE() "
                                 "AND TABLE_NAME = ? AND IS_GENERATED = 'NEVER' ORDER BY ORDINAL_POSITION"));
        q.addBindValue(table);
        must(q, q.exec());
        while (q.next())
            if (!isLocalOnlyColumn(table, q.value(0).toString()))
                names << q.value(0).toString();
        it = m_columns.insert(table, names);
    }
    return *it;
}

// Appends to the caller's lists instead of replacing them. insertTogether relies on this to gather
// every row's values into one list. Members are matched to columns without regard to case, and the
// table's own spelling is kept. Any owner_id member and any unknown member are dropped.
void TQoSyncClient::columnsOf(const QString &table, const Json &row, QStringList &columns, QVariantList &values, QVariant &key)
{
    // Only the table's own columns, in the table's own spelling, ever reach the statement.
    const QStringList own = tableColumns(table);
    const std::string_view keyName = keyOf(table.toStdString());
    const QString keyColumn = QString::fromLatin1(keyName.data(), qsizetype(keyName.size()));
    for (const auto &[member, value] : row.items()) {
        const QString name = QString::fromStdString(member);
        if (name.compare(QLatin1String("owner_id"), Qt::CaseInsensitive) == 0)
            continue;
        const auto match = std::find_if(own.begin(), own.end(),
                                        [&](const QString &c) { return c.compare(name, Qt::CaseInsensitive) == 0; });
        // If two members differ only in case, the first one met is kept and the other is ignored.
        if (match == own.end() || columns.contains(*match))
            continue;
        columns << *match;
        values << boundText(value);
        // key stays null when the row has no member matching the key column, and the callers treat
        // that as a row without its key.
        if (match->compare(keyColumn, Qt::CaseInsensitive) == 0)
            key = values.last();
    }
}

// Returns true only when all the rows went in with one INSERT. It returns false, with nothing
// written, when there are fewer than two rows, when any row lacks its key or has no known columns,
// when two rows give different column lists, or when the database refuses the values. Any other
// database error throws SyncError.
bool TQoSyncClient::insertTogether(const QString &table, const std::vector<const Json *> &rows)
{
    // New rows of one shape go in one statement; any refusal sends them one by one.
    if (rows.size() < 2)
        return false;
    QStringList columns;
    QVariantList values;
    for (const Json *row : rows) {
        QStringList c;
        QVariant key;
        columnsOf(table, *row, c, values, key);
        if (key.isNull() || c.isEmpty() || (!columns.isEmpty() && c != columns))
            return false;
        columns = c;
    }
    QStringList names;
    for (const QString &c : columns)
        names << quoted(c);
    // One parenthesised group of marks per row. Three rows of four columns give three groups and
    // twelve values, bound in the same order they were collected.
    const QString one = QLatin1Char('(') + marks(columns.size()) + QLatin1Char(')');
    QString text = QStringLiteral("INSERT INTO ") + quoted(table) + QStringLiteral(" (") + names.join(QLatin1Char(',')) + QStringLiteral(") VALUES ");
    for (size_t i = 0; i < rows.size(); ++i)
        text += (i ? QStringLiteral(",") : QString()) + one;
    QSqlQuery q(m_db);
    must(q, q.prepare(text));
    for (int i = 0; i < values.size(); ++i)
        q.bindValue(i, values[i]);
    if (q.exec())
        return true;
    if (!refusedForItsValues(q.lastError()))
        throw SyncError(QStringLiteral("تعذّر العمل على قاعدة البيانات المحلية أثناء المزامنة."), q.lastError().text().trimmed());
    return false;
}

// Returns an empty string when the row was written, and the refusal text when its values were
// refused; other failures throw SyncError. Prepared statements are cached by signature for the
// length of a pull. A second attempt with af_num_shared set to 1 happens only for affaire, when
// the error has native code 1062 and its text names affaire_live_num.
QString TQoSyncClient::writeRow(const QString &table, const Json &row, bool exists)
{
    const std::string_view keyName = keyOf(table.toStdString());
    const QString keyColumn = QString::fromLatin1(keyName.data(), qsizetype(keyName.size()));
    QStringList columns;
    QVariantList values;
    QVariant key;
    columnsOf(table, row, columns, values, key);
    // A row with no known column writes nothing and returns an empty string, so the caller counts
    // it as applied.
    if (columns.isEmpty())
        return {};
    if (key.isNull())
        return QStringLiteral("row without its key %1").arg(keyColumn);
    // A row is applied by its key alone: a case whose number another live case
    // of the year holds here is written beside it, out of the number's key.
    for (const bool shared : {false, true}) {
        // For example, inserting affaire with columns af_Id and af_Num on the second attempt gives
        // the signature "affaire|af_Id,af_Num|i|s".
        const QString signature = table + QLatin1Char('|') + columns.join(QLatin1Char(',')) + (exists ? QStringLiteral("|u") : QStringLiteral("|i"))
                                  + (shared ? QStringLiteral("|s") : QString());
        auto statement = m_statements.find(signature);
        if (statement == m_statements.end()) {
            QString text;
            if (exists) {
                QStringList sets;
                for (const QString &c : columns)
                    sets << quoted(c) + QStringLiteral("=?");
                // The shared flag is written as a literal, not a mark, so the positions of the
                // bound values do not shift.
                if (shared)
                    sets << QStringLiteral("`af_num_shared`=1");
                text = QStringLiteral("UPDATE ") + quoted(table) + QStringLiteral(" SET ") + sets.join(QLatin1Char(','))
                       + QStringLiteral(" WHERE ") + quoted(keyColumn) + QStringLiteral("=?");
            } else {
                QStringList names, places;
                for (const QString &c : columns) {
                    names << quoted(c);
                    places << QStringLiteral("?");
                }
                if (shared) {
                    names << QStringLiteral("`af_num_shared`");
                    places << QStringLiteral("1");
                }
                text = QStringLiteral("INSERT INTO ") + quoted(table) + QStringLiteral(" (") + names.join(QLatin1Char(','))
                       + QStringLiteral(") VALUES (") + places.join(QLatin1Char(',')) + QLatin1Char(')');
            }
            QSqlQuery q(m_db);
            must(q, q.prepare(text));
            statement = m_statements.insert(signature, q);
        }
        QSqlQuery &q = *statement;
        for (int i = 0; i < values.size(); ++i)
            q.bindValue(i, values[i]);
        // For an UPDATE, the key is bound after all the SET values, matching the WHERE mark that
        // comes last.
        if (exists)
            q.bindValue(int(values.size()), key);
        if (q.exec())
            return {};
        const QSqlError error = q.lastError();
        if (!refusedForItsValues(error))
            throw SyncError(QStringLiteral("تعذّر العمل على قاعدة البيانات المحلية أثناء المزامنة."), error.text().trimmed());
        // Every refusal other than the shared-number case, and any refusal on the second attempt,
        // goes back to the caller as text.
        if (shared || table != QLatin1String("affaire") || error.nativeErrorCode() != QLatin1String("1062")
            || !error.text().contains(QLatin1String("affaire_live_num")))
            return error.text().trimmed();
    }
    return {};
}

// Applies one row on its own, outside any batch transaction, and decides between update and insert
// by looking the key up. Unlike the pull, a refused row throws instead of being set aside.
void TQoSyncClient::ApplyRow(const QString &table, const Json &row)
{
    if (!isSyncTable(table.toStdString()))
        return;
    const std::string_view k = keyOf(table.toStdString());
    const QString key = jsonStr(row, std::string(k).c_str());
    const bool exists = !localRows(m_db, table, {key}).isEmpty();
    const QString refusal = writeRow(table, row, exists);
    if (!refusal.isEmpty())
        throw SyncError(QStringLiteral("رفضت قاعدة البيانات المحلية سجلاً مستلماً."), refusal);
    if (table == QLatin1String("affaire"))
        settleSharedNumbers();
}

// Runs in two passes. The first clears the flag on flagged cases that are deleted or no longer
// share their number and year. The second flags every live case of each shared group except the
// one with the lowest af_Id, and clears that one's flag. For example, if live cases 5, 9 and 12
// share a number, 9 and 12 are flagged. If 5 is later deleted, 9 becomes the holder.
void TQoSyncClient::settleSharedNumbers()
{
    // Every installation ends with the same rows: of live cases sharing a
    // number and year, the lowest key holds the number, the others stand
    // beside it until one is renumbered.
    QSqlQuery free(m_db);
    must(free, free.exec(QStringLiteral("SELECT a.af_Id FROM affaire a WHERE a.af_num_shared = 1 AND (a.deleted <> 0 OR NOT EXISTS "
                                        "(SELECT 1 FROM affaire b WHERE b.af_Num = a.af_Num AND b.af_Anne = a.af_Anne "
                                        "AND b.deleted = 0 AND b.af_Id <> a.af_Id))")));
    // The ids are gathered first, and the updates run on separate queries afterwards.
    QVariantList alone;
    while (free.next())
        alone << free.value(0);
    for (const QVariant &id : alone) {
        QSqlQuery q(m_db);
        must(q, q.prepare(QStringLiteral("UPDATE affaire SET af_num_shared = 0 WHERE af_Id = ?")));
        q.addBindValue(id);
        must(q, q.exec());
    }
    QSqlQuery groups(m_db);
    must(groups, groups.exec(QStringLiteral("SELECT af_Num, af_Anne, MIN(af_Id) FROM affaire "
                                            "WHERE deleted = 0 GROUP BY af_Num, af_Anne HAVING COUNT(*) > 1")));
    struct Group {
        QVariant number, year, keeper;
    };
    std::vector<Group> shared;
    while (groups.next())
        shared.push_back({groups.value(0), groups.value(1), groups.value(2)});
    for (const Group &g : shared) {
        QSqlQuery others(m_db);
        must(others, others.prepare(QStringLiteral("UPDATE affaire SET af_num_shared = 1 WHERE af_Num = ? AND af_Anne = ? AND deleted = 0 "
                                                   "AND af_Id <> ?")));
        others.addBindValue(g.number);
        others.addBindValue(g.year);
        others.addBindValue(g.keeper);
        must(others, others.exec());
        QSqlQuery keeper(m_db);
        must(keeper, keeper.prepare(QStringLiteral("UPDATE affaire SET af_num_shared = 0 WHERE af_Id = ?")));
        keeper.addBindValue(g.keeper);
        must(keeper, keeper.exec());
    }
}

// Builds the messages shown to the user. Queries that fail here are skipped rather than passed to
// must(), so a failure only leaves out its message.
QStringList TQoSyncClient::notices()
{
    QStringList out;
    QSqlQuery shared(m_db);
    // Each shared number is shown as "year/number (count)", counting only the live cases.
    if (shared.exec(QStringLiteral("SELECT af_Anne, af_Num, COUNT(*) FROM affaire WHERE deleted = 0 AND af_Num IN "
                                   "(SELECT af_Num FROM affaire WHERE af_num_shared = 1 AND deleted = 0) "
                                   "GROUP BY af_Anne, af_Num HAVING COUNT(*) > 1 ORDER BY af_Anne, af_Num"))) {
        QStringList numbers;
        while (shared.next())
            numbers << QStringLiteral("%1/%2 (%3)").arg(shared.value(0).toString(), shared.value(1).toString(), shared.value(2).toString());
        if (!numbers.isEmpty())
            out << QStringLiteral("قضايا تحمل الرقم نفسه: ") + numbers.join(QStringLiteral("، "))
                       + QStringLiteral(". غيّر رقم إحداها من نافذة تعديل القضية.");
    }
    QSqlQuery refused(m_db);
    // Gives one "table: count" entry per table. The total decides whether a message is added at
    // all.
    if (refused.exec(QStringLiteral("SELECT table_name, COUNT(*) FROM sync_refused GROUP BY table_name ORDER BY table_name"))) {
        QStringList tables;
        int total = 0;
        while (refused.next()) {
            tables << QStringLiteral("%1: %2").arg(refused.value(0).toString(), refused.value(1).toString());
            total += refused.value(1).toInt();
        }
        if (total > 0)
            out << QStringLiteral("سجلات مستلمة لم تُحفظ لأن قيمها لا تناسب جداول هذا المكتب: %1 (%2). بقية السجلات حُفظت.")
                       .arg(total)
                       .arg(tables.join(QStringLiteral("، ")));
    }
    return out;
}

// Removes the row itself, not by soft delete. Deleting a key that is not present is not an error,
// because it simply deletes nothing. Tables outside the sync list are ignored.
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
    // Forgets the remembered version, so a later row arriving under the same key is not compared
    // against the deleted one.
    QSqlQuery forget(m_db);
    must(forget, forget.prepare(QStringLiteral("DELETE FROM sync_versions WHERE table_name = ? AND row_key = ?")));
    forget.addBindValue(table);
    forget.addBindValue(key);
    must(forget, forget.exec());
}

} // namespace maktab::sync
