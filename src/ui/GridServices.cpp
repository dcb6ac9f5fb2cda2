/*
 * Gives the grids a shared title-click sort and column widths kept in configuration.
 * ClickTitleGrid rewrites the SQL text itself and flips the single asc_desc flag, so consecutive
 * clicks in any grid alternate the direction. SaveReconaizeGrid and ReconaizeGrid write and read
 * one width per column index under a key built from the grid's name, so both must be given the
 * same name.
 */
#include "ui/GridServices.h"

#include "core/Config.h"

#include <QHeaderView>
#include <QRegularExpression>
#include <QTableView>

namespace maktab {

namespace {
const QString kStore = QStringLiteral("TARVELODZD");

// Cuts from the first "order by" to the end of the first later occurrence of `direction`, plus one
// more character; in "… order by name asc" the whole clause goes, and a cut past the end stops at
// the end of the text.
QString removeClause(QString s, const QString &direction)
{
    const int ob = s.indexOf(QLatin1String("order by"), 0, Qt::CaseInsensitive);
    const int dir = s.indexOf(direction, 0, Qt::CaseInsensitive);
    if (ob >= 0 && dir >= 0 && dir > ob)
        s.remove(ob, dir - ob + direction.size() + 1);
    return s;
}
} // namespace

QString GridServices::ClickTitleGrid(const QString &field, const QString &statement)
{
    // Only a plain identifier is ever appended to the SQL; any other field text returns the
    // statement untouched and leaves the direction as it was.
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    if (!plain.match(field).hasMatch())
        return statement;
    QString s = removeClause(statement, QStringLiteral("asc"));
    s = removeClause(s, QStringLiteral("desc"));
    s += QStringLiteral(" order by ") + field + (asc_desc ? QStringLiteral(" desc") : QStringLiteral(" asc"));
    // Flipped after use, so the next click in any grid sorts the other way.
    asc_desc = !asc_desc;
    return s;
}

void GridServices::SaveReconaizeGrid(const QTableView *grid, const QString &name)
{
    // A grid without a model has no columns, so nothing is saved or restored.
    const int n = grid->model() ? grid->model()->columnCount() : 0;
    for (int i = 0; i < n; ++i)
        m_config.setProductValue(kStore, QStringLiteral("DBGrid_%1/%2").arg(name).arg(i), grid->columnWidth(i));
}

void GridServices::ReconaizeGrid(QTableView *grid, const QString &name) const
{
    const int n = grid->model() ? grid->model()->columnCount() : 0;
    for (int i = 0; i < n; ++i) {
        bool ok = false;
        const int w = m_config.productValue(kStore, QStringLiteral("DBGrid_%1/%2").arg(name).arg(i)).toInt(&ok);
        // A missing, unreadable or non-positive entry leaves that column at its current width.
        if (ok && w > 0)
            grid->setColumnWidth(i, w);
    }
}

void GridServices::setUpRowList(QTableView *grid)
{
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->verticalHeader()->hide();
}

} // namespace maktab
