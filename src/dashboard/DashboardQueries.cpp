/*
 * Builds the SQL behind the dashboard's counts and case lists, and runs them. Each builder returns
 * a BoundQuery whose values are in the same order as its "?" placeholders. The lists share
 * caseColumns and caseJoins, so every list yields records with the same field names for
 * CaseListModel. Periods come from HearingPeriods::forTab. Paged lists use keyset paging on (date,
 * key) rather than offsets. fetch runs any of them and throws DbError if preparing or executing
 * fails.
 */
#include "dashboard/DashboardQueries.h"

#include "cases/CaseStore.h"
#include "core/DbError.h"
#include "core/Sql.h"
#include "dashboard/HearingPeriods.h"

#include <QSqlError>
#include <QSqlQuery>

namespace maktab {

namespace {
// Same answer as Get_permission(af_id, user) for an existing case, plus the account filter.
const QString kVisible = QStringLiteral(" AND a.af_user > 0 AND (a.af_user = ? OR a.af_secret <> 1) ");
// In MySQL, ascending order puts cases without a hearing date, whose FDATE is NULL, first.
const QString kOrder = QStringLiteral(" order by FDATE asc");
} // namespace

// The aliases here (Fnum, FNature, Clnom, af_Contre2, CONom, FDATE, FCause, Username) are the
// field names CaseListModel looks up. Fnum joins year and number, so 5 and 117 give "5/117", and
// line breaks in af_Contre become commas so the opponents fit on one grid line.
QString DashboardQueries::caseColumns()
{
    // The vaffaire columns the dashboard and its case commands use, with the names
    // joined instead of looked up by a function per row.
    return QStringLiteral(
        "SELECT a.af_Id, a.af_Num, a.af_Anne, a.af_NumCourt, a.af_Class, a.af_TypeClient, a.af_Client,"
        " a.af_objectife, a.af_DateDossier, a.af_Contre, a.af_Observation, a.af_Prix, a.Af_Lieu, a.af_Arch,"
        " a.Af_Nature, a.VERDICT, a.af_user, a.af_NUM_EnQ, a.af_type_2, a.af_secret, a.af_plus1,"
        " CONCAT(a.af_Anne, '/', a.af_Num) AS Fnum, n.Na_Nom AS FNature, c.Cl_Nom AS Clnom, c.Cl_Prenom AS Cl_Prenom,"
        " REPLACE(a.af_Contre, CHAR(13, 10 USING utf8mb4), ',') AS af_Contre2, co.Co_Nom AS CONom,"
        " r.ReDate AS FDATE, r.Re_Cause AS FCause, r.nbr_retard AS nbr_retard, u.Us_Nom AS Username");
}

QString DashboardQueries::caseJoins() { return CaseStore::listJoins(); }

BoundQuery DashboardQueries::countsStatement(const QDate &today, const QString &userId)
{
    // Sum over the union of the five periods, read once through retard2's date index.
    QString text = QStringLiteral("SELECT ");
    QVariantList values;
    // The outer BETWEEN spans all the periods: it starts at today and widens with qMin and qMax.
    // With periods 10–16 and 3–9 around a today of 10, it reads 3 to 16.
    QDate first = today, last = today;
    for (int tab = 0; tab < HearingPeriods::kTabCount; ++tab) {
        const DayRange r = HearingPeriods::forTab(tab, today);
        // In MySQL, SUM over a comparison counts the rows where it is true, and IFNULL turns the
        // NULL sum of an empty set into 0.
        text += QStringLiteral("IFNULL(SUM(r.ReDate BETWEEN ? AND ?), 0)%1")
                    .arg(tab + 1 < HearingPeriods::kTabCount ? QStringLiteral(", ") : QString());
        values << r.from << r.to;
        first = qMin(first, r.from);
        last = qMax(last, r.to);
    }
    text += QStringLiteral(" FROM retard2 r JOIN affaire a ON a.af_Id = r.Re_affaire"
                           " WHERE r.ReDate BETWEEN ? AND ? AND r.nbr_retard > 0"
                           " AND a.deleted = 0 AND a.af_Arch <> 4"
                           " AND a.af_user > 0 AND (a.af_user = ? OR a.af_secret <> 1)");
    // The placeholders take two dates per tab, then the outer range, then the account for the
    // secret-case test, in that order.
    values << first << last << userId;
    return {text, values};
}

std::array<int, 5> DashboardQueries::counts(const QSqlDatabase &db, const QDate &today, const QString &userId)
{
    const BoundQuery st = countsStatement(today, userId);
    QSqlQuery q = sql::exec(db, st.statement, st.values);
    std::array<int, 5> out{};
    // An unread row leaves every count at zero, because out is value-initialised.
    if (q.next())
        for (int i = 0; i < 5; ++i)
            out[i] = q.value(i).toInt();
    return out;
}

BoundQuery DashboardQueries::tabList(int tab, const QDate &today, const QString &userId)
{
    const DayRange r = HearingPeriods::forTab(tab, today);
    // The account id fills kVisible's single placeholder, after the two period dates.
    return {caseColumns() + QStringLiteral(" FROM retard2 r JOIN affaire a ON a.af_Id = r.Re_affaire") + caseJoins()
                + QStringLiteral(" WHERE r.ReDate BETWEEN ? AND ? AND r.nbr_retard > 0 AND a.deleted = 0 AND a.af_Arch <> 4")
                + kVisible + kOrder,
            {r.from, r.to, userId}};
}

BoundQuery DashboardQueries::tabPage(int tab, const QDate &today, const QString &userId,
                                     const std::optional<CasePlace> &after)
{
    const DayRange r = HearingPeriods::forTab(tab, today);
    // FORCE INDEX makes the server walk the hearing dates through retard2_redate instead of
    // picking another plan.
    BoundQuery q{caseColumns() + QStringLiteral(" FROM retard2 r FORCE INDEX (retard2_redate) JOIN affaire a ON a.af_Id = r.Re_affaire")
                     + caseJoins()
                     + QStringLiteral(" WHERE r.ReDate BETWEEN ? AND ? AND r.nbr_retard > 0 AND a.deleted = 0 AND a.af_Arch <> 4")
                     + kVisible,
                 {r.from, r.to, userId}};
    if (after) {
        // This condition matches ORDER BY r.ReDate, r.Re_affaire exactly. After a page ending on
        // day D with key 42, the next page takes later days, or day D with keys above 42, so no
        // row repeats and none is skipped.
        q.statement += QStringLiteral("AND (r.ReDate > ? OR (r.ReDate = ? AND r.Re_affaire > ?)) ");
        q.values << after->date << after->date << after->id;
    }
    q.statement += QStringLiteral("ORDER BY r.ReDate, r.Re_affaire LIMIT %1").arg(CaseSearch::kPageSize);
    return q;
}

BoundQuery DashboardQueries::searchPage(const BoundQuery &condition, const std::optional<CasePlace> &after)
{
    const BoundQuery keys = CaseSearch::page(condition, after);
    // The key query picks the page; joining back to affaire fetches its columns. The outer ORDER
    // BY repeats the page order, because a join does not keep a derived table's order. LEFT JOIN
    // keeps cases that have no hearing row.
    return {caseColumns() + QStringLiteral(" FROM (") + keys.statement
                + QStringLiteral(") k JOIN affaire a ON a.af_Id = k.s_id LEFT JOIN retard2 r ON r.Re_affaire = a.af_Id")
                + caseJoins() + QStringLiteral(" ORDER BY k.s_dated, k.s_date, k.s_id"),
            keys.values};
}

BoundQuery DashboardQueries::search(const BoundQuery &condition)
{
    // Only the condition's own values are bound, since the rest of the text has no placeholders.
    return {caseColumns() + QStringLiteral(" FROM case_search s JOIN affaire a ON a.af_Id = s.s_id"
                                           " LEFT JOIN retard2 r ON r.Re_affaire = a.af_Id")
                + caseJoins() + QStringLiteral(" WHERE ") + condition.statement + kOrder,
            condition.values};
}

BoundQuery DashboardQueries::byHearingDate(const QDate &date, const QString &userId)
{
    return {caseColumns() + QStringLiteral(" FROM retard2 r JOIN affaire a ON a.af_Id = r.Re_affaire") + caseJoins()
                + QStringLiteral(" WHERE r.ReDate = ? AND a.deleted = 0") + kVisible + kOrder,
            {date, userId}};
}

BoundQuery DashboardQueries::byClient(qint64 clientId, const QString &userId)
{
    // LEFT JOIN keeps a client's cases that have no hearing yet; their FDATE is NULL.
    return {caseColumns() + QStringLiteral(" FROM affaire a LEFT JOIN retard2 r ON r.Re_affaire = a.af_Id") + caseJoins()
                + QStringLiteral(" WHERE a.af_Client = ? AND a.deleted = 0") + kVisible + kOrder,
            {clientId, userId}};
}

QList<QSqlRecord> DashboardQueries::fetch(const QSqlDatabase &db, const BoundQuery &st)
{
    // Read once, front to back: a forward-only result skips Qt's row cache.
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (!q.prepare(st.statement))
        throw DbError(q.lastError());
    // Values are bound by position, so they must follow the placeholders' order in the statement.
    for (const QVariant &v : st.values)
        q.addBindValue(v);
    if (!q.exec())
        throw DbError(q.lastError());
    QList<QSqlRecord> rows;
    while (q.next())
        rows.append(q.record());
    return rows;
}

} // namespace maktab
