/*
 * Turns local database rows into the JSON text the sync service exchanges, with a SHA-1 digest of
 * that text and of any document column. It also reads the digests stored for each row in
 * sync_versions and compares them. tableShape describes a selected record once, and readRow then
 * applies addValue to every column of each fetched row. localRows and rememberedVersions fetch by
 * key lists built with marks, so a caller can pair each local row with its stored digests and ask
 * sameAsRemembered whether it changed. Database failures on checked statements become a SyncError
 * through must.
 */
#include "sync/SyncRows.h"

#include "sync/SyncTables.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QSqlError>
#include <QSqlField>

namespace maktab::sync::detail {

// The one layout in which date-times here are written, both to the wire and to sync_config.
const QString kTimeFormat = QStringLiteral("yyyy-MM-dd HH:mm:ss");
const QString kNever = QStringLiteral("1970-01-01 00:00:00");

// Backtick quoting, as MySQL takes identifiers, for names spliced into statement text.
QString quoted(const QString &name) { return QLatin1Char('`') + name + QLatin1Char('`'); }

// A configuration date-time as text; null, unreadable or before 1970-01-02 reads as empty.
QString timeText(const QVariant &value)
{
    if (value.isNull())
        return {};
    const QDateTime t = value.toDateTime();
    // The cut-off turns a stored kNever back into an empty text, so timeValue and timeText
    // round-trip an unset time.
    if (!t.isValid() || t < QDateTime(QDate(1970, 1, 2), QTime(0, 0)))
        return {};
    return t.toString(kTimeFormat);
}

// The inverse of timeText: an empty text is stored as kNever rather than NULL.
QVariant timeValue(const QString &text) { return text.isEmpty() ? kNever : text; }

// A member as text. A missing member, a null or a non-object gives an empty text, and a string is
// taken as it is. Any other value gives its JSON text, e.g. 42 gives "42" and true gives "true".
QString jsonStr(const Json &object, const char *name)
{
    if (!object.is_object())
        return {};
    const auto it = object.find(name);
    if (it == object.end() || it->is_null())
        return {};
    if (it->is_string())
        return QString::fromStdString(it->get<std::string>());
    return QString::fromStdString(it->dump());
}

qint64 jsonInt(const Json &object, const char *name)
{
    bool ok = false;
    // Goes through jsonStr, so 42 and "42" both give 42, while "abc", 4.5 or a missing member give
    // 0.
    const qint64 v = jsonStr(object, name).toLongLong(&ok);
    return ok ? v : 0;
}

// Carriage returns and line feeds as blanks, cut to 200 characters with "...".
QString snippet(const QString &body)
{
    QString s;
    s.reserve(qMin<qsizetype>(body.size(), 400));
    // A service's control bytes never reach a terminal or the stored error.
    for (const QChar c : body.left(1000)) {
        // Only the first 1000 characters are read. Other control characters become hex escapes,
        // e.g. a tab becomes \x09, so the 200-character cut below counts escaped text.
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n'))
            s += QLatin1Char(' ');
        else if (c.unicode() < 0x20 || c.unicode() == 0x7f || (c.unicode() >= 0x80 && c.unicode() < 0xa0))
            s += QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QLatin1Char('0'));
        else
            s += c;
    }
    // Example: 250 plain characters give the first 200 followed by "...", 203 in all.
    if (s.size() > 200)
        s = s.left(200) + QStringLiteral("...");
    return s;
}

// The text a pulled value is bound as.
QVariant boundText(const Json &value)
{
    // A null binds as a null string variant, so the column receives NULL rather than an empty
    // text.
    if (value.is_null())
        return QVariant(QMetaType(QMetaType::QString));
    if (value.is_string())
        return QString::fromStdString(value.get<std::string>());
    // Booleans become "1" or "0". Numbers, arrays and objects become their JSON text, e.g. 3.5
    // binds as "3.5".
    if (value.is_boolean())
        return value.get<bool>() ? QStringLiteral("1") : QStringLiteral("0");
    return QString::fromStdString(value.dump());
}

// Turns a failed prepare or exec into a SyncError whose detail is the driver's error text; a true
// ok does nothing.
void must(QSqlQuery &q, bool ok)
{
    if (!ok)
        throw SyncError(QStringLiteral("تعذّر العمل على قاعدة البيانات المحلية أثناء المزامنة."), q.lastError().text().trimmed());
}




// The table name must match exactly, while the column matches in any case.
bool isLocalOnlyColumn(const QString &table, const QString &column)
{
    // A case's place in the live-number key is settled by each installation
    // from the same rows (see SyncPull): it never travels.
    return table == QLatin1String("affaire")
           && (column.compare(QLatin1String("af_num_shared"), Qt::CaseInsensitive) == 0
               || column.compare(QLatin1String("af_live_num"), Qt::CaseInsensitive) == 0);
}

// Makes one entry per field, in field order, so a shape index equals the query column index it
// came from.
std::vector<ColumnShape> shapeOf(const QSqlRecord &record, const QString &table)
{
    std::vector<ColumnShape> shape;
    for (int i = 0; i < record.count(); ++i) {
        const QSqlField field = record.field(i);
        shape.push_back({field.name().toStdString(), field.metaType().id(), field.isAutoValue(),
                         isLocalOnlyColumn(table, field.name())});
    }
    return shape;
}

// Binary and local-only columns are left out, a null becomes JSON null, and every other value is
// converted by the column's declared type.
void addValue(Json &row, const ColumnShape &c, const QVariant &v)
{
    if (c.type == QMetaType::QByteArray || c.localOnly)
        return; // documents travel in the blob pass
    if (v.isNull()) {
        row[c.name] = nullptr;
        return;
    }
    switch (c.type) {
    case QMetaType::Bool:
        row[c.name] = v.toBool() ? 1 : 0;
        break;
    case QMetaType::Int: case QMetaType::UInt: case QMetaType::LongLong: case QMetaType::ULongLong:
    case QMetaType::Short: case QMetaType::UShort: case QMetaType::Char: case QMetaType::SChar:
    case QMetaType::UChar: case QMetaType::Long: case QMetaType::ULong:
        // Auto-value integers travel as strings, e.g. key 17 as "17". Unsigned types keep their
        // full range.
        if (c.autoValue)
            row[c.name] = v.toString().toStdString();
        else if (c.type == QMetaType::ULongLong || c.type == QMetaType::ULong)
            row[c.name] = v.toULongLong();
        else
            row[c.name] = v.toLongLong();
        break;
    case QMetaType::Double: case QMetaType::Float:
        row[c.name] = v.toDouble();
        break;
    case QMetaType::QDate:
        // A date becomes midnight of that day in kTimeFormat.
        row[c.name] = v.toDate().startOfDay().toString(kTimeFormat).toStdString();
        break;
    case QMetaType::QTime:
        // A time is placed on a fixed day so it shares kTimeFormat, e.g. 14:30 ends in "
        // 14:30:00".
        row[c.name] = QDateTime(QDate(1899, 12, 30), v.toTime()).toString(kTimeFormat).toStdString();
        break;
    case QMetaType::QDateTime:
        row[c.name] = v.toDateTime().toString(kTimeFormat).toStdString();
        break;
    default:
        row[c.name] = v.toString().toStdString();
    }
}

QByteArray sha1(const char *data, size_t size)
{
    return QCryptographicHash::hash(QByteArrayView(data, qsizetype(size)), QCryptographicHash::Sha1);
}



// Finds, case-insensitively, the positions of the key column from keyOf, updated_at and the
// document column; each stays -1 when absent. The checks are exclusive in that order, so a key
// column is never also taken as stamp or document.
TableShape tableShape(const QString &table, const QSqlRecord &record)
{
    TableShape s;
    s.columns = shapeOf(record, table);
    const std::string name = table.toStdString();
    const std::string_view k = keyOf(name);
    const QString key = QString::fromLatin1(k.data(), qsizetype(k.size()));
    for (int i = 0; i < record.count(); ++i) {
        const QString column = record.fieldName(i);
        if (column.compare(key, Qt::CaseInsensitive) == 0)
            s.key = i;
        else if (column.compare(QLatin1String("updated_at"), Qt::CaseInsensitive) == 0)
            s.stamp = i;
        else if (isBlobColumn(name, column.toStdString()))
            s.document = i;
    }
    return s;
}

// Because every column passes through addValue, the wire text omits document and local-only
// columns, and the document gets its own digest. updatedAt is set only when the stamp came out as
// a JSON string, so a NULL stamp leaves it empty. docDigest stays null without a document column
// or value.
LocalRow readRow(const TableShape &s, const QSqlQuery &q)
{
    Json row = Json::object();
    for (size_t i = 0; i < s.columns.size(); ++i)
        addValue(row, s.columns[i], q.value(int(i)));
    LocalRow r;
    if (s.key >= 0)
        r.key = q.value(s.key).toString();
    if (s.stamp >= 0) {
        const auto it = row.find(s.columns[size_t(s.stamp)].name);
        if (it != row.end() && it->is_string())
            r.updatedAt = it->get<std::string>();
    }
    r.text = TQoSyncClient::toWire(row);
    r.rowDigest = sha1(r.text.data(), r.text.size());
    if (s.document >= 0 && !q.isNull(s.document)) {
        const QByteArray bytes = q.value(s.document).toByteArray();
        r.docDigest = sha1(bytes.constData(), size_t(bytes.size()));
    }
    return r;
}

// Builds the placeholder list for IN and VALUES clauses, e.g. 3 gives "?,?,?" and 0 gives an empty
// text.
QString marks(qsizetype count)
{
    QString m;
    m.reserve(count * 2);
    for (qsizetype i = 0; i < count; ++i)
        m += i ? QStringLiteral(",?") : QStringLiteral("?");
    return m;
}

// The rows of `table` with these keys, by key.
QHash<QString, LocalRow> localRows(const QSqlDatabase &db, const QString &table, const QStringList &keys)
{
    QHash<QString, LocalRow> out;
    // No query runs without keys, since an empty IN () list is not valid SQL.
    if (keys.isEmpty())
        return out;
    const std::string_view k = keyOf(table.toStdString());
    QSqlQuery q(db);
    q.setForwardOnly(true);
    must(q, q.prepare(QStringLiteral("SELECT * FROM ") + quoted(table) + QStringLiteral(" WHERE ")
                      + quoted(QString::fromLatin1(k.data(), qsizetype(k.size()))) + QStringLiteral(" IN (")
                      + marks(keys.size()) + QLatin1Char(')')));
    for (const QString &key : keys)
        q.addBindValue(key);
    must(q, q.exec());
    // The shape comes from the executed SELECT *, so it follows the table's actual columns.
    const TableShape shape = tableShape(table, q.record());
    while (q.next()) {
        LocalRow row = readRow(shape, q);
        out.insert(row.key, std::move(row));
    }
    return out;
}


// The table name binds first, matching the first placeholder, and then the keys in order. Keys
// never stored are absent from the result.
Remembered rememberedVersions(const QSqlDatabase &db, const QString &table, const QStringList &keys)
{
    Remembered out;
    if (keys.isEmpty())
        return out;
    QSqlQuery q(db);
    q.setForwardOnly(true);
    must(q, q.prepare(QStringLiteral("SELECT row_key, row_digest, doc_digest FROM sync_versions WHERE table_name = ? AND row_key IN (")
                      + marks(keys.size()) + QLatin1Char(')')));
    q.addBindValue(table);
    for (const QString &key : keys)
        q.addBindValue(key);
    must(q, q.exec());
    while (q.next())
        out.insert(q.value(0).toString(), {q.value(1).toByteArray(), q.value(2).toByteArray()});
    return out;
}

// True only when the key was stored and both digests match. A row never stored, or one whose text
// or document changed, counts as different.
bool sameAsRemembered(const Remembered &remembered, const LocalRow &row)
{
    const auto it = remembered.find(row.key);
    return it != remembered.end() && it->first == row.rowDigest && it->second == row.docDigest;
}

// Reads the database server's clock rather than this computer's, in kTimeFormat; the result is
// empty when NOW() returns no row.
QString localNow(const QSqlDatabase &db)
{
    QSqlQuery q(db);
    must(q, q.exec(QStringLiteral("SELECT NOW()")));
    return q.next() ? q.value(0).toDateTime().toString(kTimeFormat) : QString();
}


} // namespace maktab::sync::detail
