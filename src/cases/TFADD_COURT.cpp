#include "cases/TFADD_COURT.h"

#include "ui/ArabicUi.h"
#include "ui/DialogParts.h"

#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace maktab {

QStringList TFADD_COURT::classNames()
{
    return {QStringLiteral("المحكمة"),          QStringLiteral("المجلس"),          QStringLiteral("المحكمة العليا"),
            QStringLiteral("المحكمة الادارية"), QStringLiteral("مجلس الدولة"),      QStringLiteral("محكمة الجنايات"),
            QStringLiteral("المحكمة العسكرية")};
}

TFADD_COURT::TFADD_COURT(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("TFADD_COURT"));
    setWindowTitle(QStringLiteral("جهة قضائية"));
    setLayoutDirection(Qt::RightToLeft);

    auto *form = new QFormLayout;
    auto edit = [&](const QString &label, const char *name, int maxLen = 0) {
        auto *e = new QLineEdit;
        e->setObjectName(QLatin1String(name));
        if (maxLen > 0)
            e->setMaxLength(maxLen);
        auto *l = new QLabel(label);
        l->setBuddy(e);
        form->addRow(l, e);
        return e;
    };
    m_nom = edit(QStringLiteral("اسم الجهة :"), "EditNom");
    m_class = new QComboBox;
    m_class->setObjectName(QStringLiteral("ComboClass"));
    m_class->addItems(classNames());
    auto *cl = new QLabel(QStringLiteral("الصنف :"));
    cl->setBuddy(m_class);
    form->addRow(cl, m_class);
    m_tell = edit(QStringLiteral("رقم الهاتف 1 :"), "EditTel1", 14);
    m_fax = edit(QStringLiteral("رقم الهاتف 2 :"), "EditTel2", 14);
    m_wilaya = edit(QStringLiteral("العنوان :"), "EditAdresse");
    m_email = edit(QStringLiteral("البريد الالكتروني :"), "EditEmail");

    auto *lay = new QVBoxLayout(this);
    lay->addLayout(form);
    dlg::addButtons(this, lay, QStringLiteral("تاكيد المعلومات"), QStringLiteral("الغاء الامر"), "BtnOK");
    for (QLineEdit *phone : {m_tell, m_fax, m_email})
        arabic::keepLeftToRight(phone);
}

void TFADD_COURT::setRecord(const CourtRecord &rec)
{
    m_nom->setText(rec.nom);
    m_class->setCurrentIndex(rec.classe >= 0 && rec.classe < m_class->count() ? rec.classe : 0);
    m_tell->setText(rec.tell);
    m_fax->setText(rec.fax);
    m_wilaya->setText(rec.wilaya);
    m_email->setText(rec.email);
}

CourtRecord TFADD_COURT::record() const
{
    return {m_nom->text(), m_class->currentIndex(), m_tell->text(), m_fax->text(), m_wilaya->text(), m_email->text()};
}

} // namespace maktab
