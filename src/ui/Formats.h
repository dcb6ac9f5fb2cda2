#pragma once
#include <QDate>
#include <QString>
#include <QTime>
#include <QVariant>

namespace maktab::fmt {

// "dd/MM/yyyy"; empty for a null or invalid date.
QString date(const QDate &d);
// A date column value (QDate, QDateTime or "yyyy-MM-dd" text) as date(); other values unchanged.
QString dateValue(const QVariant &v);
// "hh:mm"; empty for an invalid time.
QString time(const QTime &t);
// Amount with two decimals and thin grouping: 1234567.5 -> "1 234 567.50".
QString money(double amount);

} // namespace maktab::fmt
