#pragma once
// The synchronisation client's shared pieces: the row codec (a local row as
// the wire writes it, with its digests), what was last sent or received of a
// row, and the small helpers every step uses. Internal to src/sync.
#include "sync/TQoSyncClient.h"

#include <QByteArray>
#include <QHash>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <string>
#include <utility>
#include <vector>

namespace maktab::sync::detail {

extern const QString kTimeFormat;
extern const QString kNever;

QString quoted(const QString &name);
// A configuration date-time as text; null, unreadable or before 1970-01-02 reads as empty.
QString timeText(const QVariant &value);
QVariant timeValue(const QString &text);
QString jsonStr(const Json &object, const char *name);
qint64 jsonInt(const Json &object, const char *name);
// Control characters escaped, line breaks as blanks, cut to 200 characters with "...".
QString snippet(const QString &body);
// The text a pulled value is bound as.
QVariant boundText(const Json &value);
void must(QSqlQuery &q, bool ok);

// Columns that never leave this installation (derived from its own rows).
bool isLocalOnlyColumn(const QString &table, const QString &column);

// What a column's values turn into on the wire.
struct ColumnShape {
    std::string name;
    int type = 0;
    bool autoValue = false;
    bool localOnly = false;
};
std::vector<ColumnShape> shapeOf(const QSqlRecord &record, const QString &table = {});
void addValue(Json &row, const ColumnShape &c, const QVariant &v);
QByteArray sha1(const char *data, size_t size);

// A row as this installation holds it: key, stamp, wire text and digests.
struct LocalRow {
    QString key;
    std::string updatedAt;
    std::string text;     // the row's JSON as the push writes it
    QByteArray rowDigest; // SHA-1 of text (its updated_at included)
    QByteArray docDigest; // SHA-1 of its document; null without one
};

// Where a table's key, stamp and document sit among its selected columns.
struct TableShape {
    std::vector<ColumnShape> columns;
    int key = -1;
    int stamp = -1;
    int document = -1;
};
TableShape tableShape(const QString &table, const QSqlRecord &record);
LocalRow readRow(const TableShape &s, const QSqlQuery &q);
QString marks(qsizetype count);
// The rows of `table` with these keys, by key.
QHash<QString, LocalRow> localRows(const QSqlDatabase &db, const QString &table, const QStringList &keys);

// What was last sent or received of these rows: key -> (row digest, document digest).
using Remembered = QHash<QString, std::pair<QByteArray, QByteArray>>;
Remembered rememberedVersions(const QSqlDatabase &db, const QString &table, const QStringList &keys);
bool sameAsRemembered(const Remembered &remembered, const LocalRow &row);

// Remembers these rows as sent or received, in multi-row statements.
template <typename Rows>
void rememberVersions(const QSqlDatabase &db, const QString &table, const Rows &rows)
{
    constexpr qsizetype kSlice = 300;
    std::vector<const LocalRow *> keyed;
    for (const LocalRow &row : rows)
        if (!row.key.isEmpty())
            keyed.push_back(&row);
    for (size_t from = 0; from < keyed.size(); from += kSlice) {
        const size_t to = std::min(keyed.size(), from + size_t(kSlice));
        QString statement = QStringLiteral("INSERT INTO sync_versions (table_name, row_key, row_digest, doc_digest) VALUES ");
        for (size_t i = from; i < to; ++i)
            statement += i == from ? QStringLiteral("(?,?,?,?)") : QStringLiteral(",(?,?,?,?)");
        statement += QStringLiteral(" ON DUPLICATE KEY UPDATE row_digest = VALUES(row_digest), doc_digest = VALUES(doc_digest)");
        QSqlQuery q(db);
        must(q, q.prepare(statement));
        for (size_t i = from; i < to; ++i) {
            q.addBindValue(table);
            q.addBindValue(keyed[i]->key);
            q.addBindValue(keyed[i]->rowDigest);
            q.addBindValue(keyed[i]->docDigest.isNull() ? QVariant(QMetaType(QMetaType::QByteArray)) : QVariant(keyed[i]->docDigest));
        }
        must(q, q.exec());
    }
}

QString localNow(const QSqlDatabase &db);

} // namespace maktab::sync::detail
