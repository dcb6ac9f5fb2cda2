#pragma once
#include <QSet>
#include <QSqlQueryModel>

namespace maktab {

// A read-only query model whose money columns read "1,234.50" and whose date
// columns read "yyyy/MM/dd", right-aligned and centred like the finance grids.
class MoneyQueryModel : public QSqlQueryModel {
    Q_OBJECT
public:
    using QSqlQueryModel::QSqlQueryModel;

    void setMoneyColumns(const QSet<int> &columns) { m_money = columns; }
    void setDateColumns(const QSet<int> &columns) { m_dates = columns; }

    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

private:
    QSet<int> m_money;
    QSet<int> m_dates;
};

} // namespace maktab
