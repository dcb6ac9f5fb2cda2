/*
 * Turns fixed-position date texts into QDateTime, throwing std::invalid_argument on any malformed
 * piece.
 */
#include "core/Dates.h"

#include <stdexcept>

namespace maktab {

namespace {
// Reads `len` characters from 1-based position `from1` as a decimal number. A piece past the end
// of the text is empty, so it fails like a non-number.
int piece(const QString &s, int from1, int len)
{
    bool ok = false;
    const int v = s.mid(from1 - 1, len).toInt(&ok, 10);
    if (!ok)
        throw std::invalid_argument(("'" + s + "' is not a valid date and time").toStdString());
    return v;
}
} // namespace

QDateTime StrToDate(const QString &s)
{
    const QDate d(piece(s, 1, 4), piece(s, 6, 2), piece(s, 9, 2));
    if (!d.isValid())
        throw std::invalid_argument(("'" + s + "' is not a valid date").toStdString());
    // Ten characters or fewer means a date only, at midnight. Only a 23-character text has
    // milliseconds, at positions 21-23; any other longer text reads hours at 12, minutes at 15 and
    // seconds at 18.
    if (s.size() <= 10)
        return QDateTime(d, QTime(0, 0));
    const int ms = s.size() == 23 ? piece(s, 21, 3) : 0;
    const QTime t(piece(s, 12, 2), piece(s, 15, 2), piece(s, 18, 2), ms);
    if (!t.isValid())
        throw std::invalid_argument(("'" + s + "' is not a valid time").toStdString());
    return QDateTime(d, t);
}

} // namespace maktab
