#pragma once
// The expenses window: a month's office expenses by kind, their total and a chart; add, edit, delete, print.
#include "finance/ExpenseStore.h"

#include <QWidget>
#include <optional>

class QChartView;
class QComboBox;
class QLabel;
class QLineEdit;
class QSpinBox;
class QTabBar;
class QTableView;

namespace maktab {

class MoneyQueryModel;
class TFData;

// The office expenses: a month's expenses by kind with their total and a chart
// of the sums per kind; add, edit, delete and print them.
class TListe_Charge : public QWidget {
    Q_OBJECT
public:
    explicit TListe_Charge(TFData &data, QWidget *parent = nullptr);

    // Creates, shows and returns a window that frees itself when closed.
    static TListe_Charge *open(TFData &data, QWidget *parent = nullptr);

    ExpenseFilter currentFilter() const;
    std::optional<qint64> currentExpense() const;
    QChartView *chartView() const { return m_chart; }

public slots:
    // Reruns the list, its total and the chart for the current tab, search, month and year.
    void filter();
    // Refills the tab strip with the kinds, keeping the selected kind.
    void loadKinds();
    void addExpense();
    void editExpense();
    void deleteExpense();
    void printList();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void selectExpense(qint64 id);

    TFData &m_data;
    QTabBar *m_tabs;
    QLineEdit *m_search;
    QComboBox *m_month;
    QSpinBox *m_year;
    QTableView *m_grid;
    MoneyQueryModel *m_model;
    QLabel *m_total;
    QChartView *m_chart;
    bool m_loadingKinds = false;
    bool m_sized = false;
};

} // namespace maktab
