/*
 * Reads and writes the deadlines table. Every read goes through kSelect and readRow, so the column
 * order is defined once, and reads skip rows whose deleted_at is set. save inserts when the id is
 * 0, taking the key from NewRowKey and a uuid, and otherwise updates every editable column.
 * openCases reads affaire joined to client for the new-deadline dialog.
 */
#include "agenda/DeadlineStore.h"

#include "core/Sql.h"

#include <QSqlQuery>
#include <QUuid>

namespace maktab {

namespace {
// readRow reads by index in exactly this column order, so a column added here must be added there
// too; the trailing space lets a WHERE clause follow directly.
const QString kSelect = QStringLiteral("SELECT id, affaire, uuid, case_title, case_number, type_key, type_label, "
                                       "base_date, duration_days, deadline_date, note, done FROM deadlines ");

// A null affaire or duration converts to 0, and a null date converts to an invalid QDate.
DeadlineRecord readRow(const QSqlQuery &q)
{
    DeadlineRecord r;
    r.id = q.value(0).toULongLong();
    r.affaire = q.value(1).toLongLong();
    r.uuid = q.value(2).toString();
    r.caseTitle = q.value(3).toString();
    r.caseNumber = q.value(4).toString();
    r.typeKey = q.value(5).toString();
    r.typeLabel = q.value(6).toString();
    r.baseDate = q.value(7).toDate();
    r.durationDays = q.value(8).toInt();
    r.deadlineDate = q.value(9).toDate();
    r.note = q.value(10).toString();
    r.done = q.value(11).toInt() != 0;
    return r;
}

// An invalid date is bound as a typed null QDate, so the column is stored as NULL.
QVariant dateOrNull(const QDate &d) { return d.isValid() ? QVariant(d) : QVariant(QMetaType(QMetaType::QDate)); }
} // namespace

QStringList DeadlineStore::kinds()
{
    return {QStringLiteral("التعرّض"),        QStringLiteral("استئناف مدني"),        QStringLiteral("استئناف جنحي"),
            QStringLiteral("الطعن بالنقض"), QStringLiteral("تعرّض الغير الخارج"), QStringLiteral("أجل مخصّص")};
}

QList<DeadlineRecord> DeadlineStore::list(bool done) const
{
    // done is bound as 1 or 0; rows sort by deadline date, then by case title.
    QSqlQuery q = sql::exec(m_db, kSelect + QStringLiteral("WHERE deleted_at IS NULL AND done = ? "
                                                           "ORDER BY deadline_date, case_title"),
                            {done ? 1 : 0});
    QList<DeadlineRecord> out;
    while (q.next())
        out.append(readRow(q));
    return out;
}

std::optional<DeadlineRecord> DeadlineStore::find(quint64 id) const
{
    // A soft-deleted id behaves as not found and yields nullopt.
    QSqlQuery q = sql::exec(m_db, kSelect + QStringLiteral("WHERE id = ? AND deleted_at IS NULL"), {id});
    if (!q.next())
        return std::nullopt;
    return readRow(q);
}

QList<DeadlineCase> DeadlineStore::openCases() const
{
    // Only cases with af_Arch below 3 that are not deleted, newest af_id first; the inner join
    // drops any case whose client row is missing.
    QSqlQuery q = sql::exec(m_db, QStringLiteral("SELECT af_id, af_NumCourt, Cl_Nom, af_Contre, af_objectife "
                                                 "FROM affaire JOIN client ON (af_Client = Cl_Id) "
                                                 "WHERE af_Arch < 3 AND affaire.deleted = 0 ORDER BY af_id DESC"));
    QList<DeadlineCase> out;
    while (q.next())
        out.append({q.value(0).toLongLong(), q.value(1).toString(), q.value(2).toString(), q.value(3).toString(),
                    q.value(4).toString()});
    return out;
}

quint64 DeadlineStore::save(const DeadlineRecord &r)
{
    // Shared by insert and update in the same order as their column lists after id and uuid; an
    // empty case number goes through sql::textOrNull.
    const QVariantList values = {r.affaire,
                                 r.caseTitle,
                                 sql::textOrNull(r.caseNumber),
                                 r.typeKey,
                                 r.typeLabel,
                                 dateOrNull(r.baseDate),
                                 r.durationDays,
                                 dateOrNull(r.deadlineDate),
                                 r.note,
                                 r.done ? 1 : 0};
    if (r.id == 0) {
        // The key comes from the trigger's own function, so the new row can be selected afterwards.
        const quint64 id = sql::scalar(m_db, QStringLiteral("SELECT NewRowKey(CONCAT_WS('|', ?, SYSDATE(6)))"),
                                       {r.caseTitle})
                               .toULongLong();
        // A uuid the caller already has is kept; otherwise a new one is made in the form without
        // braces.
        const QString uuid = r.uuid.isEmpty() ? QUuid::createUuid().toString(QUuid::WithoutBraces) : r.uuid;
        // id and uuid are placed ahead of the shared values to match the column list.
        sql::exec(m_db,
                  QStringLiteral("INSERT INTO deadlines (id, uuid, affaire, case_title, case_number, type_key, "
                                 "type_label, base_date, duration_days, deadline_date, note, done) "
                                 "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                  QVariantList{id, uuid} + values);
        return id;
    }
    // The shared values come first and the id goes last for the WHERE clause; uuid and id
    // themselves are never changed by an update.
    sql::exec(m_db,
              QStringLiteral("UPDATE deadlines SET affaire = ?, case_title = ?, case_number = ?, type_key = ?, "
                             "type_label = ?, base_date = ?, duration_days = ?, deadline_date = ?, note = ?, done = ? "
                             "WHERE id = ?"),
              values + QVariantList{r.id});
    return r.id;
}

void DeadlineStore::remove(quint64 id)
{
    // The row stays in the table, and list and find skip it from then on.
    sql::exec(m_db, QStringLiteral("UPDATE deadlines SET deleted_at = NOW() WHERE id = ?"), {id});
}

} // namespace maktab
