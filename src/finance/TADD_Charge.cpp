/*
 * Edits one office expense: setRecord() copies an ExpenseRecord into the form and record() reads
 * the form back over a copy of it. accept() runs problem() first, then hands the record to the
 * Saver callback, and closes only after a successful save. edit() wires these steps together and
 * passes the record back only when m_saved was set. m_record carries fields the form does not show
 * from setRecord() through to the saved result.
 */
#include "finance/TADD_Charge.h"

#include "clients/PaymentStore.h"
#include "core/ColumnLimits.h"
#include "finance/TAdd_Nom.h"
#include "ui/DbGuard.h"
#include "ui/DialogParts.h"
#include "ui/Prompter.h"

#include <QCalendarWidget>
#include <QComboBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextOption>
#include <QToolButton>
#include <QVBoxLayout>

namespace maktab {

namespace {
const QString kCaption = QStringLiteral("معلومات الصرف");
}

TADD_Charge::TADD_Charge(const QSqlDatabase &db, const QStringList &kinds, QWidget *parent)
    : QDialog(parent)
    , m_db(db)
{
    dlg::setUp(this, "TADD_Charge", kCaption);

    m_kind = new QComboBox;
    m_kind->setObjectName(QStringLiteral("cbKind"));
    // The combo holds the kinds minus the first entry, so its indexes are one less than those of
    // `kinds`. It starts with nothing selected, so no kind is preselected until setRecord() finds
    // a match.
    m_kind->addItems(kinds.mid(1));
    m_kind->setCurrentIndex(-1);
    auto *addKindButton = new QToolButton;
    addKindButton->setObjectName(QStringLiteral("btnAddKind"));
    addKindButton->setText(QStringLiteral("+"));
    addKindButton->setAccessibleName(QStringLiteral("إضافة نوع جديد"));
    addKindButton->setToolTip(QStringLiteral("إضافة نوع جديد"));
    auto *kindRow = new QWidget;
    auto *kindLayout = new QHBoxLayout(kindRow);
    kindLayout->setContentsMargins(0, 0, 0, 0);
    kindLayout->addWidget(m_kind, 1);
    kindLayout->addWidget(addKindButton);
    kindRow->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);

    m_date = new QDateEdit(QDate::currentDate());
    m_date->setObjectName(QStringLiteral("edtDate"));
    m_date->setCalendarPopup(true);
    dlg::showDayFirst(m_date);
    m_date->calendarWidget()->setFirstDayOfWeek(Qt::Monday);

    m_party = new QLineEdit;
    m_party->setObjectName(QStringLiteral("edtParty"));
    dlg::limitToColumn(m_party, db, QStringLiteral("charge"), QStringLiteral("Fac_Personne_nom"));
    m_amount = new QLineEdit;
    m_amount->setObjectName(QStringLiteral("edtAmount"));
    m_desc = new QPlainTextEdit;
    m_desc->setObjectName(QStringLiteral("edtDesc"));
    m_desc->setMaximumHeight(90);
    // Arabic paragraphs start at the right edge.
    QTextOption opt = m_desc->document()->defaultTextOption();
    opt.setAlignment(Qt::AlignRight);
    opt.setTextDirection(Qt::RightToLeft);
    m_desc->document()->setDefaultTextOption(opt);

    auto *form = new QFormLayout;
    dlg::addRow(form, QStringLiteral("نوع الصرف"), kindRow);
    dlg::addRow(form, QStringLiteral("التاريخ"), m_date);
    dlg::addRow(form, QStringLiteral("الجهة المستلمة"), m_party);
    dlg::addRow(form, QStringLiteral("المبلغ"), m_amount);
    dlg::addRow(form, QStringLiteral("وصف الصرف"), m_desc);
    m_kind->setAccessibleName(QStringLiteral("نوع الصرف"));

    auto *confirm = new QPushButton(QStringLiteral("تأكيد الصرف"));
    confirm->setObjectName(QStringLiteral("btnConfirm"));
    confirm->setDefault(true);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addStretch();
    layout->addWidget(confirm, 0, Qt::AlignHCenter);
    resize(460, 320);

    connect(confirm, &QPushButton::clicked, this, &TADD_Charge::accept);
    connect(addKindButton, &QToolButton::clicked, this, &TADD_Charge::addKind);
    // Fills the widgets from a default record, so a fresh dialog shows today's date and amount "0"
    // without waiting for a later setRecord().
    setRecord(m_record);
}

void TADD_Charge::setRecord(const ExpenseRecord &r)
{
    m_record = r;
    // findText gives -1 when the record's kind is not in the list, which clears the selection;
    // record() then writes "0" as the kind.
    const int k = m_kind->findText(r.kind, Qt::MatchExactly);
    m_kind->setCurrentIndex(k);
    m_date->setDate(r.date.isValid() ? r.date : QDate::currentDate());
    m_party->setText(r.party);
    // Zero shows as a bare "0"; any other amount gets two decimals, e.g. 1500 becomes "1500.00".
    m_amount->setText(r.amount == 0 ? QStringLiteral("0") : QString::number(r.amount, 'f', 2));
    m_desc->setPlainText(r.description);
    m_party->setFocus();
}

ExpenseRecord TADD_Charge::record() const
{
    // Starting from the stored record keeps the fields this form does not edit.
    ExpenseRecord r = m_record;
    // With no kind selected the kind is stored as "0", mirroring how setRecord() treats an unknown
    // kind.
    r.kind = m_kind->currentIndex() >= 0 ? m_kind->currentText() : QStringLiteral("0");
    r.date = m_date->date();
    r.party = m_party->text().trimmed();
    // An amount that does not parse becomes 0 here; accept() has already refused such input
    // through problem(), so this fallback only matters to other callers.
    r.amount = PaymentStore::parseAmount(m_amount->text()).value_or(0);
    r.description = m_desc->toPlainText().trimmed();
    return r;
}

QStringList TADD_Charge::kindItems() const
{
    QStringList items;
    for (int i = 0; i < m_kind->count(); ++i)
        items << m_kind->itemText(i);
    return items;
}

void TADD_Charge::addKind()
{
    // The new name is held to the length of charge.Fac_TYPE. Cancelling or an empty name leaves
    // the list and the selection as they were.
    if (const std::optional<QString> name = TAdd_Nom::ask(this, m_db, QStringLiteral("charge"), QStringLiteral("Fac_TYPE"))) {
        m_kind->addItem(*name);
        m_kind->setCurrentIndex(m_kind->count() - 1);
    }
}

// The amount is checked first, then the description, and the first failure is reported. `*field`
// is written only when a message is returned, so callers must read it only then.
QString TADD_Charge::problem(QWidget **field) const
{
    QString message;
    if (!PaymentStore::parseAmount(m_amount->text(), &message)) {
        *field = m_amount;
        return message;
    }
    // Checks the trimmed text, which is exactly what record() stores.
    if (!columns::fits(m_db, QStringLiteral("charge"), QStringLiteral("Fac_desc"), m_desc->toPlainText().trimmed())) {
        *field = m_desc;
        return QStringLiteral("وصف الصرف أطول مما يتسع له الحقل (%1 حرفا على الأكثر)")
            .arg(columns::maxLength(m_db, QStringLiteral("charge"), QStringLiteral("Fac_desc")));
    }
    return QString();
}

void TADD_Charge::accept()
{
    QWidget *field = nullptr;
    const QString message = problem(&field);
    if (!message.isEmpty()) {
        prompter().warning(this, kCaption, message);
        // problem() set `field` together with the non-empty message, so it is not null here.
        field->setFocus();
        return;
    }
    // Saved while the dialog is open: a refused write leaves everything typed in place.
    const ExpenseRecord r = record();
    // Without a saver the dialog accepts straight away. A DbError makes dbCall return false after
    // showing it, and the dialog stays open with its input.
    if (m_saver && !dbCall(this, kCaption, [&] { m_saver(r); }))
        return;
    m_record = r;
    m_saved = true;
    QDialog::accept();
}

bool TADD_Charge::edit(QWidget *parent, const QSqlDatabase &db, const QStringList &kinds, ExpenseRecord &r,
                       const Saver &save)
{
    TADD_Charge dialog(db, kinds, parent);
    dialog.setRecord(r);
    dialog.m_saver = save;
    // Cancel, or closing without a successful save, leaves `r` untouched and returns false.
    if (prompter().exec(&dialog) != QDialog::Accepted || !dialog.m_saved)
        return false;
    r = dialog.m_record;
    return true;
}

} // namespace maktab
