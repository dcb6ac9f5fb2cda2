#pragma once
#include "cases/CaseSearch.h"
#include "core/BoundQuery.h"

#include <QDate>
#include <QList>
#include <QSqlDatabase>
#include <QSqlRecord>
#include <QString>
#include <QVariantList>
#include <array>

namespace maktab {

// The dashboard's statements on cases. Every list shows only cases the account may
// see: " af_user > 0 " and not another account's secret case (what Get_permission
// answers, written inline so the server can use the date indexes and does not call a
// function per row). Lists read the tables vaffaire is made of directly, starting
// from the hearing-date index. Dates come from the injected "today" and are bound.
class DashboardQueries {
public:
    // Counts per tab (index 0 to 4) of the cases, not archived and with at least one
    // hearing, whose latest hearing falls in the tab's period. One statement over
    // the hearing-date index.
    static BoundQuery countsStatement(const QDate &today, const QString &userId);
    static std::array<int, 5> counts(const QSqlDatabase &db, const QDate &today, const QString &userId);

    // The list of a tab (-1: no tab chosen yet, the next seven days).
    static BoundQuery tabList(int tab, const QDate &today, const QString &userId);
    // The same list a page at a time, by hearing date then key, after `after`.
    static BoundQuery tabPage(int tab, const QDate &today, const QString &userId, const std::optional<CasePlace> &after);
    // The typed search (CaseSearch::condition) as the grid's rows: one page after
    // `after` (none: the first), in the order of the latest hearing then the key...
    static BoundQuery searchPage(const BoundQuery &condition, const std::optional<CasePlace> &after);
    // ...and the whole result at once, for sorting it on a column title.
    static BoundQuery search(const BoundQuery &condition);
    static BoundQuery byHearingDate(const QDate &date, const QString &userId);
    static BoundQuery byClient(qint64 clientId, const QString &userId);

    // The select list and joins of every case list: the vaffaire columns the dashboard
    // and the case commands use (a command needing more reads the case by af_Id).
    static QString caseColumns();
    static QString caseJoins();

    // Runs `st` and returns its rows; throws DbError.
    static QList<QSqlRecord> fetch(const QSqlDatabase &db, const BoundQuery &st);
};

} // namespace maktab
