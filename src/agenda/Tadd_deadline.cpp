/*
 * Builds the new-deadline dialog and keeps its computed end date current. Changing the base date
 * or the day count runs compute, which adds the days and, when the stored calendar settings ask
 * for it, moves the result to a working day and shows why. The case picker only prefills the title
 * and number and remembers the case key for the record. accept validates the fields, saves the
 * record through DeadlineStore and keeps the stored key for savedId; the dialog stays open when
 * any check or the save fails.
 */
#include "agenda/Tadd_deadline.h"

#include "agenda/AgendaFields.h"
#include "agenda/CalendarStore.h"
#include "core/TFData.h"
#include "ui/DbGuard.h"
#include "ui/DialogParts.h"
#include "ui/Prompter.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QStandardItemModel>
#include <QTableView>
#include <QVBoxLayout>

namespace maktab {

Tadd_deadline::Tadd_deadline(TFData &data, QWidget *parent, const QDate &today)
    : QDialog(parent)
    , m_data(data)
{
    dlg::setUp(this, "add_deadline", QStringLiteral("إضافة أحال"));
    auto *layout = new QVBoxLayout(this);
    auto *form = new QFormLayout;

    // The case picker: client, court number, opponent and subject per line.
    m_case = new QComboBox;
    m_case->setObjectName(QStringLiteral("cmbCase"));
    // The model is owned by the combo; its popup is a table view so each case shows four columns,
    // and the column width is set only after setView.
    auto *model = new QStandardItemModel(0, 4, m_case);
    model->setHorizontalHeaderLabels({QStringLiteral("الموكل"), QStringLiteral("رقم القضية"),
                                      QStringLiteral("الطرف الثاني"), QStringLiteral("الموضوع")});
    auto *view = new QTableView;
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->verticalHeader()->hide();
    view->horizontalHeader()->setStretchLastSection(true);
    view->setMinimumWidth(520);
    m_case->setModel(model);
    m_case->setView(view);
    view->setColumnWidth(3, 220);
    dlg::addRow(form, QStringLiteral("القضية   : "), m_case);

    m_title = dlg::lineEdit(form, QStringLiteral("إسم الموكل :"), "edtCaseTitle");
    dlg::limitToColumn(m_title, m_data.db(), QStringLiteral("deadlines"), QStringLiteral("case_title"));
    m_number = dlg::lineEdit(form, QStringLiteral("رقم القضية :"), "edtCaseNumber");
    dlg::limitToColumn(m_number, m_data.db(), QStringLiteral("deadlines"), QStringLiteral("case_number"));
    m_type = new QComboBox;
    m_type->setObjectName(QStringLiteral("cmbType"));
    m_type->addItems(DeadlineStore::kinds());
    // No kind is preselected, so record() reports an empty type until one is chosen.
    m_type->setCurrentIndex(-1);
    dlg::addRow(form, QStringLiteral(" تصنيف النوع :"), m_type);
    m_base = new agenda::OptionalDateEdit("dtBase");
    m_base->setValue(today);
    dlg::addRow(form, QStringLiteral("تاريخ الأساس :"), m_base);
    m_duration = new QLineEdit;
    m_duration->setObjectName(QStringLiteral("edtDuration"));
    dlg::addRow(form, QStringLiteral("المدة (أيام):"), m_duration);
    m_deadline = new agenda::OptionalDateEdit("dtDeadline");
    m_deadline->setValue(today);
    dlg::addRow(form, QStringLiteral("التاريخ النهائي:"), m_deadline);
    m_extension = new QLabel;
    m_extension->setObjectName(QStringLiteral("lblExtension"));
    m_extension->setStyleSheet(QStringLiteral("color: #a05000;"));
    form->addRow(QString(), m_extension);
    m_note = agenda::arabicMemo("memNote");
    m_note->setMaximumHeight(80);
    dlg::addRow(form, QStringLiteral("ملاحظات :"), m_note);
    layout->addLayout(form);
    dlg::addButtons(this, layout, QStringLiteral("حفظ"), QStringLiteral("إلغاء"), "btnSave");
    resize(560, 420);

    // If this read fails, the picker stays empty, m_extend stays false and compute applies no
    // extension.
    dbCall(this, windowTitle(), [&] {
        DeadlineStore store(m_data.db());
        m_cases = store.openCases();
        CalendarStore calendar(m_data.db());
        m_calendar = calendar.workingDays(today);
        m_extend = calendar.settings().extendDeadlines;
    });
    for (const DeadlineCase &c : m_cases)
        model->appendRow({new QStandardItem(c.clientName), new QStandardItem(c.numCourt), new QStandardItem(c.contre),
                          new QStandardItem(c.objectif)});
    // No case is preselected, so m_affaire stays 0 until chooseCase runs.
    m_case->setCurrentIndex(-1);

    // activated fires only for a user's pick, not for setCurrentIndex calls like the ones here and
    // in chooseCase.
    connect(m_case, &QComboBox::activated, this, &Tadd_deadline::chooseCase);
    connect(m_base, &QDateEdit::dateChanged, this, &Tadd_deadline::compute);
    connect(m_duration, &QLineEdit::textChanged, this, &Tadd_deadline::compute);
    // A date typed over the computed one needs no explanation.
    connect(m_deadline, &QDateEdit::dateChanged, this, [this] {
        // compute raises m_computing around its own write, so only a date changed from outside
        // clears the extension note.
        if (!m_computing)
            m_extension->clear();
    });
}

void Tadd_deadline::chooseCase(int index)
{
    // Ignores indexes outside m_cases, including the -1 of an empty pick.
    if (index < 0 || index >= m_cases.size())
        return;
    // Keeps the combo in step when chooseCase is called directly rather than from the activated
    // signal.
    if (m_case->currentIndex() != index)
        m_case->setCurrentIndex(index);
    const DeadlineCase &c = m_cases.at(index);
    m_affaire = c.afId;
    m_title->setText(c.title().left(m_title->maxLength()));
    m_number->setText(c.numCourt.left(m_number->maxLength()));
}

void Tadd_deadline::compute()
{
    const QDate base = m_base->value();
    // An empty base date leaves the deadline field unchanged.
    if (!base.isValid())
        return;
    // durationDays parses the typed text; DeadlineRule gives the end date before any working-day
    // shift.
    QDate deadline = DeadlineRule::deadline(base, DeadlineRule::durationDays(m_duration->text()));
    QString note;
    if (m_extend) {
        const DeadlineRule::Extension e = DeadlineRule::extend(deadline, m_calendar);
        deadline = e.date;
        note = e.note;
    }
    // The flag stops the deadline's dateChanged handler from clearing the note. The note is set
    // afterwards, and an empty one (no shift, or m_extend off) clears the label.
    m_computing = true;
    m_deadline->setValue(deadline);
    m_computing = false;
    m_extension->setText(note);
}

DeadlineRecord Tadd_deadline::record() const
{
    DeadlineRecord r;
    r.affaire = m_affaire;
    r.caseTitle = m_title->text().trimmed();
    r.caseNumber = m_number->text().trimmed();
    r.typeLabel = m_type->currentText();
    r.baseDate = m_base->value();
    // Days are reparsed from the text rather than taken from compute, so a deadline typed over the
    // computed one can disagree with the stored duration.
    r.durationDays = DeadlineRule::durationDays(m_duration->text());
    r.deadlineDate = m_deadline->value();
    r.note = m_note->toPlainText().trimmed();
    return r;
}

void Tadd_deadline::accept()
{
    // Checks run in order: duration text, note length, then a present deadline; the first failure
    // stops with the dialog still open.
    if (!agenda::checkDuration(this, m_duration))
        return;
    const DeadlineRecord r = record();
    if (!agenda::fitsText(this, r.note, QStringLiteral("ملاحظات")))
        return;
    if (!r.deadlineDate.isValid()) {
        prompter().warning(this, windowTitle(), QStringLiteral("أدخل التاريخ النهائي"));
        m_deadline->setFocus();
        return;
    }
    quint64 id = 0;
    if (!dbCall(this, windowTitle(), [&] { id = DeadlineStore(m_data.db()).save(r); }))
        return;
    // Set only after a successful save, so savedId stays 0 for a cancelled dialog.
    m_savedId = id;
    QDialog::accept();
}

bool Tadd_deadline::run(TFData &data, QWidget *parent)
{
    // The constructor's default today is used for the base and deadline fields.
    Tadd_deadline dialog(data, parent);
    return prompter().exec(&dialog) == QDialog::Accepted;
}

} // namespace maktab
