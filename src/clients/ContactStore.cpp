/*
 * Reads and writes the contact book. Persons are rows of table `client`, filtered by the kind that
 * matches the tab. Courts are rows of table `court`. `list` builds one query per tab, and both
 * column lists line up in the same seven positions so every tab fills `ContactRow` alike. The
 * loaders throw `DbError` for a missing or deleted row. Each add draws its key with `newKey`
 * before inserting. Writes hold a `ChangeNotice`. `deleteClient` refuses a client who still owes
 * fees.
 */
#include "clients/ContactStore.h"

#include "core/BoundQuery.h"
#include "core/DataChanges.h"
#include "core/SearchText.h"
#include "core/DbError.h"
#include "core/Sql.h"

#include <QSqlQuery>

namespace maktab {

namespace {

// The empty '' AS Cl_date keeps the court columns aligned with the person columns, position for
// position.
const QString kCourtColumns =
    QStringLiteral("SELECT Co_id, Co_Nom, Co_Tell, Co_fax, '' AS Cl_date, Co_Email, Co_wilaya FROM court ");
const QString kPersonColumns =
    QStringLiteral("SELECT Cl_Id, Cl_Nom, Cl_tell, Cl_tell2, Cl_date, Cl_Email, Cl_lieu FROM client ");


// Columns declared NOT NULL take an empty text where the record has none.
QString text(const QString &s) { return s.isNull() ? QStringLiteral("") : s; }

} // namespace

QList<ContactRow> ContactStore::list(int tab, const QString &search) const
{
    // A tab outside 0 to kTabCount-1 gives an empty list. For a person tab, the tab number itself
    // is bound as CL_type: tab 2 lists clients with CL_type = 2.
    if (tab < 0 || tab >= kTabCount)
        return {};
    const bool courts = tab == kCourtsTab;
    const bool searching = !search.isEmpty();
    QString statement = courts ? kCourtColumns : kPersonColumns;
    QVariantList values;
    statement += courts ? QStringLiteral("WHERE deleted = 0 ") : QStringLiteral("WHERE deleted = 0 AND CL_type = ? ");
    if (!courts)
        values << tab;
    if (searching) {
        // IFNULL keeps one NULL field from turning the whole CONCAT into NULL. The fields are
        // joined with no separator, so a term can match across two adjacent fields.
        const QString searched = courts ? QStringLiteral("CONCAT(Co_Nom, IFNULL(Co_Tell, ''), IFNULL(Co_fax, ''), "
                                                         "IFNULL(Co_wilaya, ''), IFNULL(Co_Email, ''))")
                                        : QStringLiteral("CONCAT(Cl_Nom, IFNULL(Cl_Prenom, ''), IFNULL(Cl_tell, ''), "
                                                         "IFNULL(Cl_tell2, ''), IFNULL(Cl_lieu, ''), IFNULL(Cl_Email, ''))");
        const BoundQuery found = maktab::search::likeCondition(searched, search);
        statement += QStringLiteral("AND ") + found.statement + QLatin1Char(' ');
        values << found.values;
    }
    // The key breaks ties between rows created at the same moment, so the order is stable.
    statement += QStringLiteral("ORDER BY created_at, ") + (courts ? QStringLiteral("Co_id") : QStringLiteral("Cl_Id"));
    // Only a search is capped at kSearchLimit rows; a plain tab lists all its rows.
    if (searching)
        statement += QStringLiteral(" LIMIT %1").arg(kSearchLimit);

    QSqlQuery q = sql::exec(m_db, statement, values);
    QList<ContactRow> rows;
    while (q.next()) {
        rows.append({q.value(0).toLongLong(), q.value(1).toString(), q.value(2).toString(), q.value(3).toString(),
                     q.value(4).toString(), q.value(5).toString(), q.value(6).toString()});
    }
    return rows;
}

ContactRecord ContactStore::person(qint64 id) const
{
    QSqlQuery q = sql::exec(m_db,
                            QStringLiteral("SELECT Cl_Id, Cl_Nom, Cl_Prenom, Cl_tell, Cl_tell2, Cl_Email, Cl_lieu, "
                                           "Cl_date, CL_type FROM client WHERE Cl_Id = ? AND deleted = 0"),
                            {id});
    if (!q.next())
        throw DbError(QStringLiteral("جهة الاتصال غير موجودة"));
    ContactRecord r;
    r.id = q.value(0).toLongLong();
    r.name = q.value(1).toString();
    r.additional = q.value(2).toString();
    r.tell = q.value(3).toString();
    r.tell2 = q.value(4).toString();
    r.email = q.value(5).toString();
    r.address = q.value(6).toString();
    // The birth date is passed through as stored text, not parsed.
    r.birthDate = q.value(7).toString();
    r.type = q.value(8).toInt();
    return r;
}

qint64 ContactStore::newKey(const QString &seed) const
{
    // Drawn with the database's own key function so the window can select the new row.
    const qint64 key =
        sql::scalar(m_db, QStringLiteral("SELECT NewRowKey(CONCAT_WS('|', ?, SYSDATE(6)))"), {seed}).toLongLong();
    // A non-positive key throws, so no row is inserted with it.
    if (key <= 0)
        throw DbError(QStringLiteral("no key for the new row"));
    return key;
}

qint64 ContactStore::addPerson(const ContactRecord &r) const
{
    const ChangeNotice notice;
    const qint64 key = newKey(r.name);
    sql::exec(m_db,
              QStringLiteral("INSERT INTO client (Cl_Id, Cl_Nom, Cl_Prenom, Cl_tell, Cl_tell2, Cl_Email, Cl_date, "
                             "Cl_lieu, CL_type) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"),
              {key, text(r.name), text(r.additional), r.tell, r.tell2, r.email, sql::textOrNull(r.birthDate), r.address, r.type});
    return key;
}

void ContactStore::updatePerson(const ContactRecord &r) const
{
    const ChangeNotice notice;
    sql::exec(m_db,
              QStringLiteral("UPDATE client SET Cl_Nom = ?, Cl_Prenom = ?, Cl_tell = ?, Cl_tell2 = ?, Cl_Email = ?, "
                             "Cl_date = ?, Cl_lieu = ?, CL_type = ? WHERE Cl_Id = ?"),
              {text(r.name), text(r.additional), r.tell, r.tell2, r.email, sql::textOrNull(r.birthDate), r.address, r.type, r.id});
}

ContactCourt ContactStore::court(qint64 id) const
{
    QSqlQuery q = sql::exec(m_db,
                            QStringLiteral("SELECT Co_id, Co_Nom, co_class, Co_wilaya, Co_Tell, Co_fax, Co_Email "
                                           "FROM court WHERE Co_id = ? AND deleted = 0"),
                            {id});
    if (!q.next())
        throw DbError(QStringLiteral("الجهة القضائية غير موجودة"));
    return {q.value(0).toLongLong(), q.value(1).toString(), q.value(2).toInt(), q.value(3).toString(),
            q.value(4).toString(), q.value(5).toString(), q.value(6).toString()};
}

qint64 ContactStore::addCourt(const ContactCourt &r) const
{
    const ChangeNotice notice;
    const qint64 key = newKey(r.name);
    sql::exec(m_db,
              QStringLiteral("INSERT INTO court (Co_id, Co_Nom, co_class, Co_wilaya, Co_Tell, Co_fax, Co_Email) "
                             "VALUES (?, ?, ?, ?, ?, ?, ?)"),
              {key, text(r.name), r.courtClass, text(r.address), text(r.tell), text(r.fax), text(r.email)});
    return key;
}

void ContactStore::updateCourt(const ContactCourt &r) const
{
    const ChangeNotice notice;
    sql::exec(m_db,
              QStringLiteral("UPDATE court SET Co_Nom = ?, co_class = ?, Co_wilaya = ?, Co_Tell = ?, Co_fax = ?, "
                             "Co_Email = ? WHERE Co_id = ?"),
              {text(r.name), r.courtClass, text(r.address), text(r.tell), text(r.fax), text(r.email), r.id});
}

ContactStore::DeleteOutcome ContactStore::deleteClient(qint64 id) const
{
    const ChangeNotice notice;
    // No row in vclients gives an invalid QVariant, hence NotFound.
    const QVariant credit = sql::scalar(m_db, QStringLiteral("SELECT Credit FROM vclients WHERE Cl_Id = ?"), {id});
    if (!credit.isValid())
        return DeleteOutcome::NotFound;
    // Any positive credit blocks the deletion; zero or a negative credit lets it go on.
    if (credit.toDouble() > 0)
        return DeleteOutcome::OwesFees;
    // Like `softDelete` in the client store, this only sets the deleted flag.
    sql::exec(m_db, QStringLiteral("UPDATE client SET deleted = 1 WHERE Cl_Id = ?"), {id});
    return DeleteOutcome::Deleted;
}

} // namespace maktab
