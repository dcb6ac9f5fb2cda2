/*
 * Shows the office expenses as a grid, a chart of sums per kind and a total, filtered by a kind
 * tab, a search text, a month and a year. Every filter control leads to filter(), which builds an
 * ExpenseFilter through currentFilter(), reruns the list, the total and the per-kind sums through
 * ExpenseStore, and then reselects the previously selected row by its id. loadKinds() refills the
 * tabs from the stored kinds. It must run before filter() whenever kinds may have changed, so add,
 * edit and delete call both, in that order. A false result from dbCall ends the action.
 */
#include "finance/TListe_Charge.h"
#include "ui/GridServices.h"

#include "core/DbError.h"
#include "core/TFData.h"
#include "finance/FinanceCharts.h"
#include "finance/FinanceReports.h"
#include "finance/MoneyQueryModel.h"
#include "finance/TADD_Charge.h"
#include "finance/TPrinter.h"
#include "ui/DbGuard.h"
#include "ui/Prompter.h"

#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QShowEvent>
#include <QSpinBox>
#include <QSplitter>
#include <QTabBar>
#include <QTableView>
#include <QVBoxLayout>
#include <algorithm>

namespace maktab {

namespace {
const QString kCaption = QStringLiteral("المصاريف");
// Column positions in the list query's result. ColId and ColKind are read from the model but
// hidden in the grid.
enum Column { ColId, ColParty, ColDesc, ColDate, ColAmount, ColKind };
} // namespace

TListe_Charge::TListe_Charge(TFData &data, QWidget *parent)
    : QWidget(parent)
    , m_data(data)
{
    setObjectName(QStringLiteral("TListe_Charge"));
    setWindowTitle(kCaption);
    setLayoutDirection(Qt::RightToLeft);
    resize(1340, 680);

    m_tabs = new QTabBar;
    m_tabs->setObjectName(QStringLiteral("TabKinds"));
    m_tabs->setFixedHeight(30);
    m_tabs->setExpanding(false);
    m_tabs->setAccessibleName(QStringLiteral("نوع الصرف"));

    auto mk = [](const QString &text, const char *name) {
        auto *b = new QPushButton(text);
        b->setObjectName(QLatin1String(name));
        return b;
    };
    auto *btnAdd = mk(QStringLiteral("اضافة  جديد"), "btnAdd");
    auto *btnEdit = mk(QStringLiteral("تعديل"), "btnEdit");
    auto *btnPrint = mk(QStringLiteral("طباعة القائمة"), "btnPrint");
    m_search = new QLineEdit;
    m_search->setObjectName(QStringLiteral("edtSearch"));
    m_search->setPlaceholderText(QStringLiteral("بحث"));
    m_search->setAccessibleName(QStringLiteral("بحث"));
    m_month = new QComboBox;
    m_month->setObjectName(QStringLiteral("cbMonth"));
    m_month->setAccessibleName(QStringLiteral("الشهر"));
    // Index 0 is the "every month" entry, so indexes 1 to 12 match month numbers and go into the
    // filter unchanged.
    m_month->addItems({QStringLiteral("......."), QStringLiteral("Janvier"), QStringLiteral("Février"),
                       QStringLiteral("Mars"), QStringLiteral("Avril"), QStringLiteral("Mai"), QStringLiteral("Juin"),
                       QStringLiteral("Juillet"), QStringLiteral("Août"), QStringLiteral("Septembre"),
                       QStringLiteral("Octobre"), QStringLiteral("Novembre"), QStringLiteral("Décembre")});
    m_year = new QSpinBox;
    m_year->setObjectName(QStringLiteral("spYear"));
    m_year->setAccessibleName(QStringLiteral("السنة"));
    // The lowest value stands for "every year".
    m_year->setRange(0, 9999);
    m_year->setSpecialValueText(QStringLiteral("......."));
    m_year->setMinimumWidth(90);
    const QDate today = QDate::currentDate();
    // The current month and year are set before any signal is connected below, so no query runs
    // during construction. The first load comes from showEvent.
    m_year->setValue(today.year());
    m_month->setCurrentIndex(today.month());

    m_model = new MoneyQueryModel(this);
    m_model->setMoneyColumns({ColAmount});
    m_model->setDateColumns({ColDate});
    m_grid = new QTableView;
    m_grid->setObjectName(QStringLiteral("DBGrid1"));
    m_grid->setModel(m_model);
    GridServices::setUpRowList(m_grid);
    m_grid->setContextMenuPolicy(Qt::CustomContextMenu);
    m_grid->horizontalHeader()->setStretchLastSection(true);

    m_chart = new QChartView;
    m_chart->setObjectName(QStringLiteral("chartKinds"));
    m_chart->setRenderHint(QPainter::Antialiasing);
    m_chart->setMinimumWidth(380);
    m_chart->setAccessibleName(QStringLiteral("المصاريف حسب النوع"));

    m_total = new QLabel;
    m_total->setObjectName(QStringLiteral("lblTotal"));
    m_total->setStyleSheet(QStringLiteral("font-size: 14pt; font-weight: bold; padding: 4px;"));

    auto *bar = new QHBoxLayout;
    bar->addWidget(btnAdd);
    bar->addWidget(btnEdit);
    bar->addWidget(m_search, 1);
    bar->addWidget(m_month);
    bar->addWidget(m_year);
    bar->addWidget(btnPrint);
    auto *split = new QSplitter(Qt::Horizontal);
    split->addWidget(m_grid);
    split->addWidget(m_chart);
    split->setStretchFactor(0, 3);
    split->setStretchFactor(1, 2);
    auto *lay = new QVBoxLayout(this);
    lay->addWidget(m_tabs);
    lay->addLayout(bar);
    lay->addWidget(split, 1);
    lay->addWidget(m_total);

    connect(btnAdd, &QPushButton::clicked, this, &TListe_Charge::addExpense);
    connect(btnEdit, &QPushButton::clicked, this, &TListe_Charge::editExpense);
    connect(btnPrint, &QPushButton::clicked, this, &TListe_Charge::printList);
    connect(m_grid, &QTableView::doubleClicked, this, &TListe_Charge::editExpense);
    connect(m_grid, &QTableView::customContextMenuRequested, this, [this](const QPoint &pos) {
        if (!m_grid->indexAt(pos).isValid())
            return;
        // The clicked row becomes current first, because editExpense and deleteExpense read their
        // row through currentExpense(). A click outside any row opens no menu.
        m_grid->setCurrentIndex(m_grid->indexAt(pos));
        QMenu menu(this);
        menu.addAction(QStringLiteral("تعديل"), this, &TListe_Charge::editExpense);
        menu.addAction(QStringLiteral("حذف"), this, &TListe_Charge::deleteExpense);
        menu.exec(m_grid->viewport()->mapToGlobal(pos));
    });
    connect(m_tabs, &QTabBar::currentChanged, this, [this] {
        // loadKinds() fires this signal several times while it rebuilds the tabs. The flag stops
        // each of those from running a query, and its callers run filter() once afterwards.
        if (!m_loadingKinds)
            filter();
    });
    connect(m_search, &QLineEdit::textChanged, this, &TListe_Charge::filter);
    connect(m_month, &QComboBox::currentIndexChanged, this, &TListe_Charge::filter);
    connect(m_year, &QSpinBox::valueChanged, this, &TListe_Charge::filter);
}

TListe_Charge *TListe_Charge::open(TFData &data, QWidget *parent)
{
    // WA_DeleteOnClose frees the window when it is closed. Qt::Window keeps it a separate
    // top-level window even when it has a parent.
    auto *w = new TListe_Charge(data, parent);
    w->setAttribute(Qt::WA_DeleteOnClose);
    w->setWindowFlag(Qt::Window);
    w->show();
    return w;
}

void TListe_Charge::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Only a show requested by the program reloads. Spontaneous shows from the window system, such
    // as restoring a minimized window, keep the current list.
    if (!event->spontaneous()) {
        loadKinds();
        filter();
    }
}

ExpenseFilter TListe_Charge::currentFilter() const
{
    ExpenseFilter f;
    // Month 0 places no month restriction.
    f.month = m_month->currentIndex();
    if (m_year->value() != m_year->minimum())
        f.year = m_year->value();
    f.search = m_search->text();
    // Tab 0 sets no kind. Any later tab filters by its text.
    if (m_tabs->currentIndex() > 0)
        f.kind = m_tabs->tabText(m_tabs->currentIndex());
    return f;
}

void TListe_Charge::loadKinds()
{
    QStringList kinds;
    // When the kinds cannot be read, the tabs stay as they were.
    if (!dbCall(this, kCaption, [&] { kinds = ExpenseStore(m_data.db()).kinds(); }))
        return;
    const int index = m_tabs->currentIndex();
    // The kind to keep is remembered by its text, because tab indexes change with the new list.
    const QString keep = index > 0 ? m_tabs->tabText(index) : QString();
    m_loadingKinds = true;
    while (m_tabs->count() > 0)
        m_tabs->removeTab(0);
    for (const QString &kind : kinds)
        m_tabs->addTab(kind);
    // The same tab when it still holds the kind, else the kind's first tab, else every kind.
    int select = keep.isEmpty() ? 0 : std::max(0, int(kinds.indexOf(keep)));
    // An index that still holds the same text wins over indexOf, which finds only the first match.
    // With kinds A, B, C, B and tab 3 selected, indexOf gives 1, but tab 3 is kept.
    if (index > 0 && index < kinds.size() && kinds[index] == keep)
        select = index;
    m_tabs->setCurrentIndex(select);
    m_loadingKinds = false;
}

void TListe_Charge::filter()
{
    const ExpenseFilter f = currentFilter();
    // The selected expense's id is taken before the query replaces the rows, so the same expense
    // can be reselected afterwards.
    const std::optional<qint64> keep = currentExpense();
    ExpenseStore store(m_data.db());
    double total = 0;
    QList<KindTotal> byKind;
    const bool ok = dbCall(this, kCaption, [&] {
        m_model->setQuery(ExpenseStore::listQuery(f).run(m_data.db()));
        total = store.total(f);
        byKind = store.totalsByKind(f);
    });
    // On failure the grid is emptied rather than left showing rows from the previous filter. Total
    // and byKind keep whatever the lambda set before it failed, starting from 0 and empty.
    if (!ok)
        m_model->clear();
    const QStringList titles{QString(), QStringLiteral("الجهة المستلمة"), QStringLiteral("تفاصيل"),
                             QStringLiteral("التاريخ"), QStringLiteral("المبلغ"), QString()};
    // Titles are written on every run. The hidden id and kind columns get empty ones.
    for (int i = 0; i < titles.size(); ++i)
        m_model->setHeaderData(i, Qt::Horizontal, titles[i]);
    m_grid->setColumnHidden(ColId, true);
    m_grid->setColumnHidden(ColKind, true);
    // Widths are applied only once the query has produced all six columns. After a failed first
    // load, sizing waits for a later run.
    if (!m_sized && m_model->columnCount() > ColKind) {
        // Once: later filters keep what the user dragged.
        const std::pair<int, int> widths[] = {{ColParty, 166}, {ColDesc, 428}, {ColDate, 157}, {ColAmount, 184}};
        for (const auto &[column, width] : widths)
            m_grid->setColumnWidth(column, width);
        m_sized = true;
    }
    m_total->setText(ExpenseStore::totalText(total));
    // QChartView releases the chart it replaces without deleting it. The old chart is therefore
    // fetched first and deleted after the swap.
    QChart *old = m_chart->chart();
    m_chart->setChart(financeCharts::expensesByKind(byKind));
    delete old;
    // selectExpense does nothing when the kept id is no longer listed under the new filter.
    if (keep)
        selectExpense(*keep);
}

std::optional<qint64> TListe_Charge::currentExpense() const
{
    const QModelIndex idx = m_grid->currentIndex();
    if (!idx.isValid())
        return std::nullopt;
    // The id is read from ColId of the current row, whatever column was clicked. A cell that
    // cannot be converted gives 0.
    return m_model->index(idx.row(), ColId).data().toLongLong();
}

void TListe_Charge::selectExpense(qint64 id)
{
    for (int r = 0; r < m_model->rowCount(); ++r)
        if (m_model->index(r, ColId).data().toLongLong() == id) {
            // ColParty is selected because ColId is hidden. The scan stops at the first row with
            // the id.
            m_grid->setCurrentIndex(m_model->index(r, ColParty));
            return;
        }
}

void TListe_Charge::addExpense()
{
    QStringList kinds;
    // The kinds are read before the dialog opens so that it can offer them. A failed read opens no
    // dialog.
    if (!dbCall(this, kCaption, [&] { kinds = ExpenseStore(m_data.db()).kinds(); }))
        return;
    ExpenseRecord r;
    r.date = QDate::currentDate();
    const ExpenseStore store(m_data.db());
    // The insert runs in the dialog's callback and stores the new id in r.id, which selectExpense
    // uses below. A cancelled dialog changes nothing.
    if (!TADD_Charge::edit(this, m_data.db(), kinds, r, [&](const ExpenseRecord &e) { r.id = store.insert(e); }))
        return;
    // The new expense and a kind it brought show at once.
    loadKinds();
    filter();
    // filter() first restores the old selection. This call then moves it to the new expense, if
    // that expense matches the current filter.
    selectExpense(r.id);
}

void TListe_Charge::editExpense()
{
    const std::optional<qint64> id = currentExpense();
    if (!id)
        return;
    QStringList kinds;
    std::optional<ExpenseRecord> r;
    const ExpenseStore store(m_data.db());
    if (!dbCall(this, kCaption, [&] {
            kinds = store.kinds();
            // An expense removed since the list was loaded gives no record, and the edit is
            // dropped.
            r = store.load(*id);
        })
        || !r)
        return;
    // The callback writes the edited record with update. Afterwards filter() keeps the same
    // expense selected by its id.
    if (!TADD_Charge::edit(this, m_data.db(), kinds, *r, [&](const ExpenseRecord &e) { store.update(e); }))
        return;
    loadKinds();
    filter();
}

void TListe_Charge::deleteExpense()
{
    const std::optional<qint64> id = currentExpense();
    if (!id)
        return;
    // Nothing is removed without the user's confirmation.
    if (!prompter().confirm(this, kCaption, QStringLiteral("هل تريد حذف هذا المصروف  ?")))
        return;
    if (!dbCall(this, kCaption, [&] { ExpenseStore(m_data.db()).remove(*id); }))
        return;
    // The removed id is no longer listed, so filter() selects no row for it.
    loadKinds();
    filter();
}

void TListe_Charge::printList()
{
    QString title = QStringLiteral("قائمة مصاريف  ");
    if (!TPrinter::askTitle(this, title))
        return;
    // The printout reruns the query with the current filter rather than copying the grid's rows.
    const ExpenseFilter f = currentFilter();
    QList<ExpenseRecord> rows;
    QList<KindTotal> byKind;
    if (!dbCall(this, kCaption, [&] {
            const ExpenseStore store(m_data.db());
            rows = store.list(f);
            byKind = store.totalsByKind(f);
        }))
        return;
    // The chart is rendered to a 900 by 420 image for the report, separately from the chart on
    // screen.
    const QImage chart = financeCharts::render(financeCharts::expensesByKind(byKind), QSize(900, 420));
    FinanceReports::expenses(title, rows, chart).preview(this);
}

} // namespace maktab
