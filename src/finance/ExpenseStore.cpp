/*
 * Reads and writes office expenses in the charge table through bound statements. conditions turns
 * a filter into extra WHERE clauses with their values, and listQuery, total and totalsByKind each
 * wrap those same clauses in their own SELECT, so the list, its sum and its per-kind sums select
 * the same rows. recordOf maps the shared column list to a record, and insert and update check the
 * amount before touching the database. amountText and totalText format amounts with English digit
 * grouping.
 */
#include "finance/ExpenseStore.h"

#include "core/DbError.h"
#include "core/Sql.h"

#include <QLocale>
#include <QSqlQuery>
#include <cmath>

namespace maktab {

const QString ExpenseStore::kEveryKind = QStringLiteral("< بدون تحديد >");

namespace {

const QString kColumns = QStringLiteral("Fac_id, Fac_Personne_nom, Fac_desc, Fac_Date, Fac_HT, Fac_TYPE");

// The conditions every statement of the list shares, appended to "WHERE Fac_id > 0".
BoundQuery conditions(const ExpenseFilter &f)
{
    BoundQuery q;
    // Clauses are appended and values pushed in the same order so each ? meets its value; a month
    // outside 1..12, including 0, adds no clause.
    if (f.year) {
        q.statement += QStringLiteral(" AND YEAR(Fac_Date) = ?");
        q.values << *f.year;
    }
    if (f.month >= 1 && f.month <= 12) {
        q.statement += QStringLiteral(" AND MONTH(Fac_Date) = ?");
        q.values << f.month;
    }
    if (!f.search.isEmpty()) {
        // The ESCAPE clause makes '!' the escape character of the pattern likeContains builds from
        // the search text.
        q.statement += QStringLiteral(" AND CONCAT(Fac_num, Fac_Personne_nom) LIKE ? ESCAPE '!'");
        q.values << likeContains(f.search);
    }
    if (!f.kind.isEmpty()) {
        q.statement += QStringLiteral(" AND Fac_TYPE = ?");
        q.values << f.kind;
    }
    return q;
}

ExpenseRecord recordOf(const QSqlQuery &q)
{
    ExpenseRecord r;
    r.id = q.value(0).toLongLong();
    r.party = q.value(1).toString();
    r.description = q.value(2).toString();
    r.date = q.value(3).toDate();
    r.amount = q.value(4).toDouble();
    // A NULL kind reads as "0", the value a record without a kind carries.
    r.kind = q.value(5).isNull() ? QStringLiteral("0") : q.value(5).toString();
    return r;
}

void checkAmount(double amount)
{
    // NaN, infinities and negative amounts throw before any statement runs.
    if (!std::isfinite(amount) || amount < 0)
        throw DbError(QStringLiteral("invalid expense amount"));
}

} // namespace

QStringList ExpenseStore::kinds() const
{
    QStringList list{kEveryKind, QStringLiteral("الطاقة و الكهرباء"), QStringLiteral("مصاريف المكتب"),
                     QStringLiteral("أجور العمال")};
    QSqlQuery q = sql::exec(m_db, QStringLiteral("SELECT DISTINCT Fac_TYPE FROM charge WHERE Fac_TYPE <> '0'"));
    while (q.next())
        list << q.value(0).toString();
    return list;
}

BoundQuery ExpenseStore::listQuery(const ExpenseFilter &filter)
{
    BoundQuery c = conditions(filter);
    c.statement = QStringLiteral("SELECT ") + kColumns + QStringLiteral(" FROM charge WHERE Fac_id > 0") + c.statement
                  // Keys are hashes, not a sequence: newest by date, then by creation.
                  + QStringLiteral(" ORDER BY Fac_Date DESC, created_at DESC, Fac_id DESC");
    return c;
}

double ExpenseStore::total(const ExpenseFilter &filter) const
{
    BoundQuery c = conditions(filter);
    // COALESCE keeps an empty selection at 0 rather than NULL.
    c.statement = QStringLiteral("SELECT COALESCE(SUM(Fac_HT), 0) FROM charge WHERE Fac_id > 0") + c.statement;
    QSqlQuery q = c.run(m_db);
    return q.next() ? q.value(0).toDouble() : 0.0;
}

QList<KindTotal> ExpenseStore::totalsByKind(const ExpenseFilter &filter) const
{
    BoundQuery c = conditions(filter);
    // IFNULL folds NULL kinds into the "0" group; equal sums are ordered by kind text.
    c.statement = QStringLiteral("SELECT IFNULL(Fac_TYPE, '0') AS k, COALESCE(SUM(Fac_HT), 0) AS s FROM charge "
                                 "WHERE Fac_id > 0")
                  + c.statement + QStringLiteral(" GROUP BY k ORDER BY s DESC, k");
    QSqlQuery q = c.run(m_db);
    QList<KindTotal> list;
    while (q.next())
        list.append({q.value(0).toString(), q.value(1).toDouble()});
    return list;
}

QList<ExpenseRecord> ExpenseStore::list(const ExpenseFilter &filter) const
{
    QSqlQuery q = listQuery(filter).run(m_db);
    QList<ExpenseRecord> rows;
    while (q.next())
        rows.append(recordOf(q));
    return rows;
}

std::optional<ExpenseRecord> ExpenseStore::load(qint64 id) const
{
    QSqlQuery q = sql::exec(m_db, QStringLiteral("SELECT ") + kColumns + QStringLiteral(" FROM charge WHERE Fac_id = ?"),
                            {id});
    if (!q.next())
        return std::nullopt;
    return recordOf(q);
}

qint64 ExpenseStore::insert(const ExpenseRecord &r) const
{
    checkAmount(r.amount);
    // The key is drawn with the database's own key function first, so the
    // caller gets this very row back.
    const qint64 key =
        sql::scalar(m_db, QStringLiteral("SELECT NewRowKey(CONCAT_WS('|', ?, SYSDATE(6)))"), {r.party}).toLongLong();
    if (key <= 0)
        throw DbError(QStringLiteral("no key for the new expense"));
    // Fac_num is '0' and the trailing columns take fixed values; description and party go through
    // textOrNull, and an empty kind is stored as "0".
    sql::exec(m_db,
              QStringLiteral("INSERT INTO charge (Fac_id, Fac_num, Fac_desc, Fac_Date, Fac_Personne_nom, Fac_TYPE, "
                             "Fac_HT, Fac_TVA, Fac_Achat, Fac_location, Fac_Command, fac_id_projet, Fac_paie) "
                             "VALUES (?, '0', ?, ?, ?, ?, ?, 1, 1, 0, 0, 0, 0)"),
              {key, sql::textOrNull(r.description), r.date, sql::textOrNull(r.party),
               r.kind.isEmpty() ? QStringLiteral("0") : r.kind, r.amount});
    return key;
}

void ExpenseStore::update(const ExpenseRecord &r) const
{
    checkAmount(r.amount);
    // Rewrites every editable column of the row whose key is r.id, with the same kind rule as
    // insert.
    sql::exec(m_db,
              QStringLiteral("UPDATE charge SET Fac_desc = ?, Fac_Date = ?, Fac_Personne_nom = ?, Fac_TYPE = ?, "
                             "Fac_HT = ? WHERE Fac_id = ?"),
              {sql::textOrNull(r.description), r.date, sql::textOrNull(r.party),
               r.kind.isEmpty() ? QStringLiteral("0") : r.kind, r.amount, r.id});
}

void ExpenseStore::remove(qint64 id) const
{
    sql::exec(m_db, QStringLiteral("DELETE FROM charge WHERE Fac_id = ?"), {id});
}

QString ExpenseStore::amountText(double amount)
{
    // "###,###,##0.00": a lone ".00" reads "00." in a right-to-left line.
    const qint64 cents = std::llround(std::fabs(amount) * 100.0);
    const qint64 whole = cents / 100;
    // The English locale groups thousands with commas whatever the system locale is.
    const QString integer = QLocale(QLocale::English).toString(whole);
    // The cents are padded to two digits, so 5 cents prints ".05".
    return (amount < 0 && cents > 0 ? QStringLiteral("-") : QString()) + integer + QLatin1Char('.')
           + QStringLiteral("%1").arg(cents % 100, 2, 10, QLatin1Char('0'));
}

QString ExpenseStore::totalText(double amount)
{
    return QStringLiteral("المجموع : ") + amountText(amount);
}

} // namespace maktab
