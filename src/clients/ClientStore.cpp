/*
 * Builds the SQL for the client list and the client picker, and reads and writes single rows of
 * table `client`. The two list builders return a `BoundQuery` with the statement and its values,
 * for the caller to run. `load`, `insert`, `update`, `credit` and `softDelete` run directly on
 * `m_db` through the sql helpers. Each writing method holds a `ChangeNotice` while it runs.
 * Optional text fields are stored as NULL when their QString is null.
 */
#include "clients/ClientStore.h"

#include "core/DataChanges.h"
#include "core/SearchText.h"
#include "core/Sql.h"

#include <QSqlRecord>

namespace maktab {

namespace {
// An invalid date is bound as a typed NULL; a valid one as yyyy-MM-dd text.
QVariant birthText(const QDate &d)
{
    return d.isValid() ? QVariant(d.toString(QStringLiteral("yyyy-MM-dd"))) : QVariant(QMetaType::fromType<QString>());
}
// Only a null QString becomes NULL; an empty but non-null string is stored as empty text.
QVariant orNull(const QString &s)
{
    return s.isNull() ? QVariant(QMetaType::fromType<QString>()) : QVariant(s);
}
} // namespace

BoundQuery ClientStore::listQuery(const QString &search, bool debtorsOnly)
{
    BoundQuery q;
    q.statement = QStringLiteral(
        "SELECT Cl_Nom, Cl_date, Cl_tell, Nbr_Affaire, Total_Affaire, Versement, Credit, Cl_lieu, Cl_Id "
        "FROM vclients WHERE CL_type = 0");
    // A search adds the condition built by `likeCondition` with AND, and appends its values.
    if (!search.isEmpty()) {
        const BoundQuery found =
            maktab::search::likeCondition(QStringLiteral("CONCAT_WS(CHAR(10), Cl_Nom, Cl_Prenom, Cl_tell, Cl_tell2)"), search);
        q.statement += QStringLiteral(" AND ") + found.statement;
        q.values << found.values;
    }
    if (debtorsOnly)
        q.statement += QStringLiteral(" AND Credit > 0");
    // Rows come in creation order, whatever their keys.
    q.statement += QStringLiteral(" ORDER BY created_at");
    return q;
}

BoundQuery ClientStore::pickerQuery(const QString &search)
{
    BoundQuery q;
    q.statement = QStringLiteral(
        "SELECT Cl_Id, Cl_Nom, GetAdd_Client(Cl_Id) AS Cl_Prenom FROM client "
        "WHERE CL_type = 0 AND deleted = 0");
    // Without a search, the 50 highest keys are listed; with one, at most 50 matches are listed in
    // no set order.
    if (search.isEmpty()) {
        q.statement += QStringLiteral(" ORDER BY Cl_Id DESC LIMIT 50");
    } else {
        const BoundQuery found =
            maktab::search::likeCondition(QStringLiteral("CONCAT_WS(CHAR(10), Cl_Nom, Cl_Prenom)"), search);
        q.statement += QStringLiteral(" AND ") + found.statement + QStringLiteral(" LIMIT 50");
        q.values << found.values;
    }
    return q;
}

std::optional<ClientRecord> ClientStore::load(qint64 id) const
{
    QSqlQuery q = sql::exec(m_db,
                            QStringLiteral("SELECT Cl_Id, Cl_Nom, Cl_Prenom, Cl_date, Cl_tell, Cl_tell2, Cl_Email, "
                                           "Cl_lieu, CL_type FROM client WHERE Cl_Id = ? AND deleted = 0"),
                            {id});
    // Returns nullopt both for a missing id and for a soft-deleted row.
    if (!q.next())
        return std::nullopt;
    ClientRecord r;
    r.id = q.value(0).toLongLong();
    r.nom = q.value(1).toString();
    r.prenom = q.value(2).toString();
    // The birth date is parsed as yyyy-MM-dd text; any other content gives an invalid date,
    // meaning unknown.
    r.birthDate = QDate::fromString(q.value(3).toString(), QStringLiteral("yyyy-MM-dd"));
    r.tell = q.value(4).toString();
    r.tell2 = q.value(5).toString();
    r.email = q.value(6).toString();
    r.lieu = q.value(7).toString();
    r.type = q.value(8).toInt();
    return r;
}

qint64 ClientStore::insert(const ClientRecord &rec)
{
    const ChangeNotice notice;
    // The key comes from the database's own key helper (the same inputs as the
    // insert trigger); a row inserted with a key keeps it, so the new client is
    // known by its key, whatever other workstations insert meanwhile.
    const qint64 key = sql::scalar(m_db, QStringLiteral("SELECT NewRowKey(CONCAT_WS('|', ?, SYSDATE(6)))"),
                                   {rec.nom})
                           .toLongLong();
    // A null `prenom` is stored as empty text rather than NULL, unlike the other optional fields.
    sql::exec(m_db,
              QStringLiteral("INSERT INTO client (Cl_Id, Cl_Nom, Cl_Prenom, Cl_tell, Cl_tell2, Cl_Email, Cl_date, "
                             "Cl_lieu, CL_type) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"),
              {key, rec.nom, rec.prenom.isNull() ? QString(QLatin1String("")) : rec.prenom, orNull(rec.tell),
               orNull(rec.tell2), orNull(rec.email), birthText(rec.birthDate), orNull(rec.lieu), rec.type});
    return key;
}

void ClientStore::update(const ClientRecord &rec)
{
    const ChangeNotice notice;
    sql::exec(m_db,
              QStringLiteral("UPDATE client SET Cl_Nom = ?, Cl_Prenom = ?, Cl_tell = ?, Cl_tell2 = ?, Cl_Email = ?, "
                             "Cl_date = ?, Cl_lieu = ?, CL_type = ? WHERE Cl_Id = ?"),
              {rec.nom, rec.prenom.isNull() ? QString(QLatin1String("")) : rec.prenom, orNull(rec.tell),
               orNull(rec.tell2), orNull(rec.email), birthText(rec.birthDate), orNull(rec.lieu), rec.type, rec.id});
}

double ClientStore::credit(qint64 id) const
{
    // The amount comes from the database function GetCredit.
    return sql::scalar(m_db, QStringLiteral("SELECT GetCredit(?)"), {id}).toDouble();
}

void ClientStore::softDelete(qint64 id)
{
    const ChangeNotice notice;
    // The row is only flagged as deleted; `load` and the picker skip flagged rows.
    sql::exec(m_db, QStringLiteral("UPDATE client SET deleted = 1 WHERE Cl_Id = ?"), {id});
}

} // namespace maktab
