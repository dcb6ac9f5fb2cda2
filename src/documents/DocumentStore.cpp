/*
 * Reads and writes case documents in two tables, report for pleadings and annexe for attachments,
 * chosen by DocKind through one helper so both kinds share each statement. Reads turn every result
 * row into a DocumentRow through readRow, which relies on one fixed column order. Writes of bytes
 * first check the size against the server's packet limit and throw DocumentTooLarge before
 * anything is sent. Each write holds a ChangeNotice while its statement runs. Deleting and sending
 * only set marks, and no row is removed here.
 */
#include "documents/DocumentStore.h"

#include "core/DataChanges.h"
#include "core/Sql.h"

#include <QLocale>

namespace maktab {

namespace {

// Table names come only from here.
QString table(DocKind kind)
{
    // Any kind other than Pleading maps to annexe. The result is spliced into statement text with
    // arg(), so only these two fixed names may ever reach it.
    return kind == DocKind::Pleading ? QStringLiteral("report") : QStringLiteral("annexe");
}

// Gives mebibytes with one decimal in the Arabic locale's number format: 1572864 bytes gives 1.5.
QString megabytes(qint64 bytes)
{
    return QLocale(QLocale::Arabic).toString(double(bytes) / (1024.0 * 1024.0), 'f', 1);
}

// Expects the columns in the order id, kind flag, name, status, extension, creation time and case
// id, as every SELECT here yields them. A kind flag of 1 is a pleading; any other value is an
// attachment.
DocumentRow readRow(const QSqlQuery &q)
{
    DocumentRow r;
    r.id = q.value(0).toLongLong();
    r.kind = q.value(1).toInt() == 1 ? DocKind::Pleading : DocKind::Attachment;
    r.name = q.value(2).toString();
    r.status = q.value(3).toString();
    r.ext = q.value(4).toString();
    // A pleading stored without an extension reads as ".doc", so callers always get a dotted
    // extension for pleadings. Attachments keep an empty one.
    if (r.ext.isEmpty() && r.kind == DocKind::Pleading)
        r.ext = QStringLiteral(".doc");
    r.createdAt = q.value(5).toDateTime();
    r.caseId = q.value(6).toLongLong();
    return r;
}

} // namespace

DocumentTooLarge::DocumentTooLarge(qint64 size, qint64 limit)
    : DbError(QStringLiteral("document of %1 bytes exceeds max_allowed_packet (%2 bytes)").arg(size).arg(limit)),
      m_size(size), m_limit(limit)
{
}

QString DocumentTooLarge::arabic() const
{
    return QStringLiteral("حجم المستند (%1 ميغابايت) أكبر مما يقبله خادم قاعدة البيانات (%2 ميغابايت)، ولم يُحفظ")
        .arg(megabytes(m_size), megabytes(m_limit));
}

// The second column is a literal kind flag, 0 for annexe and 1 for report, so readRow can tell
// rows apart after the UNION. ORDER BY 6, 2, 1 sorts by creation time, then kind (attachments
// first at equal times), then id. The case id is bound twice, once for each branch.
QList<DocumentRow> DocumentStore::forCase(qint64 afId) const
{
    QSqlQuery q = sql::exec(m_db,
                            QStringLiteral("SELECT an_id, 0, an_nom, an_bath, Ext, created_at, an_aff FROM annexe "
                                           "WHERE deleted = 0 AND an_aff = ? "
                                           "UNION ALL SELECT an_id, 1, an_nom, an_bath, Ext, created_at, an_aff "
                                           "FROM report WHERE deleted = 0 AND an_aff = ? ORDER BY 6, 2, 1"),
                            {afId, afId});
    QList<DocumentRow> out;
    while (q.next())
        out.append(readRow(q));
    return out;
}

std::optional<DocumentRow> DocumentStore::row(DocKind kind, qint64 id) const
{
    // int(kind) yields the same 0 or 1 flag that forCase writes literally, so readRow restores the
    // kind.
    QSqlQuery q = sql::exec(m_db,
                            QStringLiteral("SELECT an_id, %1, an_nom, an_bath, Ext, created_at, an_aff FROM %2 "
                                           "WHERE deleted = 0 AND an_id = ?")
                                .arg(int(kind))
                                .arg(table(kind)),
                            {id});
    if (!q.next())
        return std::nullopt;
    return readRow(q);
}

QByteArray DocumentStore::bytes(DocKind kind, qint64 id) const
{
    // Unlike row(), this does not check the deleted mark, so a row marked deleted still yields its
    // bytes.
    QSqlQuery q = sql::exec(m_db, QStringLiteral("SELECT Bfile FROM %1 WHERE an_id = ?").arg(table(kind)), {id});
    if (!q.next())
        throw DbError(QStringLiteral("document %1 not found").arg(id));
    return q.value(0).toByteArray();
}

qint64 DocumentStore::addPleading(qint64 afId, const QString &name, const QByteArray &bytes, const QString &ext)
{
    return add(DocKind::Pleading, afId, name, bytes, ext);
}

qint64 DocumentStore::addAttachment(qint64 afId, const QString &name, const QByteArray &bytes, const QString &ext)
{
    return add(DocKind::Attachment, afId, name, bytes, ext);
}

qint64 DocumentStore::add(DocKind kind, qint64 afId, const QString &name, const QByteArray &bytes, const QString &ext)
{
    // The size check comes before the notice and the key, so a refused document leaves nothing on
    // the server.
    checkSize(bytes.size());
    const ChangeNotice notice;
    // The key is known before the insert, whatever other workstations insert meanwhile.
    const qint64 key = sql::scalar(m_db, QStringLiteral("SELECT NewRowKey(CONCAT_WS('|', ?, ?, SYSDATE(6)))"),
                                   {afId, name})
                           .toLongLong();
    // The row takes the precomputed key explicitly, and that key is what the caller gets back.
    // an_bath starts empty, which is the status of a document not yet sent.
    sql::exec(m_db,
              QStringLiteral("INSERT INTO %1 (an_id, an_nom, an_bath, an_aff, Bfile, Ext) VALUES (?, ?, '', ?, ?, ?)")
                  .arg(table(kind)),
              {key, name, afId, bytes, ext});
    return key;
}

void DocumentStore::replaceBytes(DocKind kind, qint64 id, const QByteArray &bytes)
{
    checkSize(bytes.size());
    const ChangeNotice notice;
    QSqlQuery q = sql::exec(m_db, QStringLiteral("UPDATE %1 SET Bfile = ? WHERE an_id = ?").arg(table(kind)), {bytes, id});
    // Zero affected rows alone does not prove the row is missing, because the server may count
    // only rows whose value changed. row() is therefore asked before throwing, and it skips
    // deleted rows.
    if (q.numRowsAffected() == 0 && !row(kind, id))
        throw DbError(QStringLiteral("document %1 not found").arg(id));
}

void DocumentStore::markDeleted(DocKind kind, qint64 id)
{
    const ChangeNotice notice;
    // Only the mark is set. forCase and row() then skip the row.
    sql::exec(m_db, QStringLiteral("UPDATE %1 SET deleted = 1 WHERE an_id = ?").arg(table(kind)), {id});
}

void DocumentStore::markSent(DocKind kind, qint64 id)
{
    const ChangeNotice notice;
    sql::exec(m_db, QStringLiteral("UPDATE %1 SET an_bath = 'sent' WHERE an_id = ?").arg(table(kind)), {id});
}

void DocumentStore::checkSize(qint64 bytes) const
{
    // The limit is read on every call. A limit of zero or less, as from a NULL result, turns the
    // check off. With a 16777216-byte limit and the 65536-byte reserve, a 16711680-byte document
    // just passes, and one byte more throws.
    const qint64 limit = sql::scalar(m_db, QStringLiteral("SELECT @@max_allowed_packet")).toLongLong();
    // A bound value travels inside the statement's packet, beside the statement itself.
    if (limit > 0 && bytes + kStatementReserve > limit)
        throw DocumentTooLarge(bytes, limit);
}

QString DocumentStore::caseNumber(qint64 afId) const
{
    // CONCAT yields NULL when either part is NULL, and an unknown case yields no row. Both end as
    // an empty string through toString().
    const QVariant v = sql::scalar(m_db, QStringLiteral("SELECT CONCAT(af_Anne, '/', af_Num) FROM affaire WHERE af_Id = ?"),
                                   {afId});
    return v.toString();
}

} // namespace maktab
