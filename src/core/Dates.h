#pragma once
#include <QDateTime>
#include <QString>

namespace maktab {

// Parses the fixed-position texts the synchronisation services send:
// "YYYY-MM-DD", "YYYY-MM-DD HH:NN:SS" and "YYYY-MM-DD HH:NN:SS.zzz".
// Throws std::invalid_argument on a piece that is not a number or an invalid date/time.
QDateTime StrToDate(const QString &dt_str);

} // namespace maktab
