/*
 * Shows one tab's deadlines (running or done) in a grid mirrored by m_rows, with an edit panel
 * that follows the grid's current row. Editing is a mode: setEditing unlocks the panel and locks
 * the grid, tabs and list buttons, so the selection cannot move while values are typed; save or
 * cancel leaves the mode and reloads from DeadlineStore. load rebuilds m_rows and the model
 * together, reselecting a deadline by id or falling back to the first row. The working-day
 * calendar read at construction drives the non-working-day hint and its apply button.
 */
#include "agenda/TfrmDeadlines.h"
#include "ui/GridServices.h"
#include "ui/Formats.h"

#include "agenda/AgendaFields.h"
#include "agenda/CalendarStore.h"
#include "core/TFData.h"
#include "ui/DbGuard.h"
#include "ui/DialogParts.h"
#include "ui/Prompter.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTabBar>
#include <QTableView>
#include <QUuid>
#include <QVBoxLayout>

namespace maktab {

namespace {
// Header text (UTF-8) and pixel width of one grid column; the order must match the items appended
// in load.
struct Column {
    const char *title;
    int width;
};
const Column kColumns[] = {{"عنوان القضية", 170},  {"رقم القضية", 116},           {"نوع الموعد", 120},
                           {"تاريخ الأساس", 164}, {"المدة (أيام)", 118},          {"تاريخ الموعد النهائي", 160},
                           {"منجز", 88}};
} // namespace

TfrmDeadlines::TfrmDeadlines(TFData &data, QWidget *parent, const QDate &today)
    : QDialog(parent)
    , m_data(data)
    , m_today(today)
{
    setObjectName(QStringLiteral("frmDeadlines"));
    setWindowTitle(QStringLiteral("إدارة المواعيد النهائية"));
    setLayoutDirection(Qt::RightToLeft);
    auto *layout = new QVBoxLayout(this);

    m_tabs = new QTabBar(this);
    m_tabs->setObjectName(QStringLiteral("PageControl1"));
    m_tabs->addTab(QStringLiteral("أجال سارية"));
    m_tabs->addTab(QStringLiteral("أجال منقضية"));
    m_tabs->setExpanding(false);
    layout->addWidget(m_tabs);

    m_model = new QStandardItemModel(0, int(std::size(kColumns)), this);
    for (int c = 0; c < int(std::size(kColumns)); ++c)
        m_model->setHeaderData(c, Qt::Horizontal, QString::fromUtf8(kColumns[c].title));
    m_grid = new QTableView(this);
    m_grid->setObjectName(QStringLiteral("DBGrid1"));
    m_grid->setAccessibleName(QStringLiteral("قائمة الآجال"));
    m_grid->setModel(m_model);
    GridServices::setUpRowList(m_grid);
    m_grid->setAlternatingRowColors(true);
    m_grid->verticalHeader()->setDefaultSectionSize(23);
    for (int c = 0; c < int(std::size(kColumns)); ++c)
        m_grid->setColumnWidth(c, kColumns[c].width);
    m_grid->horizontalHeader()->setStretchLastSection(true);
    layout->addWidget(m_grid, 1);

    // The edit panel, two columns of labelled fields.
    auto *panel = new QGridLayout;
    // Puts a label beside its buddy field: field column 0 uses grid columns 0-1, field column 1
    // uses 2-3.
    auto place = [panel](int row, int col, const QString &label, QWidget *field) {
        auto *l = new QLabel(label);
        l->setBuddy(field);
        panel->addWidget(l, row, col * 2);
        panel->addWidget(field, row, col * 2 + 1);
    };
    m_title = new QLineEdit;
    m_title->setObjectName(QStringLiteral("edtCaseTitle"));
    dlg::limitToColumn(m_title, m_data.db(), QStringLiteral("deadlines"), QStringLiteral("case_title"));
    place(0, 0, QStringLiteral("عنوان القضية:"), m_title);
    m_number = new QLineEdit;
    m_number->setObjectName(QStringLiteral("edtCaseNumber"));
    dlg::limitToColumn(m_number, m_data.db(), QStringLiteral("deadlines"), QStringLiteral("case_number"));
    place(0, 1, QStringLiteral("رقم القضية:"), m_number);
    m_type = new QComboBox;
    m_type->setObjectName(QStringLiteral("cmbType"));
    m_type->addItems(DeadlineStore::kinds());
    place(1, 0, QStringLiteral("تصنيف النوع:"), m_type);
    m_duration = new QLineEdit;
    m_duration->setObjectName(QStringLiteral("edtDuration"));
    place(1, 1, QStringLiteral("المدة (أيام):"), m_duration);
    m_base = new agenda::OptionalDateEdit("dtBase");
    place(2, 0, QStringLiteral("تاريخ الأساس:"), m_base);
    m_deadline = new agenda::OptionalDateEdit("dtDeadline");
    place(2, 1, QStringLiteral("التاريخ النهائي:"), m_deadline);
    m_hint = new QLabel;
    m_hint->setObjectName(QStringLiteral("lblHint"));
    m_hint->setStyleSheet(QStringLiteral("color: #a05000;"));
    m_applyHint = new QPushButton(QStringLiteral("اعتماد أول يوم عمل"));
    m_applyHint->setObjectName(QStringLiteral("btnApplyHint"));
    m_applyHint->setAutoDefault(false);
    auto *hintRow = new QHBoxLayout;
    hintRow->addWidget(m_hint, 1);
    hintRow->addWidget(m_applyHint);
    // Row 3, grid columns 2-3: under the deadline field in field column 1.
    panel->addLayout(hintRow, 3, 2, 1, 2);
    m_note = agenda::arabicMemo("memNote");
    m_note->setMaximumHeight(70);
    place(4, 0, QStringLiteral("ملاحظات:"), m_note);
    m_done = new QCheckBox;
    m_done->setObjectName(QStringLiteral("chkDone"));
    place(4, 1, QStringLiteral("منجز:"), m_done);
    layout->addLayout(panel);

    auto *buttons = new QHBoxLayout;
    auto button = [this, buttons](const char *name, const QString &caption) {
        auto *b = new QPushButton(caption, this);
        b->setObjectName(QLatin1String(name));
        b->setAutoDefault(false);
        buttons->addWidget(b);
        return b;
    };
    m_add = button("btnAdd", QStringLiteral("إضافة"));
    m_edit = button("btnEdit", QStringLiteral("تعديل"));
    m_delete = button("btnDelete", QStringLiteral("حذف"));
    m_save = button("btnSave", QStringLiteral("حفظ"));
    m_cancel = button("btnCancel", QStringLiteral("إلغاء"));
    buttons->addStretch(1);
    layout->addLayout(buttons);
    connect(m_add, &QPushButton::clicked, this, &TfrmDeadlines::addDeadline);
    connect(m_edit, &QPushButton::clicked, this, &TfrmDeadlines::editDeadline);
    connect(m_delete, &QPushButton::clicked, this, &TfrmDeadlines::deleteDeadline);
    connect(m_save, &QPushButton::clicked, this, &TfrmDeadlines::saveDeadline);
    connect(m_cancel, &QPushButton::clicked, this, &TfrmDeadlines::cancelEdit);
    // Replaces the deadline with m_calendar's next working day for it; the dateChanged connection
    // below then refreshes the hint.
    connect(m_applyHint, &QPushButton::clicked, this, [this] {
        m_deadline->setValue(m_calendar.nextWorkingDay(m_deadline->value()));
    });
    connect(m_deadline, &QDateEdit::dateChanged, this, &TfrmDeadlines::updateHint);
    // Switching tabs reloads the list and selects its first row.
    connect(m_tabs, &QTabBar::currentChanged, this, [this] { load(0); });
    connect(m_grid->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            &TfrmDeadlines::onCurrentChanged);
    resize(1010, 640);

    // The calendar is read before setEditing and load, which both reach updateHint; if the read
    // fails, m_calendar keeps its default value.
    dbCall(this, windowTitle(), [this] { m_calendar = CalendarStore(m_data.db()).workingDays(m_today); });
    setEditing(false);
    load(0);
}

int TfrmDeadlines::tabIndex() const { return m_tabs->currentIndex(); }

void TfrmDeadlines::setTabIndex(int index) { m_tabs->setCurrentIndex(index); }

int TfrmDeadlines::currentRow() const
{
    const QModelIndex i = m_grid->currentIndex();
    // -1 when nothing is current or the row lies past the end of m_rows.
    return i.isValid() && i.row() < m_rows.size() ? i.row() : -1;
}

void TfrmDeadlines::setCurrentRow(int row) { m_grid->selectRow(row); }

void TfrmDeadlines::reload()
{
    const int row = currentRow();
    // Keeps the current deadline by id; with no current row, load falls back to the first row.
    load(row >= 0 ? m_rows.at(row).id : 0);
}

void TfrmDeadlines::load(quint64 selectId, bool tellErrors)
{
    QList<DeadlineRecord> rows;
    // A try block instead of dbCall lets event() reload without an error box; on failure the list
    // and grid keep their previous content.
    try {
        rows = DeadlineStore(m_data.db()).list(tabIndex() == 1);
    } catch (const DbError &e) {
        if (tellErrors)
            showDbError(this, windowTitle(), e);
        return;
    }
    m_rows = rows;
    m_model->setRowCount(0);
    // Selection defaults to the first row and moves to the row whose id equals a nonzero selectId;
    // reloading with a deleted deadline's id finds nothing, so row 0 is selected.
    int select = m_rows.isEmpty() ? -1 : 0;
    for (int i = 0; i < m_rows.size(); ++i) {
        const DeadlineRecord &r = m_rows.at(i);
        m_model->appendRow({new QStandardItem(r.caseTitle), new QStandardItem(r.caseNumber),
                            new QStandardItem(r.typeLabel), new QStandardItem(fmt::date(r.baseDate)),
                            new QStandardItem(QString::number(r.durationDays)),
                            new QStandardItem(fmt::date(r.deadlineDate)),
                            new QStandardItem(r.done ? QStringLiteral("✓") : QString())});
        if (selectId != 0 && r.id == selectId)
            select = i;
    }
    // Selecting a row fills the panel through onCurrentChanged; an empty list clears it with a
    // blank record instead.
    if (select >= 0)
        m_grid->selectRow(select);
    else
        showRecord({});
}

void TfrmDeadlines::onCurrentChanged()
{
    // While editing, a current-row change must not replace the typed values.
    if (m_editing)
        return;
    const int row = currentRow();
    showRecord(row >= 0 ? m_rows.at(row) : DeadlineRecord{});
}

void TfrmDeadlines::showRecord(const DeadlineRecord &r)
{
    // m_current keeps the fields the panel does not show, and recordFromFields builds on it.
    m_current = r;
    m_title->setText(r.caseTitle);
    m_number->setText(r.caseNumber);
    // A label missing from the kinds list gives -1, leaving the combo blank.
    m_type->setCurrentIndex(m_type->findText(r.typeLabel));
    m_base->setValue(r.baseDate);
    m_duration->setText(QString::number(r.durationDays));
    m_deadline->setValue(r.deadlineDate);
    m_note->setPlainText(r.note);
    m_done->setChecked(r.done);
    updateHint();
}

DeadlineRecord TfrmDeadlines::recordFromFields() const
{
    // Starting from m_current keeps the id and uuid, so saving writes the same row, or the new
    // record with its fresh uuid.
    DeadlineRecord r = m_current;
    r.caseTitle = m_title->text().trimmed();
    r.caseNumber = m_number->text().trimmed();
    r.typeLabel = m_type->currentText();
    r.baseDate = m_base->value();
    r.durationDays = DeadlineRule::durationDays(m_duration->text());
    r.deadlineDate = m_deadline->value();
    r.note = m_note->toPlainText().trimmed();
    r.done = m_done->isChecked();
    return r;
}

void TfrmDeadlines::setEditing(bool on)
{
    m_editing = on;
    // Text fields go read-only rather than disabled, while the combo, date edits and checkbox are
    // disabled.
    for (QLineEdit *e : {m_title, m_number, m_duration})
        e->setReadOnly(!on);
    m_note->setReadOnly(!on);
    for (QWidget *w : {static_cast<QWidget *>(m_type), static_cast<QWidget *>(m_base),
                       static_cast<QWidget *>(m_deadline), static_cast<QWidget *>(m_done)})
        w->setEnabled(on);
    // Grid and tabs are disabled during an edit so the record being edited stays the current one.
    for (QWidget *w : {static_cast<QWidget *>(m_add), static_cast<QWidget *>(m_edit),
                       static_cast<QWidget *>(m_delete), static_cast<QWidget *>(m_grid),
                       static_cast<QWidget *>(m_tabs)})
        w->setEnabled(!on);
    m_save->setEnabled(on);
    m_cancel->setEnabled(on);
    // Refreshed because the apply button's visibility depends on m_editing.
    updateHint();
}

void TfrmDeadlines::updateHint()
{
    const QString hint = DeadlineRule::hint(m_deadline->value(), m_calendar);
    m_hint->setText(hint);
    m_hint->setVisible(!hint.isEmpty());
    // The apply button shows only in edit mode, with a hint present and a valid next working day
    // to move to.
    m_applyHint->setVisible(m_editing && !hint.isEmpty() && m_calendar.nextWorkingDay(m_deadline->value()).isValid());
}

void TfrmDeadlines::addDeadline()
{
    if (m_editing)
        return;
    DeadlineRecord r;
    // A fresh uuid identifies the new record; id keeps its default.
    r.uuid = QUuid::createUuid().toString(QUuid::WithoutBraces);
    r.baseDate = m_today;
    r.deadlineDate = m_today;
    showRecord(r);
    // No kind is preselected for a new deadline.
    m_type->setCurrentIndex(-1);
    setEditing(true);
    m_title->setFocus();
}

void TfrmDeadlines::editDeadline()
{
    if (m_editing || currentRow() < 0)
        return;
    setEditing(true);
    m_title->setFocus();
}

bool TfrmDeadlines::saveDeadline()
{
    if (!m_editing)
        return false;
    if (!agenda::checkDuration(this, m_duration))
        return false;
    // Any failed check or failed store returns false and leaves the window in edit mode with the
    // values intact.
    const DeadlineRecord r = recordFromFields();
    if (!agenda::fitsText(this, r.note, QStringLiteral("ملاحظات")))
        return false;
    quint64 id = 0;
    if (!dbCall(this, windowTitle(), [&] { id = DeadlineStore(m_data.db()).save(r); }))
        return false;
    setEditing(false);
    // A deadline whose done box moved it to the other tab is not listed here, so load selects the
    // first row.
    load(id);
    emit changed();
    return true;
}

void TfrmDeadlines::cancelEdit()
{
    if (!m_editing)
        return;
    // Read before leaving edit mode; load then reshows the stored values, discarding what was
    // typed.
    const quint64 id = m_current.id;
    setEditing(false);
    load(id);
}

void TfrmDeadlines::deleteDeadline()
{
    const int row = currentRow();
    if (m_editing || row < 0)
        return;
    // Declining the question leaves everything unchanged.
    if (!prompter().question(this, windowTitle(), QStringLiteral("هل تريد بالتأكيد حذف هذا الموعد النهائي؟")))
        return;
    const quint64 id = m_rows.at(row).id;
    if (dbCall(this, windowTitle(), [&] { DeadlineStore(m_data.db()).remove(id); }))
        emit changed();
    // Reloads even when removal failed; after a successful removal the deleted id is not found and
    // the first row becomes current.
    reload();
}

bool TfrmDeadlines::focusDeadline(quint64 id)
{
    std::optional<DeadlineRecord> r;
    // A failed read, or an id the store does not find, returns false before anything changes.
    if (!dbCall(this, windowTitle(), [&] { r = DeadlineStore(m_data.db()).find(id); }) || !r)
        return false;
    // An edit in progress is discarded, not saved.
    if (m_editing)
        cancelEdit();
    {
        // Blocking stops currentChanged from running load(0), so the single load below can select
        // the id; done deadlines are on tab 1.
        const QSignalBlocker block(m_tabs);
        m_tabs->setCurrentIndex(r->done ? 1 : 0);
    }
    load(id);
    // False when the deadline is not in the reloaded list.
    if (currentRow() < 0 || m_rows.at(currentRow()).id != id)
        return false;
    editDeadline();
    return true;
}

bool TfrmDeadlines::finishBeforeClose()
{
    // What was typed is kept: closing saves the row being edited.
    return !m_editing || saveDeadline();
}

// Escape and the window's close button both reach reject; a save that fails keeps the window open.
void TfrmDeadlines::reject()
{
    if (finishBeforeClose())
        QDialog::reject();
}

bool TfrmDeadlines::event(QEvent *event)
{
    // Coming back to the window shows what other windows saved meanwhile. Quietly:
    // an error box here would itself re-activate the window, again and again.
    if (event->type() == QEvent::WindowActivate && !m_editing && isVisible()) {
        const int row = currentRow();
        // The current deadline stays selected when it is still listed.
        load(row >= 0 ? m_rows.at(row).id : 0, false);
    }
    return QDialog::event(event);
}

} // namespace maktab
