/*
 * Reformats a query model's display text: values in money columns become formatted amounts and
 * values in date columns formatted dates, both centred, while NULL cells keep their raw value and
 * all other columns and roles pass through unchanged.
 */
#include "finance/MoneyQueryModel.h"

#include "documents/PrintedLists.h"

namespace maktab {

QVariant MoneyQueryModel::data(const QModelIndex &index, int role) const
{
    const int c = index.column();
    if (role == Qt::DisplayRole) {
        const QVariant v = QSqlQueryModel::data(index, role);
        if (m_money.contains(c) && !v.isNull())
            return PrintedLists::money(v.toDouble());
        if (m_dates.contains(c) && !v.isNull())
            return PrintedLists::dateText(v.toDate());
        return v;
    }
    if (role == Qt::TextAlignmentRole && (m_money.contains(c) || m_dates.contains(c)))
        return int(Qt::AlignCenter);
    return QSqlQueryModel::data(index, role);
}

} // namespace maktab
