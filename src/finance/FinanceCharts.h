#pragma once
#include "finance/ExpenseStore.h"
#include "finance/StatisticsStore.h"

#include <QImage>
#include <QList>
#include <QSize>

class QChart;

namespace maktab {

// The pictures of the finance windows, built from the stores' sums so that a
// chart always shows what the list beside it selects. Each chart is new and
// owned by the caller (a QChartView takes it).
namespace financeCharts {

// Label of the expenses saved without a kind.
extern const QString kNoKind;

// Horizontal bars: one per kind, the sum of its expenses.
QChart *expensesByKind(const QList<KindTotal> &totals);
// Bars per month: fees agreed ("الاتعاب المتفق عليها") and payments received ("المبالغ المحصلة").
QChart *feesAndPayments(const QList<MonthAmounts> &months);
// Horizontal bars: the clients who owe the most.
QChart *topDebtors(const QList<ClientOwing> &clients);

// The chart drawn on a white image of `size` pixels (for printing); takes `chart`.
QImage render(QChart *chart, const QSize &size);

} // namespace financeCharts
} // namespace maktab
