#pragma once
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
    // Substring search over the case's numbers, names, subject, hearing date and court;
    // finds archived and hearing-less cases too. The text is matched as typed.
    static BoundQuery search(const QString &text, const QString &userId);
    static BoundQuery byHearingDate(const QDate &date, const QString &userId);
    static BoundQuery byClient(qint64 clientId, const QString &userId);

    // The select list and joins of every case list: the vaffaire columns the dashboard
    // and the case commands use (a command needing more reads the case by af_Id).
    static QString caseColumns();
    static QString caseJoins();

    // `text` as a LIKE pattern (escape character '!') that matches it as a substring.
    static QString containsPattern(const QString &text);

    // Runs `st` and returns its rows; throws DbError.
    static QList<QSqlRecord> fetch(const QSqlDatabase &db, const BoundQuery &st);
};

} // namespace maktab
