#pragma once
#include <QAbstractTableModel>
#include <QList>
#include <QSqlRecord>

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

    void setRows(QList<QSqlRecord> rows);
    void clear() { setRows({}); }
    const QSqlRecord &record(int row) const { return m_rows.at(row); }
    QString field(int column) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    QList<QSqlRecord> m_rows;
};

} // namespace maktab
