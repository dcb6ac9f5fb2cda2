/*
 * Shows financial statistics over one selection of cases: the filter controls build it through
 * StatisticsStore::filter() and the search box replaces it through StatisticsStore::search().
 * recompute() refreshes the four totals and then calls reloadList(), which reruns the case list
 * and both charts on m_selection. search() calls only reloadList(), so the totals always follow
 * the filter controls, never the search text. m_ranged records whether the current selection came
 * from a dated filter, which decides whether the monthly chart is limited to the range. pay() and
 * printList() both work on the current selection, and grid column widths are restored once on
 * first show and saved on hide.
 */
#include "finance/TFStatistic.h"

#include "clients/PaymentStore.h"
#include "clients/TFPAIEMET.h"
#include "core/TFData.h"
#include "documents/PrintedLists.h"
#include "finance/FinanceCharts.h"
#include "finance/FinanceReports.h"
#include "finance/MoneyQueryModel.h"
#include "finance/TPrinter.h"
#include "ui/DbGuard.h"
#include "ui/GridServices.h"
#include "ui/Prompter.h"

#include <QChart>
#include <QChartView>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

namespace maktab {

namespace {

const QString kCaption = QStringLiteral("احصائيات");
const QString kGridName = QStringLiteral("Statistic");

// Follows the column order of StatisticsStore::listQuery(). Columns from ColId onward are hidden
// data, used to find the case and client behind a row.
enum Column { ColNum, ColClient, ColCredit, ColSubject, ColAgainst, ColNature, ColVerdict, ColCourt, ColFee,
              ColPaid, ColRest, ColId, ColClientId, ColClient2, ColOpened };

// The view gives up ownership of the chart it replaces, so the old chart is deleted here after the
// swap.
void replaceChart(QChartView *view, QChart *chart)
{
    QChart *old = view->chart();
    view->setChart(chart);
    delete old;
}

QDateEdit *longDate(const char *name)
{
    auto *e = new QDateEdit(QDate::currentDate());
    e->setObjectName(QLatin1String(name));
    e->setCalendarPopup(true);
    // Arabic (Algeria) locale so the long format spells out weekday and month names.
    e->setLocale(QLocale(QLocale::Arabic, QLocale::Algeria));
    e->setDisplayFormat(QStringLiteral("dddd d MMMM yyyy"));
    return e;
}

} // namespace

TFStatistic::TFStatistic(TFData &data, GridServices &grids, QWidget *parent)
    : QDialog(parent)
    , m_data(data)
    , m_grids(grids)
{
    setObjectName(QStringLiteral("TFStatistic"));
    setWindowTitle(kCaption);
    setLayoutDirection(Qt::RightToLeft);
    setWindowFlag(Qt::WindowMaximizeButtonHint);
    resize(1340, 700);

    m_scope = new QComboBox;
    m_scope->setObjectName(QStringLiteral("cbScope"));
    m_scope->addItems({QStringLiteral("جميع قضايا المكتب"), QStringLiteral("القضايا المدانة فقط")});
    m_scope->setAccessibleName(QStringLiteral("القضايا المعنية"));
    m_range = new QCheckBox(QStringLiteral("حسب تاريخ ايداع الملف"));
    m_range->setObjectName(QStringLiteral("chkRange"));
    m_from = longDate("dtFrom");
    m_to = longDate("dtTo");
    auto *fromLabel = new QLabel(QStringLiteral("مـــن  :"));
    fromLabel->setBuddy(m_from);
    auto *toLabel = new QLabel(QStringLiteral("الى    :"));
    toLabel->setBuddy(m_to);
    m_search = new QLineEdit;
    m_search->setObjectName(QStringLiteral("edtSearch"));
    m_search->setPlaceholderText(QStringLiteral("بحث بالموكل , الخصم ,  الرقم "));
    m_search->setAccessibleName(QStringLiteral("بحث"));

    m_model = new MoneyQueryModel(this);
    // Money columns are named by index, so they must stay in line with the Column enum.
    m_model->setMoneyColumns({ColCredit, ColFee, ColPaid, ColRest});
    m_grid = new QTableView;
    m_grid->setObjectName(QStringLiteral("DBGrid1"));
    m_grid->setModel(m_model);
    GridServices::setUpRowList(m_grid);
    m_grid->verticalHeader()->setDefaultSectionSize(30);

    m_monthly = new QChartView;
    m_monthly->setObjectName(QStringLiteral("chartMonthly"));
    m_monthly->setAccessibleName(QStringLiteral("الاتعاب والمبالغ المحصلة حسب الشهر"));
    m_monthly->setRenderHint(QPainter::Antialiasing);
    m_debtors = new QChartView;
    m_debtors->setObjectName(QStringLiteral("chartDebtors"));
    m_debtors->setAccessibleName(QStringLiteral("الموكلون الاكثر دينا"));
    m_debtors->setRenderHint(QPainter::Antialiasing);
    auto *chartsPage = new QWidget;
    auto *chartsLayout = new QHBoxLayout(chartsPage);
    chartsLayout->addWidget(m_monthly, 3);
    chartsLayout->addWidget(m_debtors, 2);
    auto *tabs = new QTabWidget;
    tabs->setObjectName(QStringLiteral("tabsView"));
    tabs->addTab(m_grid, QStringLiteral("قائمة القضايا"));
    tabs->addTab(chartsPage, QStringLiteral("رسوم بيانية"));

    auto figure = [](const char *name) {
        auto *l = new QLabel;
        l->setObjectName(QLatin1String(name));
        l->setStyleSheet(QStringLiteral("font-weight: bold; color: #8b0000;"));
        l->setTextInteractionFlags(Qt::TextSelectableByMouse);
        return l;
    };
    m_count = figure("lblCount");
    m_fees = figure("lblFees");
    m_paid = figure("lblPaid");
    m_rest = figure("lblRest");
    auto *figures = new QHBoxLayout;
    const std::pair<QString, QLabel *> captions[] = {{QStringLiteral("عدد القضايا :"), m_count},
                                                     {QStringLiteral("مجموع اتعاب القضايا :  "), m_fees},
                                                     {QStringLiteral("مجموع المبالغ المدفوعة :  "), m_paid},
                                                     {QStringLiteral("مجموع المبالغ المدانة:  "), m_rest}};
    for (const auto &[caption, value] : captions) {
        auto *l = new QLabel(caption);
        l->setBuddy(value);
        figures->addWidget(l);
        figures->addWidget(value);
        figures->addSpacing(24);
    }
    figures->addStretch();

    auto *btnPay = new QPushButton(QStringLiteral("تسديد الاتعاب"));
    btnPay->setObjectName(QStringLiteral("btnPay"));
    auto *btnPrint = new QPushButton(QStringLiteral("طباعة القائمة"));
    btnPrint->setObjectName(QStringLiteral("btnPrint"));

    auto *top = new QHBoxLayout;
    top->addWidget(m_scope);
    top->addSpacing(16);
    top->addWidget(m_range);
    top->addWidget(fromLabel);
    top->addWidget(m_from);
    top->addWidget(toLabel);
    top->addWidget(m_to);
    top->addStretch();
    auto *commands = new QHBoxLayout;
    commands->addWidget(btnPay);
    commands->addWidget(btnPrint);
    commands->addStretch();
    auto *lay = new QVBoxLayout(this);
    lay->addLayout(top);
    lay->addWidget(m_search);
    lay->addWidget(tabs, 1);
    lay->addLayout(figures);
    lay->addLayout(commands);

    // Every filter control recomputes at once, totals included; the search box reloads only the
    // list and charts.
    connect(m_scope, &QComboBox::currentIndexChanged, this, &TFStatistic::recompute);
    connect(m_range, &QCheckBox::toggled, this, &TFStatistic::recompute);
    connect(m_from, &QDateEdit::dateChanged, this, &TFStatistic::recompute);
    connect(m_to, &QDateEdit::dateChanged, this, &TFStatistic::recompute);
    connect(m_search, &QLineEdit::textChanged, this, &TFStatistic::search);
    connect(btnPay, &QPushButton::clicked, this, &TFStatistic::pay);
    connect(btnPrint, &QPushButton::clicked, this, &TFStatistic::printList);
    connect(m_grid, &QTableView::doubleClicked, this, &TFStatistic::pay);
    // Fills the window before it is first shown.
    recompute();
}

void TFStatistic::run(TFData &data, GridServices &grids, QWidget *parent)
{
    TFStatistic window(data, grids, parent);
    window.setWindowState(window.windowState() | Qt::WindowMaximized);
    prompter().exec(&window);
}

StatisticsFilter TFStatistic::currentFilter() const
{
    StatisticsFilter f;
    f.user = m_data.GetUserID();
    // Index 1 is the second scope entry, the owing-only choice.
    f.owingOnly = m_scope->currentIndex() == 1;
    f.useRange = m_range->isChecked();
    f.from = m_from->date();
    f.to = m_to->date();
    return f;
}

void TFStatistic::recompute()
{
    const StatisticsFilter f = currentFilter();
    // Replaces any search selection, although the search text stays in its box. If the totals
    // query fails, the labels keep their previous values and the list is still reloaded.
    m_selection = StatisticsStore::filter(f);
    m_ranged = f.useRange;
    StatisticsFigures figures;
    if (dbCall(this, kCaption, [&] { figures = StatisticsStore(m_data.db()).figures(m_selection); })) {
        m_count->setText(QString::number(figures.count));
        m_fees->setText(figures.fees);
        m_paid->setText(figures.paid);
        m_rest->setText(figures.rest);
    }
    reloadList();
}

void TFStatistic::search()
{
    // Clearing the search returns to the filter's selection. A search ignores the date range, so
    // m_ranged is false while one is active.
    if (m_search->text().isEmpty()) {
        m_selection = StatisticsStore::filter(currentFilter());
        m_ranged = m_range->isChecked();
    } else {
        m_selection = StatisticsStore::search(m_search->text(), m_data.GetUserID());
        m_ranged = false;
    }
    reloadList();
}

void TFStatistic::reloadList()
{
    const std::optional<int> row = currentRow();
    // Case id 0 means nothing was selected, so no row is restored.
    const qint64 keep = row ? m_model->index(*row, ColId).data().toLongLong() : 0;
    const StatisticsFilter f = currentFilter();
    QList<MonthAmounts> months;
    QList<ClientOwing> debtors;
    const bool ok = dbCall(this, kCaption, [&] {
        m_model->setQuery(StatisticsStore::listQuery(m_selection).run(m_data.db()));
        const StatisticsStore store(m_data.db());
        // The range is passed only when the selection came from a dated filter; `f` holds the
        // dates as they are in the widgets now.
        months = store.monthly(m_selection, m_ranged ? &f : nullptr);
        debtors = store.topDebtors(m_selection);
    });
    // On a database failure the list is emptied and the charts are drawn from whatever lists were
    // filled before the failure.
    if (!ok)
        m_model->clear();
    const QStringList titles{QStringLiteral("رقم القضية"),     QStringLiteral("اسم الموكل"),
                             QStringLiteral("المبلغ المدان"),   QStringLiteral("موضوع القضية"),
                             QStringLiteral("اسم الخصم"),       QStringLiteral("القسم / الغرفة"),
                             QStringLiteral("الحكم / القرار"),  QStringLiteral("الجهة القضائية"),
                             QStringLiteral("اتعاب القضية"),    QStringLiteral("المبلغ المدفوع"),
                             QStringLiteral("المبلغ الباقي")};
    for (int i = 0; i < titles.size(); ++i)
        m_model->setHeaderData(i, Qt::Horizontal, titles[i]);
    // Only the first kVisibleColumns columns show; the id, client id, extra clients and opening
    // date stay hidden.
    for (int c = StatisticsStore::kVisibleColumns; c < m_model->columnCount(); ++c)
        m_grid->setColumnHidden(c, true);
    replaceChart(m_monthly, financeCharts::feesAndPayments(months));
    replaceChart(m_debtors, financeCharts::topDebtors(debtors));
    // Restores the previous selection by case id rather than by row. For example, if case 42 moves
    // from row 3 to row 5 after the reload, row 5 is selected. If the case has gone, the first row
    // is selected instead.
    for (int r = 0; keep && r < m_model->rowCount(); ++r)
        if (m_model->index(r, ColId).data().toLongLong() == keep) {
            m_grid->setCurrentIndex(m_model->index(r, ColNum));
            return;
        }
    if (m_model->rowCount() > 0)
        m_grid->setCurrentIndex(m_model->index(0, ColNum));
}

std::optional<int> TFStatistic::currentRow() const
{
    const QModelIndex idx = m_grid->currentIndex();
    if (!idx.isValid())
        return std::nullopt;
    return idx.row();
}

void TFStatistic::pay()
{
    const std::optional<int> row = currentRow();
    if (!row)
        return;
    auto value = [&](int column) { return m_model->index(*row, column).data(Qt::EditRole); };
    PaymentForm form;
    // The extra clients follow the main client on a second line.
    form.clients = value(ColClient).toString() + QLatin1Char('\n') + value(ColClient2).toString();
    form.caseNumber = value(ColNum).toString();
    form.fee = value(ColFee).toDouble();
    form.owed = PaymentStore::money(value(ColCredit).toDouble());
    const qint64 client = value(ColClientId).toLongLong();
    const qint64 caseId = value(ColId).toLongLong();
    // The dialog saves before it closes, so a refused payment keeps the amount typed.
    if (!TFPAIEMET::ask(this, form, [&](double amount) { PaymentStore(m_data.db()).addPayment(client, caseId, amount); }))
        return;
    // The figures follow the payment too, not only the list.
    StatisticsFigures figures;
    // Totals are computed on the filter, not on m_selection, so a search in progress does not
    // change them; this matches search().
    if (dbCall(this, kCaption, [&] { figures = StatisticsStore(m_data.db()).figures(StatisticsStore::filter(currentFilter())); })) {
        m_count->setText(QString::number(figures.count));
        m_fees->setText(figures.fees);
        m_paid->setText(figures.paid);
        m_rest->setText(figures.rest);
    }
    reloadList();
}

void TFStatistic::printList()
{
    QString title = QStringLiteral("احصائيات مالية");
    // Cancelling the title prompt prints nothing.
    if (!TPrinter::askTitle(this, title))
        return;
    QString office;
    QList<StatisticsRow> rows;
    QList<MonthAmounts> months;
    QList<ClientOwing> debtors;
    const StatisticsFilter f = currentFilter();
    // Every read shares one dbCall, so a failure in any of them stops the printout entirely.
    if (!dbCall(this, kCaption, [&] {
            const StatisticsStore store(m_data.db());
            office = PrintedLists::officeHeading(m_data.db());
            // Prints m_selection, so an active search prints the search results.
            rows = store.rows(m_selection);
            months = store.monthly(m_selection, m_ranged ? &f : nullptr);
            debtors = store.topDebtors(m_selection);
        }))
        return;
    // The charts are rendered to fixed-size images for the printed report.
    const QList<QImage> charts{financeCharts::render(financeCharts::feesAndPayments(months), QSize(900, 420)),
                               financeCharts::render(financeCharts::topDebtors(debtors), QSize(900, 420))};
    FinanceReports::statistics(office, title, rows, charts).preview(this);
}

void TFStatistic::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Runs on the first show only. Defaults are set first so that widths the user saved, applied
    // by ReconaizeGrid, override them.
    if (!m_restored) {
        // Default widths let every column fit a 1366-pixel screen; widths the user saved win.
        const int widths[] = {105, 140, 115, 140, 120, 110, 110, 120, 105, 105, 105};
        for (int c = 0; c < StatisticsStore::kVisibleColumns; ++c)
            m_grid->setColumnWidth(c, widths[c]);
        m_grids.ReconaizeGrid(m_grid, kGridName);
        m_restored = true;
    }
}

void TFStatistic::hideEvent(QHideEvent *event)
{
    // A window that was never shown saves nothing, so it cannot overwrite the stored layout with
    // unrestored widths.
    if (m_restored)
        m_grids.SaveReconaizeGrid(m_grid, kGridName);
    QDialog::hideEvent(event);
}

} // namespace maktab
