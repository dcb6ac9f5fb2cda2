/*
 * Builds and checks the appeal form: the new court number, first hearing date, postponement cause,
 * court and fee. The constructor lays out the widgets once, and showEvent clears them every time
 * the dialog appears, so a reused instance never shows old input. The + button calls the addCourt
 * callback, then adds the returned name to the combo and selects it. accept() checks the fields in
 * form order before closing, and resumption() then reads the values back as text.
 */
#include "cases/TFREPRISE.h"

#include "ui/DialogParts.h"
#include "ui/Prompter.h"

#include <QComboBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>

namespace maktab {

TFREPRISE::TFREPRISE(const QSqlDatabase &db, const QStringList &courtNames, std::function<QString()> addCourt,
                     QWidget *parent, const QDate &today)
    : dlg::CheckedDialog(parent)
    , m_addCourt(std::move(addCourt))
    , m_today(today)
{
    dlg::setUp(this, "TFREPRISE", QStringLiteral("استاناف القضية"));
    auto *layout = new QVBoxLayout(this);
    auto *explain = new QLabel(QStringLiteral("ان عملية استاناف القضية تؤدي الى انشاء قضية جديدة  في صنف المتعلق \n"
                                              "بالاستئناف اذا كنت تريد الاستاناف حقا قم بملئ المعلومات التالي"));
    explain->setObjectName(QStringLiteral("LabelExplain"));
    explain->setWordWrap(true);
    layout->addWidget(explain);

    auto *form = new QFormLayout;
    m_numCourt = dlg::lineEdit(form, QStringLiteral("رقم القضية الجديد :"), "EditNumCourt");
    dlg::limitToColumn(m_numCourt, db, QStringLiteral("affaire"), QStringLiteral("af_NumCourt"));
    m_date = dlg::dateEdit(form, QStringLiteral("تــــاريخ الجلســـــــة :"), "DateHearing", today);
    m_cause = dlg::lineEdit(form, QStringLiteral("سبب التاجيل :"), "EditCause");
    dlg::limitToColumn(m_cause, db, QStringLiteral("retard"), QStringLiteral("Re_Cause"));

    m_court = new QComboBox;
    m_court->setObjectName(QStringLiteral("ComboCourt"));
    m_court->addItems(courtNames);
    auto *add = new QToolButton;
    add->setObjectName(QStringLiteral("BtnAddCourt"));
    add->setText(QStringLiteral("+"));
    add->setAccessibleName(QStringLiteral("اضافة جهة قضائية"));
    add->setToolTip(add->accessibleName());
    connect(add, &QToolButton::clicked, this, &TFREPRISE::addCourt);
    auto *courtRow = new QWidget;
    auto *courtLayout = new QHBoxLayout(courtRow);
    courtLayout->setContentsMargins(0, 0, 0, 0);
    courtLayout->addWidget(m_court, 1);
    courtLayout->addWidget(add);
    auto *courtLabel = new QLabel(QStringLiteral("مكــــان الجلســـــــــة :"));
    courtLabel->setBuddy(m_court);
    form->addRow(courtLabel, courtRow);

    m_fee = dlg::lineEdit(form, QStringLiteral("ثمن الاتعـــــــــاب   :"), "EditFee");
    layout->addLayout(form);
    dlg::addButtons(this, layout);
}

void TFREPRISE::showEvent(QShowEvent *event)
{
    // Every showing starts blank.
    m_numCourt->clear();
    m_cause->clear();
    m_fee->clear();
    m_date->setDate(m_today);
    // Index -1 leaves no court chosen, so accept() refuses until the user picks or adds one.
    m_court->setCurrentIndex(-1);
    QDialog::showEvent(event);
}

void TFREPRISE::addCourt()
{
    // With no callback given, the + button does nothing.
    if (!m_addCourt)
        return;
    const QString name = m_addCourt();
    // An empty name means the callback added no court, so the combo is left as it was.
    if (name.isEmpty())
        return;
    m_court->addItem(name);
    // The new name is appended at the end, so count() - 1 selects it.
    m_court->setCurrentIndex(m_court->count() - 1);
}

// Shows the warning under the dialog's title and moves focus to the field to correct; the dialog
// stays open.
void TFREPRISE::refuse(QWidget *focus, const QString &message)
{
    prompter().warning(this, windowTitle(), message);
    focus->setFocus();
}

// Checks run in order and stop at the first failure: number, cause, court, then fee. Blank-only
// text counts as empty. The dialog closes as accepted only when all four pass.
void TFREPRISE::accept()
{
    if (m_numCourt->text().trimmed().isEmpty())
        return refuse(m_numCourt, QStringLiteral("يجب عليك ادخال رقم القضية الخاص بالجهة القضائية"));
    if (m_cause->text().trimmed().isEmpty())
        return refuse(m_cause, QStringLiteral("يجب عليك ادخال سبب تاجيل القضية"));
    // Both cases count as no court: nothing selected (-1), or a selected entry with empty text.
    if (m_court->currentIndex() < 0 || m_court->currentText().isEmpty())
        return refuse(m_court, QStringLiteral("يجب عليك اختيار الجهة القضائية الخاصة بالاستاناف"));
    double fee = 0;
    // When readAmount reports false the dialog stays open. The parsed number is not kept;
    // resumption() returns the fee as trimmed text.
    if (!dlg::readAmount(m_fee, windowTitle(), &fee))
        return;
    dlg::CheckedDialog::accept();
}

// Trims the number, cause and fee; the court name is taken exactly as the combo shows it.
Resumption TFREPRISE::resumption() const
{
    return {m_numCourt->text().trimmed(), m_date->date(), m_cause->text().trimmed(), m_court->currentText(),
            m_fee->text().trimmed()};
}

} // namespace maktab
