#pragma once
#include "core/BoundQuery.h"

#include <QDate>
#include <QSqlDatabase>
#include <QString>
#include <QVariant>
#include <functional>
#include <optional>

namespace maktab {

// Where a case stands in the case lists' order: its latest hearing (cases
// without one first), then its key. A page of a list starts after such a place.
struct CasePlace {
    bool dated = false;
    QDate date;
    qint64 id = 0;
    static CasePlace of(const QVariant &hearingDate, qint64 caseId);
};

// The statement of a case list's page after a place in it (none: the first page).
using CasePageStatement = std::function<BoundQuery(const std::optional<CasePlace> &after)>;

// The typed search: the live cases the account may see whose searched text
// (numbers, client and additional clients, client kind, opponent, subject,
// office number, court number, latest hearing, court) contains the typed text,
// both in search form, with '%' and '_' taken literally. It reads case_search,
// the one-row-per-case table the database's triggers keep, in the order of the
// latest hearing then the key.
class CaseSearch {
public:
    static constexpr int kPageSize = 100;

    // The condition on case_search `s` for `typed` and the account. Asks the
    // server for the image of the text its pre-filter compares. Throws DbError.
    static BoundQuery condition(const QSqlDatabase &db, const QString &typed, const QString &userId);

    // "s_dated, s_date, s_id" of the next `limit` matches after `after` (none:
    // from the first), in list order: a walk of the table's primary key.
    static BoundQuery page(const BoundQuery &condition, const std::optional<CasePlace> &after, int limit = kPageSize);
};

} // namespace maktab
