#pragma once
// The statistics window: fees agreed, payments received and still owed, with charts and printing.
#include "core/BoundQuery.h"
#include "finance/StatisticsStore.h"

#include <QDialog>
#include <optional>

class QChartView;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QTableView;

namespace maktab {

class GridServices;
class MoneyQueryModel;
class TFData;

// The financial statistics: fees agreed, payments received and what remains
// owed on the lawyer's cases, the cases behind the figures, payments against
// a case, charts of the money per month and of the largest debts, and printing.
class TFStatistic : public QDialog {
    Q_OBJECT
public:
    TFStatistic(TFData &data, GridServices &grids, QWidget *parent = nullptr);

    StatisticsFilter currentFilter() const;
    // The selection the list and the charts show now.
    const BoundQuery &selection() const { return m_selection; }
    QChartView *monthlyChart() const { return m_monthly; }
    QChartView *debtorsChart() const { return m_debtors; }

    // Shows the window modally, maximised (through the prompter).
    static void run(TFData &data, GridServices &grids, QWidget *parent);

public slots:
    // Figures, list and charts for the scope and the dates.
    void recompute();
    // The list and charts for the search text (the figures stay).
    void search();
    // Records a payment against the selected case.
    void pay();
    void printList();

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    // Reruns the list and the charts on m_selection, keeping the selected case.
    void reloadList();
    std::optional<int> currentRow() const;

    TFData &m_data;
    GridServices &m_grids;
    BoundQuery m_selection;
    bool m_ranged = false;
    QComboBox *m_scope;
    QCheckBox *m_range;
    QDateEdit *m_from;
    QDateEdit *m_to;
    QLineEdit *m_search;
    QTableView *m_grid;
    MoneyQueryModel *m_model;
    QChartView *m_monthly;
    QChartView *m_debtors;
    QLabel *m_count;
    QLabel *m_fees;
    QLabel *m_paid;
    QLabel *m_rest;
    bool m_restored = false;
};

} // namespace maktab
