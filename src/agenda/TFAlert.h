#pragma once
// The appointments window: past, today's, this week's... appointments or a chosen day's; add, edit, delete.
#include "agenda/AlertStore.h"

#include <QDate>
#include <QDialog>
#include <QList>

class QButtonGroup;
class QStandardItemModel;
class QTableView;
class QToolButton;

namespace maktab {

class GridServices;
class TFData;

// The appointments window ("مواعيد "): appointments by period (past, today,
// tomorrow, this week, this month, upcoming) or of a chosen day; add, edit, delete.
class TFAlert : public QDialog {
    Q_OBJECT
public:
    TFAlert(TFData &data, GridServices &grids, QWidget *parent = nullptr, const QDate &today = QDate::currentDate());

    // -1 after a search by date.
    int periodIndex() const { return m_period; }
    void selectPeriod(int period);
    const QList<AlertRecord> &rows() const { return m_rows; }
    int currentRow() const;
    void setCurrentRow(int row);

    void searchByDate();   // "بحث بالتاريخ"
    void addAlert();       // "إضافة تنبيه"
    void editAlert();      // "تعديل التنبيه" (adds when the list is empty)
    void deleteAlert();    // "حذف التنبيه"

protected:
    void done(int result) override;

private:
    void reload(const QString &selectId = {});

    TFData &m_data;
    GridServices &m_grids;
    QDate m_today;
    int m_period = AlertStore::Past;
    QDate m_searchDate;
    QList<AlertRecord> m_rows;
    QButtonGroup *m_tabs;
    QTableView *m_grid;
    QStandardItemModel *m_model;
};

} // namespace maktab
