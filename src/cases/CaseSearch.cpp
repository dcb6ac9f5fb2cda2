#include "cases/CaseSearch.h"

#include "core/SearchText.h"
#include "core/Sql.h"

namespace maktab {

namespace {
// The date case_search keeps for a case without hearings (s_dated 0).
const QDate kNoHearing(1000, 1, 1);

// LIKE pattern finding `bytes` anywhere, every byte literal.
QByteArray likeContainsBytes(const QByteArray &bytes)
{
    QByteArray out("%");
    for (const char c : bytes) {
        if (c == '!' || c == '%' || c == '_')
            out += '!';
        out += c;
    }
    return out + '%';
}
} // namespace

CasePlace CasePlace::of(const QVariant &hearingDate, qint64 caseId)
{
    const bool dated = !hearingDate.isNull() && hearingDate.toDate().isValid();
    return {dated, dated ? hearingDate.toDate() : kNoHearing, caseId};
}

BoundQuery CaseSearch::condition(const QSqlDatabase &db, const QString &typed, const QString &userId)
{
    const QString wanted = search::normalize(typed);
    const QByteArray image = sql::scalar(db, QStringLiteral("SELECT SearchImage(?)"), {wanted}).toByteArray();
    // The byte image first: it turns most cases away at the lowest cost. The text's
    // LIKE decides; who may see the case is asked of the matches only.
    return {QStringLiteral("s.s_img LIKE ? ESCAPE '!' AND s.s_text LIKE ? ESCAPE '!'"
                           " AND s.s_user > 0 AND (s.s_user = ? OR s.s_secret <> 1)"),
            {likeContainsBytes(image), likeContains(wanted), userId}};
}

BoundQuery CaseSearch::page(const BoundQuery &condition, const std::optional<CasePlace> &after, int limit)
{
    BoundQuery q{QStringLiteral("SELECT s.s_dated, s.s_date, s.s_id FROM case_search s FORCE INDEX (PRIMARY) WHERE ")
                     + condition.statement,
                 condition.values};
    if (after) {
        q.statement += QStringLiteral(" AND (s.s_dated > ? OR (s.s_dated = ? AND (s.s_date > ? OR (s.s_date = ? AND s.s_id > ?))))");
        q.values << int(after->dated) << int(after->dated) << after->date << after->date << after->id;
    }
    q.statement += QStringLiteral(" ORDER BY s.s_dated, s.s_date, s.s_id LIMIT %1").arg(qMax(1, limit));
    return q;
}

} // namespace maktab
