#pragma once
#include <QString>

class QTableView;

namespace maktab {

class Config;

// The column-title sort and the saved column widths shared by the grids of
// the main window and of the windows it opens. The sort direction is one
// value for all of them: the first title click after login sorts descending,
// the next one (in any grid) ascending, and so on.
class GridServices {
public:
    explicit GridServices(Config &config) : m_config(config) {}

    bool asc_desc = true;   // true: the next title click sorts descending

    // Returns `statement` with its first "order by ... asc" and "order by ... desc"
    // clauses removed and " order by <field> desc|asc" appended; flips asc_desc.
    // A field that is not a plain column name leaves the statement unchanged.
    QString ClickTitleGrid(const QString &field, const QString &statement);

    // Column widths per grid name, under "DBGrid_" + name of the "TARVELODZD" store.
    void SaveReconaizeGrid(const QTableView *grid, const QString &name);
    void ReconaizeGrid(QTableView *grid, const QString &name) const;

    // A read-only list picked a whole row at a time, without row numbers.
    static void setUpRowList(QTableView *grid);

private:
    Config &m_config;
};

} // namespace maktab
