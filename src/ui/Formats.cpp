/*
 * Converts between stored values and what users see or type: dates as dd/MM/yyyy, times as hh:mm,
 * money with space-grouped thousands and two decimals, typed amounts in Latin or Arabic-Indic
 * digits, and left-to-right isolation for text inside Arabic. Each function stands alone;
 * parseNumber is what dlg::readAmount uses to read an amount field.
 */
#include "ui/Formats.h"

#include <QDateTime>
#include <QRegularExpression>
#include <cmath>

namespace maktab::fmt {

QString date(const QDate &d)
{
    return d.isValid() ? d.toString(QLatin1String(kDateFormat)) : QString();
}

QString dateValue(const QVariant &v)
{
    if (v.isNull())
        return QString();
    if (v.typeId() == QMetaType::QDate)
        return date(v.toDate());
    if (v.typeId() == QMetaType::QDateTime)
        return date(v.toDateTime().date());
    // Text values are read from their first ten characters, so "yyyy-MM-dd hh:mm" text still
    // yields the date; text that is no such date is returned as it is.
    const QDate d = QDate::fromString(v.toString().left(10), QStringLiteral("yyyy-MM-dd"));
    return d.isValid() ? date(d) : v.toString();
}

QString time(const QTime &t)
{
    return t.isValid() ? t.toString(QStringLiteral("hh:mm")) : QString();
}

QString money(double amount)
{
    const bool negative = amount < 0;
    // Rounded to whole cents first so a carry reaches the whole part: 2.999 gives 300 cents,
    // "3.00"; 1234567.5 gives 123456750 cents.
    const qint64 cents = std::llround(std::fabs(amount) * 100.0);
    QString whole = QString::number(cents / 100);
    // Spaces go in from the right every three digits: "1234567" has 7 digits, so inserts at 4 then
    // 1 give "1 234 567".
    for (int i = whole.size() - 3; i > 0; i -= 3)
        whole.insert(i, QLatin1Char(' '));
    return (negative ? QStringLiteral("-") : QString()) + whole + QLatin1Char('.')
           + QStringLiteral("%1").arg(cents % 100, 2, 10, QLatin1Char('0'));
}

std::optional<double> parseNumber(const QString &text)
{
    QString s;
    for (const QChar ch : text) {
        const ushort u = ch.unicode();
        if (u >= 0x0660 && u <= 0x0669)        // Arabic-Indic digits
            s += QChar(u - 0x0660 + '0');
        else if (u >= 0x06F0 && u <= 0x06F9)   // Eastern Arabic-Indic digits
            s += QChar(u - 0x06F0 + '0');
        else if (u == 0x066B)                  // Arabic decimal separator
            s += QLatin1Char('.');
        else if (u == 0x066C)                  // Arabic thousands separator
            s += QLatin1Char(',');
        else if (ch.isSpace())
            continue;
        else
            s += ch;
    }
    // A text of spaces only ends empty here and is refused.
    if (s.isEmpty())
        return std::nullopt;
    // "12,500" or "12,500.50" groups thousands; "12,5" is a decimal comma.
    static const QRegularExpression grouped(QStringLiteral("^[0-9]{1,3}(,[0-9]{3})+(\\.[0-9]{1,2})?$"));
    static const QRegularExpression decimalComma(QStringLiteral("^[0-9]+,[0-9]{1,2}$"));
    // "12,500.50" becomes "12500.50" and "12,5" becomes "12.5"; "1,2345" matches neither, keeps
    // its comma and fails the check below.
    if (grouped.match(s).hasMatch())
        s.remove(QLatin1Char(','));
    else if (decimalComma.match(s).hasMatch())
        s.replace(QLatin1Char(','), QLatin1Char('.'));
    // No sign is accepted, so "-5" is refused.
    static const QRegularExpression number(QStringLiteral("^[0-9]{1,12}(\\.[0-9]{1,2})?$"));
    if (!number.match(s).hasMatch())
        return std::nullopt;
    return s.toDouble();
}

QString isolated(const QString &text)
{
    // Empty stays empty, so no bare isolate marks are emitted.
    if (text.isEmpty())
        return text;
    // LEFT-TO-RIGHT ISOLATE ... POP DIRECTIONAL ISOLATE
    return QChar(0x2066) + text + QChar(0x2069);
}

} // namespace maktab::fmt
