#include "core/SearchText.h"

namespace maktab::search {

namespace {

struct Replacement {
    char16_t from;
    char16_t to;
};

// Kept in step with the database's SearchKey() (a test compares both).
constexpr Replacement kReplacements[] = {
    {0x0622, 0x0627}, {0x0623, 0x0627}, {0x0625, 0x0627}, {0x0671, 0x0627}, // alef with madda, hamza, wasla
    {0x0649, 0x064A},                                                       // alef maqsura
    {0x0629, 0x0647},                                                       // teh marbuta
    {0x0660, u'0'}, {0x0661, u'1'}, {0x0662, u'2'}, {0x0663, u'3'}, {0x0664, u'4'},
    {0x0665, u'5'}, {0x0666, u'6'}, {0x0667, u'7'}, {0x0668, u'8'}, {0x0669, u'9'},
};

bool isTarget(QChar c)
{
    for (const Replacement &r : kReplacements)
        if (c.unicode() == r.to)
            return true;
    return false;
}

} // namespace

QString normalize(const QString &text)
{
    QString out = text;
    for (QChar &c : out)
        for (const Replacement &r : kReplacements)
            if (c.unicode() == r.from) {
                c = QChar(r.to);
                break;
            }
    return out;
}

BoundQuery likeCondition(const QString &expression, const QString &typed)
{
    const QString wanted = normalize(typed);
    const QString like = QStringLiteral(" LIKE ? ESCAPE '!'");
    // A stored letter matters only where the typed text holds what it becomes.
    QString keyed = expression;
    for (const Replacement &r : kReplacements)
        if (wanted.contains(QChar(r.to)))
            keyed = QStringLiteral("REPLACE(%1, '%2', '%3')").arg(keyed, QString(QChar(r.from)), QString(QChar(r.to)));
    if (keyed == expression)
        return {expression + like, {likeContains(wanted)}};

    // Every match holds, as stored, the longest run of the text that no replacement produces.
    QString run, longest;
    for (const QChar c : wanted + QChar(0x0627)) {
        if (isTarget(c)) {
            if (run.size() > longest.size())
                longest = run;
            run.clear();
        } else {
            run += c;
        }
    }
    BoundQuery q;
    q.statement = QStringLiteral("(");
    if (!longest.trimmed().isEmpty()) {
        q.statement += expression + like + QStringLiteral(" AND ");
        q.values << likeContains(longest);
    }
    q.statement += keyed + like + QLatin1Char(')');
    q.values << likeContains(wanted);
    return q;
}

} // namespace maktab::search
