/*
 * Table model behind the case grid: it shows the aliased columns of DashboardQueries::caseColumns
 * under the fixed list of titles and widths in columns(). setRows replaces the whole content with
 * a model reset. When the view reaches the end and more pages exist, fetchMore appends the next
 * page from RowPages as inserted rows.
 */
#include "dashboard/CaseListModel.h"

#include "ui/Formats.h"

namespace maktab {

const QList<CaseListModel::Column> &CaseListModel::columns()
{
    // The first eight fit the list's width on a 1366-pixel screen, up to the hearing's date and cause.
    static const QList<Column> cols = {
        {"af_NumCourt", QStringLiteral("رقم القضية "), 85},
        {"Clnom", QStringLiteral("اسم ولقب الموكل"), 150},
        {"af_Contre2", QStringLiteral("الخصم"), 130},
        {"FNature", QStringLiteral("الطبيعة"), 95},
        {"CONom", QStringLiteral("المحكمة"), 105},
        {"af_objectife", QStringLiteral("موضوع القضية"), 150},
        {"FDATE", QStringLiteral("تاريخ الجلسة"), 90},
        {"FCause", QStringLiteral("سبب التاجيل"), 145},
        {"VERDICT", QStringLiteral(" نص الحكـــم  \\  القرار"), 250},
        {"Fnum", QStringLiteral("رقم القضية (المكتب)"), 136},
        {"Username", QStringLiteral("المحامي"), 100},
        {"af_NUM_EnQ", QStringLiteral("رقم التحقيق"), 204},
        {"af_type_2", QStringLiteral("نوع القضية"), 204},
    };
    return cols;
}

void CaseListModel::setRows(QList<QSqlRecord> rows, NextPage next, int pageSize)
{
    beginResetModel();
    // The reset brackets the swap so views drop all indexes into the old rows.
    m_rows.reset(std::move(rows), std::move(next), pageSize);
    endResetModel();
}

// Only the flat root has children; more rows exist only while RowPages reports another page.
bool CaseListModel::canFetchMore(const QModelIndex &parent) const { return !parent.isValid() && m_rows.hasMore(); }

void CaseListModel::fetchMore(const QModelIndex &parent)
{
    if (!canFetchMore(parent))
        return;
    QList<QSqlRecord> page = m_rows.nextPage();
    if (page.isEmpty())
        return;
    // Inserted rows start after the current last row: with 50 rows and a page of 50, rows 50 to 99
    // are announced before the append.
    const int from = int(m_rows.rows().size());
    beginInsertRows({}, from, from + int(page.size()) - 1);
    m_rows.append(std::move(page));
    endInsertRows();
}

QString CaseListModel::field(int column) const
{
    return column >= 0 && column < columns().size() ? QString::fromLatin1(columns().at(column).field) : QString();
}

int CaseListModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : int(m_rows.rows().size()); }

int CaseListModel::columnCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : int(columns().size()); }

QVariant CaseListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.rows().size())
        return {};
    if (role == Qt::DisplayRole || role == Qt::ToolTipRole) {
        // Values are read by field name, so each record must carry the aliases chosen in
        // caseColumns; FDATE goes through the shared date format, and NULL is shown as empty text.
        const QVariant v = m_rows.rows().at(index.row()).value(QLatin1String(columns().at(index.column()).field));
        if (qstrcmp(columns().at(index.column()).field, "FDATE") == 0)
            return fmt::dateValue(v);
        return v.isNull() ? QVariant(QString()) : v;
    }
    return {};
}

QVariant CaseListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Vertical headers and other roles fall back to the base class.
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < columns().size())
        return columns().at(section).title;
    return QAbstractTableModel::headerData(section, orientation, role);
}

} // namespace maktab
