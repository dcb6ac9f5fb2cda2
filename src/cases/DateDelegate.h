#pragma once
#include <QDate>
#include <QDateTime>
#include <QStyledItemDelegate>

namespace maktab {

// Shows dates of the case lists as yyyy/MM/dd, whatever the system locale.
class DateDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QString displayText(const QVariant &value, const QLocale &locale) const override
    {
        if (value.typeId() == QMetaType::QDate)
            return value.toDate().toString(QStringLiteral("yyyy/MM/dd"));
        if (value.typeId() == QMetaType::QDateTime)
            return value.toDateTime().date().toString(QStringLiteral("yyyy/MM/dd"));
        return QStyledItemDelegate::displayText(value, locale);
    }
};

} // namespace maktab
