/*
 * Gives the character limit of a CHAR or VARCHAR column, read once per database from the server's
 * catalogue of the current schema and kept in a process-wide cache. maxLength() takes the mutex
 * and then calls load(), which returns a reference into that cache. fits() builds on maxLength(),
 * and clearCache() empties the cache under the same lock.
 */
#include "core/ColumnLimits.h"

#include <QHash>
#include <QMutex>
#include <QSqlQuery>

namespace maktab::columns {

namespace {
QMutex g_mutex;
// database key -> "table\ncolumn" (lower case) -> length
QHash<QString, QHash<QString, int>> g_cache;

// Databases with the same host, port and schema name share one cache entry, whatever connection
// name or user they use.
QString dbKey(const QSqlDatabase &db)
{
    return db.hostName() + QLatin1Char(':') + QString::number(db.port()) + QLatin1Char('/') + db.databaseName();
}

QString colKey(const QString &table, const QString &column)
{
    return table.toLower() + QLatin1Char('\n') + column.toLower();
}

// The caller must hold g_mutex. A failed query, or a schema with no text columns, gives an empty
// map that is not stored, so each later call queries the catalogue again.
const QHash<QString, int> &load(const QSqlDatabase &db)
{
    const QString key = dbKey(db);
    auto it = g_cache.find(key);
    if (it != g_cache.end())
        return *it;
    QHash<QString, int> lengths;
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (q.exec(QStringLiteral("SELECT TABLE_NAME, COLUMN_NAME, CHARACTER_MAXIMUM_LENGTH FROM information_schema.COLUMNS"
                              " WHERE TABLE_SCHEMA = DATABASE() AND DATA_TYPE IN ('varchar', 'char')"))) {
        while (q.next())
            lengths.insert(colKey(q.value(0).toString(), q.value(1).toString()), q.value(2).toInt());
    }
    // An empty answer (no connection yet) is not kept, so a later call reads again.
    if (lengths.isEmpty()) {
        static const QHash<QString, int> none;
        return none;
    }
    return *g_cache.insert(key, lengths);
}
} // namespace

int maxLength(const QSqlDatabase &db, const QString &table, const QString &column)
{
    QMutexLocker lock(&g_mutex);
    // The lookup ignores case in both names; a column absent from the catalogue gives 0.
    return load(db).value(colKey(table, column), 0);
}

bool fits(const QSqlDatabase &db, const QString &table, const QString &column, const QString &text)
{
    const int max = maxLength(db, table, column);
    // Counts code points, so a character outside the Basic Multilingual Plane counts once although
    // it takes two QChars; a max of 0 lets any text through.
    return max <= 0 || text.toUcs4().size() <= max;
}

void clearCache()
{
    QMutexLocker lock(&g_mutex);
    g_cache.clear();
}

} // namespace maktab::columns
