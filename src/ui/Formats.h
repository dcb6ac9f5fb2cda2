#pragma once
#include <QDate>
#include <QString>
#include <QTime>
#include <QVariant>
#include <optional>

namespace maktab::fmt {

// The one date format shown to users.
inline constexpr const char *kDateFormat = "dd/MM/yyyy";

// "dd/MM/yyyy"; empty for a null or invalid date.
QString date(const QDate &d);
// A date column value (QDate, QDateTime or "yyyy-MM-dd" text) as date(); other values unchanged.
QString dateValue(const QVariant &v);
// "hh:mm"; empty for an invalid time.
QString time(const QTime &t);
// Amount with two decimals and thin grouping: 1234567.5 -> "1 234 567.50".
QString money(double amount);
// A typed amount: Latin or Arabic-Indic digits, spaces ignored, "12,500.50" grouped,
// "12,5" a decimal comma, at most two decimals and twelve integer digits.
// nullopt for an empty text or anything else.
std::optional<double> parseNumber(const QString &text);
// `text` kept left to right inside Arabic text (a phone number stays "+213 …").
QString isolated(const QString &text);

} // namespace maktab::fmt
