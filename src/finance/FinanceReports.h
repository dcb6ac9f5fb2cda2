#pragma once
#include "finance/ExpenseStore.h"
#include "finance/StatisticsStore.h"
#include "ui/ReportPrinter.h"

#include <QImage>
#include <QList>

namespace maktab {

// The printed expenses list and the printed financial statistics, each
// followed by its charts. Layouts only: no database, no window.
class FinanceReports {
public:
    // Lines numbered from 1 in list order; the total of Fac_HT at the end.
    static ReportPrinter expenses(const QString &title, const QList<ExpenseRecord> &rows, const QImage &chart);
    // The office name at the top right, the title centred (a default when empty), one line per case.
    static ReportPrinter statistics(const QString &office, const QString &title, const QList<StatisticsRow> &rows,
                                    const QList<QImage> &charts);

    // "1,234.50 دج"
    static QString amount(double value);
};

} // namespace maktab
