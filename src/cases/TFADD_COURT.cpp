/*
 * Edits one court record in a form whose fields follow the court table's column lengths.
 * editRecord shows the form and runs the caller's save when OK is pressed; it copies the typed
 * record back only once the dialog is accepted. addNew uses editRecord with a save that inserts
 * the court and catches the new key.
 */
#include "cases/TFADD_COURT.h"

#include "ui/DbGuard.h"
#include "ui/ArabicUi.h"
#include "ui/DialogParts.h"
#include "ui/Prompter.h"

#include <QComboBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace maktab {

// The position in this list is the class number kept in CourtRecord::classe, so the entries must
// keep their order.
QStringList TFADD_COURT::classNames()
{
    return {QStringLiteral("المحكمة"),          QStringLiteral("المجلس"),          QStringLiteral("المحكمة العليا"),
            QStringLiteral("المحكمة الادارية"), QStringLiteral("مجلس الدولة"),      QStringLiteral("محكمة الجنايات"),
            QStringLiteral("المحكمة العسكرية")};
}

TFADD_COURT::TFADD_COURT(const QSqlDatabase &db, QWidget *parent)
    : dlg::CheckedDialog(parent)
{
    dlg::setUp(this, "TFADD_COURT", QStringLiteral("جهة قضائية"));

    auto *form = new QFormLayout;
    // Each line edit gets its object name and the maximum length of its court column before it
    // joins the form.
    auto edit = [&](const QString &label, const char *name, const char *column) {
        auto *e = new QLineEdit;
        e->setObjectName(QLatin1String(name));
        dlg::limitToColumn(e, db, QStringLiteral("court"), QLatin1String(column));
        dlg::addRow(form, label, e);
        return e;
    };
    m_nom = edit(QStringLiteral("اسم الجهة :"), "EditNom", "Co_Nom");
    m_class = new QComboBox;
    m_class->setObjectName(QStringLiteral("ComboClass"));
    m_class->addItems(classNames());
    dlg::addRow(form, QStringLiteral("الصنف :"), m_class);
    // The telephone columns are shorter than the 14 characters once typed here.
    m_tell = edit(QStringLiteral("رقم الهاتف 1 :"), "EditTel1", "Co_Tell");
    m_fax = edit(QStringLiteral("رقم الهاتف 2 :"), "EditTel2", "Co_fax");
    m_wilaya = edit(QStringLiteral("العنوان :"), "EditAdresse", "Co_wilaya");
    m_email = edit(QStringLiteral("البريد الالكتروني :"), "EditEmail", "Co_Email");

    auto *lay = new QVBoxLayout(this);
    lay->addLayout(form);
    dlg::addButtons(this, lay, QStringLiteral("تاكيد المعلومات"), QStringLiteral("الغاء الامر"), "BtnOK");
    // Both telephones and the e-mail keep left-to-right text inside the right-to-left window.
    for (QLineEdit *phone : {m_tell, m_fax, m_email})
        arabic::keepLeftToRight(phone);
}

void TFADD_COURT::setRecord(const CourtRecord &rec)
{
    m_nom->setText(rec.nom);
    // A class outside the seven entries falls back to the first one.
    m_class->setCurrentIndex(rec.classe >= 0 && rec.classe < m_class->count() ? rec.classe : 0);
    m_tell->setText(rec.tell);
    m_fax->setText(rec.fax);
    m_wilaya->setText(rec.wilaya);
    m_email->setText(rec.email);
}

CourtRecord TFADD_COURT::record() const
{
    // The texts go out as typed, without trimming; the class is the combo's index.
    return {m_nom->text(), m_class->currentIndex(), m_tell->text(), m_fax->text(), m_wilaya->text(), m_email->text()};
}

bool TFADD_COURT::editRecord(const QSqlDatabase &db, CourtRecord &rec,
                             const std::function<void(const CourtRecord &)> &save, QWidget *parent)
{
    TFADD_COURT dlg(db, parent);
    dlg.setRecord(rec);
    // The save runs inside dbCall before the dialog closes, so a failing save shows its error and
    // leaves the dialog open with what was typed.
    dlg::onAccept(&dlg, [&] { return dbCall(&dlg, dlg.windowTitle(), [&] { save(dlg.record()); }); });
    if (prompter().exec(&dlg) != QDialog::Accepted)
        return false;
    rec = dlg.record();
    return true;
}

std::optional<NamedKey> TFADD_COURT::addNew(const QSqlDatabase &db, QWidget *parent)
{
    CourtRecord court;
    QVariant key;
    // The key returned by addCourt is caught in the lambda and is only read once the dialog has
    // been accepted.
    if (!editRecord(db, court, [&](const CourtRecord &c) { key = CaseStore(db).addCourt(c); }, parent))
        return std::nullopt;
    return NamedKey{court.nom, key};
}

} // namespace maktab
