/*
 * Appointments window: a row of checkable tool buttons chooses a period, and reload fetches either
 * that period's list or one searched day's list through AlertStore. It keeps the records in m_rows
 * and rebuilds the table model from them. m_period set to -1 means a date search is active, and
 * selectPeriod clears the searched date. The add and edit commands open TFAMAlert and then reload,
 * reselecting the saved row by id; delete asks for confirmation first. The grid is registered with
 * GridServices on opening, and its layout is saved again in done.
 */
#include "agenda/TFAlert.h"

#include "agenda/TFAMAlert.h"
#include "cases/TFSelectDate.h"
#include "core/TFData.h"
#include "ui/DbGuard.h"
#include "ui/Formats.h"
#include "ui/GridServices.h"
#include "ui/Prompter.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

namespace maktab {

namespace {
// One caption per AlertStore::Period value, in enum order; the index doubles as the button id.
const char *const kPeriods[AlertStore::kPeriodCount] = {"المواعيد السابقة",   "مواعيد اليوم",
                                                        "مواعيد الغد",        "مواعيد هذا الأسبوع",
                                                        "مواعيد هذا الشهر", "المواعيد القادمة"};
struct Column {
    const char *title;
    int width;
};
// The first column numbers the rows: the appointment's key is internal.
const Column kColumns[] = {{"الرقم", 66},         {"الموضوع", 277},      {"تاريخ الموعد", 138},
                           {"وقت الموعد", 129}, {"الشخص المعني", 173}, {"الموضوع", 381}};
// The name the grid is registered and saved under in GridServices.
const QString kGridName = QStringLiteral("Alert");
} // namespace

TFAlert::TFAlert(TFData &data, GridServices &grids, QWidget *parent, const QDate &today)
    : QDialog(parent)
    , m_data(data)
    , m_grids(grids)
    , m_today(today)
{
    setObjectName(QStringLiteral("FAlert"));
    setWindowTitle(QStringLiteral("مواعيد "));
    setLayoutDirection(Qt::RightToLeft);
    setModal(true);
    auto *layout = new QVBoxLayout(this);

    auto *tabRow = new QHBoxLayout;
    tabRow->setSpacing(2);
    m_tabs = new QButtonGroup(this);
    // Button id i equals the Period value, so idClicked delivers the period straight to
    // selectPeriod.
    for (int i = 0; i < AlertStore::kPeriodCount; ++i) {
        auto *b = new QToolButton(this);
        b->setObjectName(QStringLiteral("TabPeriod%1").arg(i));
        b->setText(QString::fromUtf8(kPeriods[i]));
        b->setCheckable(true);
        b->setFixedSize(200, 40);
        m_tabs->addButton(b, i);
        tabRow->addWidget(b);
    }
    tabRow->addStretch(1);
    layout->addLayout(tabRow);
    connect(m_tabs, &QButtonGroup::idClicked, this, &TFAlert::selectPeriod);

    auto *commands = new QHBoxLayout;
    // Each command button has autoDefault off so Enter does not fire it, and it calls its slot
    // when clicked.
    auto command = [this, commands](const char *name, const char *caption, void (TFAlert::*slot)()) {
        auto *b = new QPushButton(QString::fromUtf8(caption), this);
        b->setObjectName(QLatin1String(name));
        b->setAutoDefault(false);
        connect(b, &QPushButton::clicked, this, slot);
        commands->addWidget(b);
    };
    command("btnSearchDate", "بحث بالتاريخ", &TFAlert::searchByDate);
    command("btnAdd", "إضافة تنبيه", &TFAlert::addAlert);
    command("btnEdit", "تعديل التنبيه", &TFAlert::editAlert);
    command("btnDelete", "حذف التنبيه", &TFAlert::deleteAlert);
    commands->addStretch(1);
    layout->addLayout(commands);

    // One model column per kColumns entry; the first shows a row number, not the appointment's
    // key.
    m_model = new QStandardItemModel(0, int(std::size(kColumns)), this);
    for (int c = 0; c < int(std::size(kColumns)); ++c)
        m_model->setHeaderData(c, Qt::Horizontal, QString::fromUtf8(kColumns[c].title));
    m_grid = new QTableView(this);
    m_grid->setObjectName(QStringLiteral("DBGrid1"));
    m_grid->setAccessibleName(QStringLiteral("قائمة المواعيد"));
    m_grid->setModel(m_model);
    GridServices::setUpRowList(m_grid);
    m_grid->setAlternatingRowColors(true);
    m_grid->verticalHeader()->setDefaultSectionSize(30);
    m_grid->horizontalHeader()->setStretchLastSection(true);
    for (int c = 0; c < int(std::size(kColumns)); ++c)
        m_grid->setColumnWidth(c, kColumns[c].width);
    // The same kGridName is passed to SaveReconaizeGrid in done.
    m_grids.ReconaizeGrid(m_grid, kGridName);
    // Double-clicking edits the row; on an empty list editAlert adds instead.
    connect(m_grid, &QTableView::doubleClicked, this, &TFAlert::editAlert);
    layout->addWidget(m_grid, 1);
    resize(1240, 600);

    // The window opens on the past-appointments tab.
    m_tabs->button(0)->setChecked(true);
    selectPeriod(AlertStore::Past);
}

void TFAlert::selectPeriod(int period)
{
    m_period = period;
    // Clearing the searched date with m_period set makes reload use the period list.
    m_searchDate = {};
    if (auto *b = m_tabs->button(period))
        b->setChecked(true);
    reload();
}

int TFAlert::currentRow() const
{
    const QModelIndex i = m_grid->currentIndex();
    // Returns -1 when there is no current index or the index lies past m_rows.
    return i.isValid() && i.row() < m_rows.size() ? i.row() : -1;
}

void TFAlert::setCurrentRow(int row) { m_grid->selectRow(row); }

void TFAlert::reload(const QString &selectId)
{
    QList<AlertRecord> rows;
    // On a database error dbCall returns false and the previously shown rows stay untouched.
    const bool ok = dbCall(this, windowTitle(), [&] {
        AlertStore store(m_data.db());
        rows = m_period >= 0 ? store.period(m_period, m_today) : store.onDate(m_searchDate);
    });
    if (!ok)
        return;
    m_rows = rows;
    m_model->setRowCount(0);
    // The first row is selected by default, and a row whose id matches selectId is chosen instead;
    // reload("42") with id "42" at position 3 selects row 3.
    int select = m_rows.isEmpty() ? -1 : 0;
    for (int i = 0; i < m_rows.size(); ++i) {
        const AlertRecord &r = m_rows.at(i);
        QList<QStandardItem *> items = {new QStandardItem(QString::number(i + 1)), new QStandardItem(r.topic),
                                        new QStandardItem(fmt::date(r.date)),      new QStandardItem(fmt::time(r.time)),
                                        new QStandardItem(r.client),               new QStandardItem(r.subject)};
        m_model->appendRow(items);
        if (!selectId.isEmpty() && r.id == selectId)
            select = i;
    }
    if (select >= 0)
        m_grid->selectRow(select);
}

void TFAlert::searchByDate()
{
    TFSelectDate dialog(this, m_today);
    if (prompter().exec(&dialog) != QDialog::Accepted)
        return;
    // An exclusive group always keeps one button checked, so exclusivity is switched off to clear
    // them all and then restored.
    m_tabs->setExclusive(false);
    for (QAbstractButton *b : m_tabs->buttons())
        b->setChecked(false);
    m_tabs->setExclusive(true);
    // -1 makes reload call onDate with the chosen day.
    m_period = -1;
    m_searchDate = dialog.selectedDate();
    reload();
}

void TFAlert::addAlert()
{
    QString id;
    // The new appointment is dated m_today whatever tab is shown; its id is selected only if the
    // reloaded list contains it.
    if (TFAMAlert::addNew(m_data.db(), m_today, this, &id))
        reload(id);
}

void TFAlert::editAlert()
{
    const int row = currentRow();
    // With no current row, an empty list opens the add dialog instead, and a non-empty one does
    // nothing.
    if (row < 0) {
        if (m_rows.isEmpty())
            addAlert();
        return;
    }
    // The editor starts from the cached record in m_rows, not from a fresh read.
    TFAMAlert editor(m_data.db(), m_rows.at(row), this);
    if (prompter().exec(&editor) == QDialog::Accepted)
        reload(editor.savedId());
}

void TFAlert::deleteAlert()
{
    const int row = currentRow();
    if (row < 0)
        return;
    const QString id = m_rows.at(row).id;
    // reload runs whether the deletion was confirmed, refused or failed.
    if (prompter().confirm(this, windowTitle(), QStringLiteral("هل تريد حذف هذا التنبيه حقا ؟")))
        dbCall(this, windowTitle(), [&] { AlertStore(m_data.db()).remove(id); });
    reload();
}

void TFAlert::done(int result)
{
    // The grid's layout is saved whatever the result, before the dialog closes.
    m_grids.SaveReconaizeGrid(m_grid, kGridName);
    QDialog::done(result);
}

} // namespace maktab
