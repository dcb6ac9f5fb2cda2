#pragma once
#include "core/BoundQuery.h"

#include <QDate>
#include <QList>
#include <QSqlDatabase>
#include <QString>

namespace maktab {

// Which cases the statistics cover: the user's cases, optionally only those
// opened within a date range, optionally only of clients who still owe money.
struct StatisticsFilter {
    QString user;            // the account's Us_id (af_user)
    bool owingOnly = false;  // scope 1
    bool useRange = false;
    QDate from;
    QDate to;
};

// The four figures, the amounts as the database formats them ("دج.1,234.00").
struct StatisticsFigures {
    int count = 0;
    QString fees;
    QString paid;
    QString rest;
};

// One case of the list, with the client's balance over all his cases.
struct StatisticsRow {
    qint64 caseId = 0;
    qint64 client = 0;
    QString numCourt;
    QString clientName;
    QString clientName2;     // additional clients, comma separated
    QString subject;
    QDate opened;            // af_DateDossier
    double fee = 0;          // af_Prix
    double paid = 0;         // Vers
    double rest = 0;         // Rest
    double credit = 0;       // GetCredit(af_Client)
};

// Fees agreed (by the month the file was opened) and payments received (by
// the month they were made) on the cases of a selection.
struct MonthAmounts {
    QDate month;             // first day of the month
    double fees = 0;
    double paid = 0;
};

// A client of the selection with his balance over all his cases.
struct ClientOwing {
    qint64 client = 0;
    QString name;
    double credit = 0;
};

// The cases behind the statistics window: a selection is a WHERE clause with
// its bound values, made by filter() or search(); every statement built on it
// binds its values. Database failures throw DbError.
class StatisticsStore {
public:
    explicit StatisticsStore(const QSqlDatabase &db) : m_db(db) {}

    // The user's cases, within the range and scope of `f`.
    static BoundQuery filter(const StatisticsFilter &f);
    // Cases of clients who owe money whose client, additional clients, court
    // number or opposing party contain `text`, over every lawyer's cases the
    // account may see (`user` is the account, for the secret-case rule).
    static BoundQuery search(const QString &text, const QString &user);

    // Columns, in order: af_NumCourt, Clnom, Credit, af_objectife, af_Contre2,
    // FNature, VERDICT, CONom, af_Prix, Vers, Rest, then af_Id, af_Client,
    // ClNom2, af_DateDossier. Ordered by client.
    static BoundQuery listQuery(const BoundQuery &selection);
    static constexpr int kVisibleColumns = 11;

    StatisticsFigures figures(const BoundQuery &selection) const;
    QList<StatisticsRow> rows(const BoundQuery &selection) const;
    // Every month from the first to the last one with an amount; with a range,
    // the months of the range, and only payments made within it.
    QList<MonthAmounts> monthly(const BoundQuery &selection, const StatisticsFilter *range = nullptr) const;
    // The `limit` clients of the selection who owe the most (balance above zero).
    QList<ClientOwing> topDebtors(const BoundQuery &selection, int limit = 10) const;

private:
    QSqlDatabase m_db;
};

} // namespace maktab
