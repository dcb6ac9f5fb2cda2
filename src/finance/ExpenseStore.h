#pragma once
#include "core/BoundQuery.h"

#include <QDate>
#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <optional>

namespace maktab {

// One office expense (a row of `charge`).
struct ExpenseRecord {
    qint64 id = 0;           // Fac_id; 0 for a new expense
    QString kind = QStringLiteral("0");  // Fac_TYPE; "0" while no kind is chosen
    QDate date;              // Fac_Date
    QString party;           // Fac_Personne_nom, the receiving party
    double amount = 0;       // Fac_HT
    QString description;     // Fac_desc
};

// What the expenses list shows: a month (0 = every month), a year (none =
// every year), a search text and a kind (empty = every kind).
struct ExpenseFilter {
    int month = 0;
    std::optional<int> year;
    QString search;
    QString kind;
};

// The sum of one kind's expenses.
struct KindTotal {
    QString kind;            // "0" for expenses without a kind
    double amount = 0;
};

// Office expenses: the list, its total, the kinds and the writes. Every value
// is bound; database failures throw DbError.
class ExpenseStore {
public:
    explicit ExpenseStore(const QSqlDatabase &db) : m_db(db) {}

    // The caption of the first tab and kinds list entry: every kind.
    static const QString kEveryKind;
    // "< بدون تحديد >" then the three fixed kinds, then every kind used by an
    // expense (other than "0") as the database returns them, duplicates kept.
    QStringList kinds() const;

    // Fac_id, Fac_Personne_nom, Fac_desc, Fac_Date, Fac_HT, Fac_TYPE; newest key first.
    static BoundQuery listQuery(const ExpenseFilter &filter);
    double total(const ExpenseFilter &filter) const;
    // Sums per kind of the rows `filter` selects, largest first.
    QList<KindTotal> totalsByKind(const ExpenseFilter &filter) const;
    QList<ExpenseRecord> list(const ExpenseFilter &filter) const;

    std::optional<ExpenseRecord> load(qint64 id) const;
    // Inserts a new expense with the fixed values of an office expense; returns its key.
    qint64 insert(const ExpenseRecord &r) const;
    void update(const ExpenseRecord &r) const;
    // Deletes the row for good.
    void remove(qint64 id) const;

    // "المجموع : " and the amount as "###,###,###.00" (".00" for nothing).
    static QString totalText(double amount);
    // The amount as "###,###,###.00".
    static QString amountText(double amount);

private:
    QSqlDatabase m_db;
};

} // namespace maktab
