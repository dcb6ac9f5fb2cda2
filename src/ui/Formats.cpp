#include "ui/Formats.h"

#include <QDateTime>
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
    const qint64 cents = std::llround(std::fabs(amount) * 100.0);
    QString whole = QString::number(cents / 100);
    for (int i = whole.size() - 3; i > 0; i -= 3)
        whole.insert(i, QLatin1Char(' '));
    return (negative ? QStringLiteral("-") : QString()) + whole + QLatin1Char('.')
           + QStringLiteral("%1").arg(cents % 100, 2, 10, QLatin1Char('0'));
}

QString isolated(const QString &text)
{
    if (text.isEmpty())
        return text;
    // LEFT-TO-RIGHT ISOLATE ... POP DIRECTIONAL ISOLATE
    return QChar(0x2066) + text + QChar(0x2069);
}

} // namespace maktab::fmt
