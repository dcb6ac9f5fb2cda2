#pragma once
#include "ui/RowPages.h"

#include <QAbstractTableModel>
#include <QList>
#include <QSqlRecord>
#include <functional>

namespace maktab {

// The rows of the main window's case grid: whole vaffaire records, shown through
// the thirteen columns of the grid.
class CaseListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    struct Column {
        const char *field;
        QString title;
        int width;
    };
    static const QList<Column> &columns();

    using QAbstractTableModel::QAbstractTableModel;

    // The rows after a given last row; fewer than a page means the list is complete.
    using NextPage = RowPages<QSqlRecord>::NextPage;

    // `rows` whole, or the first page of `pageSize` rows with `next` reading the
    // following ones when the grid scrolls to the end.
    void setRows(QList<QSqlRecord> rows, NextPage next = {}, int pageSize = 0);
    void clear() { setRows({}); }
    const QSqlRecord &record(int row) const { return m_rows.rows().at(row); }
    QString field(int column) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    bool canFetchMore(const QModelIndex &parent) const override;
    void fetchMore(const QModelIndex &parent) override;

private:
    RowPages<QSqlRecord> m_rows;
};

} // namespace maktab
