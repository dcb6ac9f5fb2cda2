/*
 * Runs the SQL for the formular table: listing templates, reading one row or its file, and
 * inserting, updating and soft-deleting rows. readRow turns the column order shared by the SELECTs
 * into a TemplateRow. Each write holds a ChangeNotice while it runs. A missing row for bytes(),
 * replaceBytes() or rename() is reported by throwing DbError.
 */
#include "documents/TemplateStore.h"

#include "core/DataChanges.h"
#include "core/Sql.h"
#include "documents/DocumentStore.h"

namespace maktab {

namespace {

// The indexes follow the SELECT lists in list() and row(); both lists must keep this same column
// order.
TemplateRow readRow(const QSqlQuery &q)
{
    TemplateRow r;
    r.id = q.value(0).toLongLong();
    r.name = q.value(1).toString();
    r.path = q.value(2).toString();
    r.type = q.value(3).toInt();
    r.ext = q.value(4).toString();
    r.createdAt = q.value(5).toDateTime();
    return r;
}

void notFound(qint64 id)
{
    throw DbError(QStringLiteral("template %1 not found").arg(id));
}

} // namespace

QList<TemplateRow> TemplateStore::list(int type) const
{
    // fo_id breaks ties between templates with equal created_at, so the order is stable from one
    // call to the next.
    QSqlQuery q = sql::exec(m_db,
                            QStringLiteral("SELECT fo_id, fo_nom, fo_path, fo_type, Ext, created_at FROM formular "
                                           "WHERE deleted = 0 AND fo_type = ? ORDER BY created_at, fo_id"),
                            {type});
    QList<TemplateRow> out;
    while (q.next())
        out.append(readRow(q));
    return out;
}

std::optional<TemplateRow> TemplateStore::row(qint64 id) const
{
    QSqlQuery q = sql::exec(
        m_db, QStringLiteral("SELECT fo_id, fo_nom, fo_path, fo_type, Ext, created_at FROM formular WHERE fo_id = ?"),
        {id});
    if (!q.next())
        return std::nullopt;
    return readRow(q);
}

QByteArray TemplateStore::bytes(qint64 id) const
{
    QSqlQuery q = sql::exec(m_db, QStringLiteral("SELECT fo_file FROM formular WHERE fo_id = ?"), {id});
    if (!q.next())
        notFound(id);
    return q.value(0).toByteArray();
}

qint64 TemplateStore::add(const QString &name, const QByteArray &bytes, const QString &ext)
{
    // The size check runs first, so an oversized file is refused before a key is made or a row is
    // written.
    DocumentStore(m_db).checkSize(bytes.size());
    const ChangeNotice notice;
    const qint64 key =
        sql::scalar(m_db, QStringLiteral("SELECT NewRowKey(CONCAT_WS('|', ?, SYSDATE(6)))"), {name}).toLongLong();
    sql::exec(m_db,
              QStringLiteral("INSERT INTO formular (fo_id, fo_nom, fo_path, fo_type, fo_file, Ext) "
                             "VALUES (?, ?, '', 0, ?, ?)"),
              {key, name, bytes, sql::textOrNull(ext)});
    return key;
}

void TemplateStore::replaceBytes(qint64 id, const QByteArray &bytes)
{
    DocumentStore(m_db).checkSize(bytes.size());
    const ChangeNotice notice;
    sql::exec(m_db, QStringLiteral("UPDATE formular SET fo_file = ? WHERE fo_id = ?"), {bytes, id});
    // An UPDATE that matches no row does not fail, so the key is looked up afterwards to report an
    // unknown id.
    if (!row(id))
        notFound(id);
}

void TemplateStore::rename(qint64 id, const QString &name)
{
    const ChangeNotice notice;
    sql::exec(m_db, QStringLiteral("UPDATE formular SET fo_nom = ? WHERE fo_id = ?"), {name, id});
    if (!row(id))
        notFound(id);
}

void TemplateStore::markDeleted(qint64 id)
{
    const ChangeNotice notice;
    // The row stays in the table: row() and bytes() still find it, while list() leaves it out.
    sql::exec(m_db, QStringLiteral("UPDATE formular SET deleted = 1 WHERE fo_id = ?"), {id});
}

} // namespace maktab
