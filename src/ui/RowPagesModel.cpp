/*
 * Loads SQL query results into a read-only table model for Qt views, either all rows at once or as
 * a first page followed by more pages when the view scrolls. Each reset reads the column names
 * from the query record and then the rows through read(), and hands both to a RowPages object.
 * RowPages keeps the rows and the next-page callback. When a view calls canFetchMore/fetchMore,
 * the next page is read after the last row and appended between beginInsertRows and endInsertRows.
 * Header titles set through setHeaderData are kept apart from the column names and override them.
 */
#include "ui/RowPagesModel.h"

#include <QSqlRecord>

namespace maktab {

// Reads every row still ahead of the query's cursor. Each row is one QVariant vector as wide as
// the query's record. A query that has no rows left gives an empty list.
QList<RowPagesModel::Row> RowPagesModel::read(QSqlQuery &q)
{
    QList<Row> rows;
    // The width is read once, before the loop, so every row gets the same number of cells.
    const int columns = q.record().count();
    while (q.next()) {
        Row r(columns);
        for (int c = 0; c < columns; ++c)
            r[c] = q.value(c);
        rows.append(std::move(r));
    }
    return rows;
}

void RowPagesModel::reset(QSqlQuery &q, NextPage next, int pageSize)
{
    // The column list and the rows change together inside one reset, so views never see the new
    // headers with the old rows.
    beginResetModel();
    const QSqlRecord rec = q.record();
    m_fields.clear();
    for (int c = 0; c < rec.count(); ++c)
        m_fields << rec.fieldName(c);
    // RowPages keeps `next` only when pageSize > 0 and the first page is full. For example,
    // pageSize 50 with only 30 rows read drops `next`, and the list counts as complete.
    m_rows.reset(read(q), std::move(next), pageSize);
    endResetModel();
}

// A pageSize of 0 makes RowPages drop any callback, so canFetchMore stays false.
void RowPagesModel::setQuery(QSqlQuery &q) { reset(q, {}, 0); }

void RowPagesModel::setPages(QSqlQuery &first, NextPage next, int pageSize) { reset(first, std::move(next), pageSize); }

void RowPagesModel::clear()
{
    beginResetModel();
    m_fields.clear();
    // Reset with no rows and no callback, so hasMore() is false and the view fetches nothing.
    m_rows.reset({});
    endResetModel();
}

int RowPagesModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : int(m_rows.rows().size()); }

int RowPagesModel::columnCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : int(m_fields.size()); }

QVariant RowPagesModel::data(const QModelIndex &index, int role) const
{
    // Cells outside the rows or columns read so far give an empty QVariant instead of indexing
    // past the vectors.
    if (!index.isValid() || index.row() >= m_rows.rows().size() || index.column() >= m_fields.size())
        return {};
    if (role == Qt::DisplayRole || role == Qt::EditRole)
        return m_rows.rows().at(index.row()).at(index.column());
    return {};
}

QVariant RowPagesModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // A title stored by setHeaderData wins. Otherwise the query's column name is shown. Titles are
    // keyed by column position and are not cleared by reset(), so they carry over to the next
    // query.
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < m_fields.size())
        return m_titles.value(section, m_fields.at(section));
    return QAbstractTableModel::headerData(section, orientation, role);
}

bool RowPagesModel::setHeaderData(int section, Qt::Orientation orientation, const QVariant &value, int role)
{
    // Only horizontal Edit and Display titles are stored. The section is not checked against the
    // current column count, so a title can be set before its column exists.
    if (orientation != Qt::Horizontal || (role != Qt::EditRole && role != Qt::DisplayRole) || section < 0)
        return false;
    m_titles.insert(section, value);
    emit headerDataChanged(orientation, section, section);
    return true;
}

// Only the invisible root can fetch, and only while RowPages still holds a callback and some rows.
bool RowPagesModel::canFetchMore(const QModelIndex &parent) const { return !parent.isValid() && m_rows.hasMore(); }

void RowPagesModel::fetchMore(const QModelIndex &parent)
{
    if (!canFetchMore(parent))
        return;
    QList<Row> page = m_rows.nextPage();
    // An empty page inserts nothing. A range with `from` greater than `to` is not valid for
    // beginInsertRows.
    if (page.isEmpty())
        return;
    // The new rows go right after the current last one. For example, 50 rows and a page of 20
    // insert rows 50 to 69.
    const int from = int(m_rows.rows().size());
    beginInsertRows({}, from, from + int(page.size()) - 1);
    m_rows.append(std::move(page));
    endInsertRows();
}

} // namespace maktab
