#pragma once
#include "ui/RowPages.h"

#include <QAbstractTableModel>
#include <QList>
#include <QSqlQuery>
#include <QStringList>
#include <QVariant>
#include <QVector>
#include <functional>

namespace maktab {

// A grid's read-only rows, read lean (one vector of values per row, no record
// per row), either whole or a page at a time: the next page is read when the
// grid scrolls to the end of the rows it has.
class RowPagesModel : public QAbstractTableModel {
    Q_OBJECT
public:
    using Row = QVector<QVariant>;
    // The rows after `last`; fewer than a page means the list is complete.
    using NextPage = RowPages<Row>::NextPage;

    using QAbstractTableModel::QAbstractTableModel;

    // Every row `q` (just run) has left, with its column names.
    void setQuery(QSqlQuery &q);
    // A first page of `pageSize` rows, the rest through `next`.
    void setPages(QSqlQuery &first, NextPage next, int pageSize);
    void clear();
    static QList<Row> read(QSqlQuery &q);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    bool setHeaderData(int section, Qt::Orientation orientation, const QVariant &value, int role = Qt::EditRole) override;
    bool canFetchMore(const QModelIndex &parent) const override;
    void fetchMore(const QModelIndex &parent) override;

private:
    void reset(QSqlQuery &q, NextPage next, int pageSize);

    QStringList m_fields;
    QHash<int, QVariant> m_titles;
    RowPages<Row> m_rows;
};

} // namespace maktab
