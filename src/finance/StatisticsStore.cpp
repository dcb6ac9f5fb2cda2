/*
 * Computes the financial statistics of cases over the vaffaire view. filter and search build a
 * selection, a WHERE clause with its bound values, and on wraps it between each query's head and
 * tail, so the list, the figures, the monthly sums and the top debtors all cover the same cases.
 * monthly merges fees grouped by case date with payments grouped by payment date into one unbroken
 * run of months.
 */
#include "finance/StatisticsStore.h"

#include "core/Sql.h"

#include <QMap>
#include <QSqlQuery>

namespace maktab {

namespace {

BoundQuery on(const BoundQuery &selection, const QString &head, const QString &tail = QString())
{
    // Values keep the selection's order, so head and tail bind nothing; callers needing more
    // values append them afterwards.
    return {head + selection.statement + tail, selection.values};
}

QDate firstOfMonth(const QDate &d) { return QDate(d.year(), d.month(), 1); }

} // namespace

BoundQuery StatisticsStore::filter(const StatisticsFilter &f)
{
    BoundQuery q{QStringLiteral(" WHERE af_user = ?"), {f.user}};
    // BETWEEN includes both ends of the range.
    if (f.useRange) {
        q.statement += QStringLiteral(" AND af_DateDossier BETWEEN ? AND ?");
        q.values << f.from << f.to;
    }
    if (f.owingOnly)
        q.statement += QStringLiteral(" AND GetCredit(af_Client) > 0");
    return q;
}

BoundQuery StatisticsStore::search(const QString &text, const QString &user)
{
    // The user is bound for Get_permission and the search pattern second, in placeholder order.
    return {QStringLiteral(" WHERE GetCredit(af_Client) > 0 AND af_user > 0 AND Get_permission(af_Id, ?) = 1 "
                           "AND CONCAT(IFNULL(Clnom, ''), IFNULL(Cl_Prenom, ''), IFNULL(af_NumCourt, ''), "
                           "IFNULL(af_Contre, '')) LIKE ? ESCAPE '!'"),
            {user, likeContains(text)}};
}

BoundQuery StatisticsStore::listQuery(const BoundQuery &selection)
{
    return on(selection,
              QStringLiteral("SELECT af_NumCourt, Clnom, GetCredit(af_Client) AS Credit, af_objectife, af_Contre2, "
                             "FNature, VERDICT, CONom, af_Prix, Vers, Rest, af_Id, af_Client, ClNom2, af_DateDossier "
                             "FROM vaffaire"),
              QStringLiteral(" ORDER BY af_Client, af_Id"));
}

StatisticsFigures StatisticsStore::figures(const BoundQuery &selection) const
{
    // The sums come back as text already formatted by the database; with no matching case the
    // count is 0 and each sum is formatted zero.
    QSqlQuery q = on(selection, QStringLiteral("SELECT COUNT(*), "
                                               "CONCAT('دج.', FORMAT(COALESCE(SUM(af_Prix), 0), 2)), "
                                               "CONCAT('دج.', FORMAT(COALESCE(SUM(Vers), 0), 2)), "
                                               "CONCAT('دج.', FORMAT(COALESCE(SUM(Rest), 0), 2)) FROM vaffaire"))
                      .run(m_db);
    StatisticsFigures f;
    // Without a result row the figures keep their defaults.
    if (q.next()) {
        f.count = q.value(0).toInt();
        f.fees = q.value(1).toString();
        f.paid = q.value(2).toString();
        f.rest = q.value(3).toString();
    }
    return f;
}

QList<StatisticsRow> StatisticsStore::rows(const BoundQuery &selection) const
{
    QSqlQuery q = listQuery(selection).run(m_db);
    QList<StatisticsRow> list;
    while (q.next()) {
        StatisticsRow r;
        r.numCourt = q.value(0).toString();
        r.clientName = q.value(1).toString();
        r.credit = q.value(2).toDouble();
        r.subject = q.value(3).toString();
        // Columns 4 to 7 of the list query are not read into the row.
        r.fee = q.value(8).toDouble();
        r.paid = q.value(9).toDouble();
        r.rest = q.value(10).toDouble();
        r.caseId = q.value(11).toLongLong();
        r.client = q.value(12).toLongLong();
        r.clientName2 = q.value(13).toString();
        r.opened = q.value(14).toDate();
        list.append(r);
    }
    return list;
}

QList<MonthAmounts> StatisticsStore::monthly(const BoundQuery &selection, const StatisticsFilter *range) const
{
    const bool ranged = range && range->useRange;
    // A reversed range gives no months at all.
    if (ranged && range->from > range->to)
        return {};
    // Keyed by the first day of each month, so the map stays sorted and fees and payments of the
    // same month meet in one entry.
    QMap<QDate, MonthAmounts> months;
    QSqlQuery fees = on(selection,
                        QStringLiteral("SELECT YEAR(af_DateDossier), MONTH(af_DateDossier), SUM(af_Prix) FROM vaffaire"),
                        QStringLiteral(" GROUP BY 1, 2"))
                         .run(m_db);
    while (fees.next()) {
        const QDate m(fees.value(0).toInt(), fees.value(1).toInt(), 1);
        months[m].month = m;
        months[m].fees += fees.value(2).toDouble();
    }
    BoundQuery paid = on(selection,
                         QStringLiteral("SELECT YEAR(Pai_Date), MONTH(Pai_Date), SUM(Pai_Prix) FROM paiement "
                                        "WHERE deleted = 0 AND Pai_Affaire IN (SELECT af_Id FROM vaffaire"),
                         QStringLiteral(")"));
    if (ranged) {
        // With a range, payments are also limited by their own date; these values follow the
        // selection's, as their placeholders do.
        paid.statement += QStringLiteral(" AND Pai_Date BETWEEN ? AND ?");
        paid.values << range->from << range->to;
    }
    paid.statement += QStringLiteral(" GROUP BY 1, 2");
    QSqlQuery payments = paid.run(m_db);
    while (payments.next()) {
        const QDate m(payments.value(0).toInt(), payments.value(1).toInt(), 1);
        months[m].month = m;
        months[m].paid += payments.value(2).toDouble();
    }
    QDate first, last;
    if (ranged) {
        // With a range the run covers every month it touches: from the 15th of one month to the
        // 2nd of two months later gives three entries.
        first = firstOfMonth(range->from);
        last = firstOfMonth(range->to);
    } else if (!months.isEmpty()) {
        first = months.firstKey();
        last = months.lastKey();
    } else {
        return {};
    }
    QList<MonthAmounts> list;
    // Months without amounts get zero fees and payments, so each month appears once, in order.
    for (QDate m = first; m <= last; m = m.addMonths(1))
        list.append(months.contains(m) ? months.value(m) : MonthAmounts{m, 0, 0});
    return list;
}

QList<ClientOwing> StatisticsStore::topDebtors(const BoundQuery &selection, int limit) const
{
    BoundQuery q = on(selection,
                      QStringLiteral("SELECT af_Client, MAX(Clnom), GetCredit(af_Client) AS c FROM vaffaire"),
                      QStringLiteral(" GROUP BY af_Client HAVING c > 0 ORDER BY c DESC, af_Client LIMIT ?"));
    // The limit is bound after the selection's values, matching the LIMIT ? at the very end.
    q.values << limit;
    QSqlQuery r = q.run(m_db);
    QList<ClientOwing> list;
    while (r.next())
        list.append({r.value(0).toLongLong(), r.value(1).toString(), r.value(2).toDouble()});
    return list;
}

} // namespace maktab
