/*
 * Lets the office edit its calendar: load reads the weekly rest days and the deadline-extension
 * switch, and saveSettings writes them back as one bitmask. The holiday list is kept in m_holidays
 * and mirrored row for row in the grid's model. Selecting a grid row copies that holiday into the
 * date, name and yearly editors. The add, update and remove buttons read those editors, write
 * through a fresh CalendarStore, then call fill to reread the whole list and reselect the affected
 * holiday. load must run before the page is used, since the constructor only builds widgets and
 * leaves the grid empty.
 */
#include "agenda/THolidaysPage.h"
#include "ui/GridServices.h"
#include "ui/Formats.h"

#include "agenda/CalendarStore.h"
#include "core/TFData.h"
#include "ui/DbGuard.h"
#include "ui/DialogParts.h"
#include "ui/Prompter.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>
#include <QVBoxLayout>

namespace maktab {

namespace {
// Title of every message box and database error shown by this page.
const QString kTitle = QStringLiteral("التقويم والعطل");

// autoDefault is off, so the button does not become the one Enter triggers when the page sits
// inside a dialog.
QPushButton *button(const QString &text, const char *name, QWidget *parent)
{
    auto *b = new QPushButton(text, parent);
    b->setObjectName(QLatin1String(name));
    b->setAutoDefault(false);
    return b;
}
} // namespace

THolidaysPage::THolidaysPage(TFData &data, QWidget *parent, const QDate &today)
    : QWidget(parent)
    , m_data(data)
    , m_today(today)
{
    setObjectName(QStringLiteral("HolidaysPage"));
    auto *layout = new QVBoxLayout(this);

    auto *week = new QGroupBox(QStringLiteral("أيام الراحة الأسبوعية"), this);
    auto *weekRow = new QHBoxLayout(week);
    const QLocale arabic(QLocale::Arabic);
    // Saturday first, as the office's week reads.
    const int order[7] = {Qt::Saturday, Qt::Sunday, Qt::Monday, Qt::Tuesday, Qt::Wednesday, Qt::Thursday, Qt::Friday};
    // m_rest is indexed by Qt::DayOfWeek minus one (Monday 0 .. Sunday 6) whatever the display
    // order, so it is sized before the loop assigns by index; Qt::Saturday (6) lands in m_rest[5]
    // yet is added first to the row.
    m_rest.resize(7);
    for (int day : order) {
        auto *box = new QCheckBox(arabic.dayName(day), week);
        // The object name carries the Qt day number, e.g. chkRest6 for Saturday.
        box->setObjectName(QStringLiteral("chkRest%1").arg(day));
        m_rest[day - 1] = box;
        weekRow->addWidget(box);
    }
    weekRow->addStretch(1);
    layout->addWidget(week);

    m_extend = new QCheckBox(QStringLiteral("تمديد الأجل الذي ينتهي في يوم عطلة إلى أول يوم عمل بعده"), this);
    m_extend->setObjectName(QStringLiteral("chkExtendDeadlines"));
    auto *saveRow = new QHBoxLayout;
    saveRow->addWidget(m_extend, 1);
    auto *save = button(QStringLiteral("حفظ الإعدادات"), "btnSaveCalendar", this);
    saveRow->addWidget(save);
    layout->addLayout(saveRow);
    connect(save, &QPushButton::clicked, this, &THolidaysPage::saveSettings);

    auto *list = new QGroupBox(QStringLiteral("العطل الرسمية والقضائية"), this);
    auto *listRow = new QHBoxLayout(list);
    // Three columns: date, name and a mark for yearly holidays; rows are added only by fill.
    m_model = new QStandardItemModel(0, 3, this);
    m_model->setHorizontalHeaderLabels({QStringLiteral("التاريخ"), QStringLiteral("العطلة"), QStringLiteral("كل سنة")});
    m_grid = new QTableView(list);
    m_grid->setObjectName(QStringLiteral("gridHolidays"));
    m_grid->setAccessibleName(QStringLiteral("العطل"));
    m_grid->setModel(m_model);
    GridServices::setUpRowList(m_grid);
    m_grid->setColumnWidth(0, 110);
    m_grid->setColumnWidth(1, 260);
    m_grid->horizontalHeader()->setStretchLastSection(true);
    listRow->addWidget(m_grid, 1);

    auto *editCol = new QVBoxLayout;
    auto *date = new QLabel(QStringLiteral("التاريخ"), list);
    m_date = new QDateEdit(m_today, list);
    m_date->setObjectName(QStringLiteral("dtHoliday"));
    m_date->setCalendarPopup(true);
    dlg::showDayFirst(m_date);
    date->setBuddy(m_date);
    auto *name = new QLabel(QStringLiteral("اسم العطلة"), list);
    m_name = new QLineEdit(list);
    m_name->setObjectName(QStringLiteral("edtHolidayName"));
    dlg::limitToColumn(m_name, m_data.db(), QStringLiteral("holidays"), QStringLiteral("ho_name"));
    name->setBuddy(m_name);
    m_yearly = new QCheckBox(QStringLiteral("في نفس اليوم من كل سنة"), list);
    m_yearly->setObjectName(QStringLiteral("chkYearly"));
    auto *add = button(QStringLiteral("إضافة"), "btnAddHoliday", list);
    auto *update = button(QStringLiteral("تعديل"), "btnUpdateHoliday", list);
    auto *remove = button(QStringLiteral("حذف"), "btnDeleteHoliday", list);
    for (QWidget *w : {static_cast<QWidget *>(date), static_cast<QWidget *>(m_date), static_cast<QWidget *>(name),
                       static_cast<QWidget *>(m_name), static_cast<QWidget *>(m_yearly), static_cast<QWidget *>(add),
                       static_cast<QWidget *>(update), static_cast<QWidget *>(remove)})
        editCol->addWidget(w);
    editCol->addStretch(1);
    listRow->addLayout(editCol);
    layout->addWidget(list, 1);
    auto *note = new QLabel(QStringLiteral("تواريخ الأعياد الهجرية محسوبة بالتقويم الهجري الحسابي، وقد تختلف بيوم "
                                           "أو يومين عن الرؤية: صحّحها هنا عند الإعلان الرسمي."),
                            this);
    note->setWordWrap(true);
    layout->addWidget(note);

    connect(add, &QPushButton::clicked, this, &THolidaysPage::addHoliday);
    connect(update, &QPushButton::clicked, this, &THolidaysPage::updateHoliday);
    connect(remove, &QPushButton::clicked, this, &THolidaysPage::removeHoliday);
    // Moving the grid's current row fills the editors, so update and remove act on the holiday
    // whose values are shown.
    connect(m_grid->selectionModel(), &QItemSelectionModel::currentRowChanged, this, &THolidaysPage::showHoliday);
}

void THolidaysPage::load()
{
    CalendarSettings settings;
    // If the read fails, the default-constructed settings are shown instead and the holiday list
    // is still filled.
    dbCall(this, kTitle, [&] {
        CalendarStore store(m_data.db());
        store.ensureHijriHolidays(m_today);
        settings = store.settings();
    });
    // The loop runs Monday (1) to Sunday (7), matching m_rest's indexing; each box is checked when
    // its day's bit is set in the stored mask.
    for (int day = Qt::Monday; day <= Qt::Sunday; ++day)
        m_rest[day - 1]->setChecked(settings.restDays & WorkingDays::bit(day));
    m_extend->setChecked(settings.extendDeadlines);
    fill(0);
}

void THolidaysPage::fill(int selectId)
{
    QList<Holiday> rows;
    // On a failed read the previous list and grid stay as they were.
    if (!dbCall(this, kTitle, [&] { rows = CalendarStore(m_data.db()).holidays(); }))
        return;
    // m_holidays and the model are rebuilt together so that grid row i describes m_holidays[i],
    // which currentRow and the edit buttons rely on.
    m_holidays = rows;
    m_model->setRowCount(0);
    int select = -1;
    for (int i = 0; i < m_holidays.size(); ++i) {
        const Holiday &h = m_holidays.at(i);
        // A yearly holiday shows only day and month, e.g. 05/07, since showHoliday replaces its
        // year with the current one; others use the full formatted date.
        const QString date = h.yearly ? h.date.toString(QStringLiteral("dd/MM")) : fmt::date(h.date);
        m_model->appendRow({new QStandardItem(date), new QStandardItem(h.name),
                            new QStandardItem(h.yearly ? QStringLiteral("نعم") : QString())});
        if (h.id == selectId)
            select = i;
    }
    // When selectId matches no holiday, this method selects no row.
    if (select >= 0)
        m_grid->selectRow(select);
}

int THolidaysPage::currentRow() const
{
    const QModelIndex i = m_grid->currentIndex();
    // -1 when nothing is current or the row lies past the end of m_holidays.
    return i.isValid() && i.row() < m_holidays.size() ? i.row() : -1;
}

void THolidaysPage::setCurrentRow(int row) { m_grid->selectRow(row); }

void THolidaysPage::showHoliday()
{
    const int row = currentRow();
    if (row < 0)
        return;
    const Holiday &h = m_holidays.at(row);
    // A yearly holiday is shown in the current year: one stored as 2020-01-01 appears as 1 January
    // of m_today's year.
    m_date->setDate(h.yearly ? QDate(m_today.year(), h.date.month(), h.date.day()) : h.date);
    m_name->setText(h.name);
    m_yearly->setChecked(h.yearly);
}

void THolidaysPage::saveSettings()
{
    CalendarSettings s;
    // The mask is rebuilt from the boxes alone, using the same Monday-to-Sunday bits that load
    // reads.
    s.restDays = 0;
    for (int day = Qt::Monday; day <= Qt::Sunday; ++day)
        if (m_rest[day - 1]->isChecked())
            s.restDays |= WorkingDays::bit(day);
    // Refused when all seven days are rest days; nothing is stored in that case.
    if (s.restDays == WorkingDays::kAllDays) {
        prompter().warning(this, kTitle, QStringLiteral("لا يمكن أن تكون كل أيام الأسبوع أيام راحة"));
        return;
    }
    s.extendDeadlines = m_extend->isChecked();
    if (dbCall(this, kTitle, [&] { CalendarStore(m_data.db()).setSettings(s); }))
        prompter().information(this, kTitle, QStringLiteral("تم حفظ الإعدادات"));
}

// Fills name, date and yearly from the editors and leaves other fields, such as id, untouched; a
// blank or spaces-only name is refused and the name field gets focus.
bool THolidaysPage::readHoliday(Holiday *h)
{
    h->name = m_name->text().trimmed();
    if (h->name.isEmpty()) {
        prompter().warning(this, kTitle, QStringLiteral("أدخل اسم العطلة"));
        m_name->setFocus();
        return false;
    }
    h->date = m_date->date();
    h->yearly = m_yearly->isChecked();
    return true;
}

void THolidaysPage::addHoliday()
{
    Holiday h;
    if (!readHoliday(&h))
        return;
    int id = 0;
    // The store returns the new holiday's id, so fill reselects the added row.
    if (dbCall(this, kTitle, [&] { id = CalendarStore(m_data.db()).addHoliday(h); }))
        fill(id);
}

void THolidaysPage::updateHoliday()
{
    const int row = currentRow();
    if (row < 0)
        return;
    // Starts from the listed holiday so its id is kept when the editor values overwrite the rest.
    Holiday h = m_holidays.at(row);
    if (!readHoliday(&h))
        return;
    if (dbCall(this, kTitle, [&] { CalendarStore(m_data.db()).updateHoliday(h); }))
        fill(h.id);
}

void THolidaysPage::removeHoliday()
{
    const int row = currentRow();
    if (row < 0)
        return;
    const Holiday h = m_holidays.at(row);
    // Asks for confirmation naming the holiday; declining changes nothing.
    if (!prompter().confirm(this, kTitle, QStringLiteral("هل تريد حذف العطلة \"%1\"؟").arg(h.name)))
        return;
    if (dbCall(this, kTitle, [&] { CalendarStore(m_data.db()).removeHoliday(h.id); }))
        fill(0);
}

} // namespace maktab
