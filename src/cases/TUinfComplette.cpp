#include "cases/TUinfComplette.h"

#include "ui/DialogParts.h"

#include <QDateEdit>
#include <QFormLayout>
#include <QLineEdit>
#include <QVBoxLayout>

namespace maktab {

TUinfComplette::TUinfComplette(QWidget *parent, const QDate &today)
    : QDialog(parent)
{
    dlg::setUp(this, "TUinfComplette", QStringLiteral("ادخال معلومات القضية"));
    auto *layout = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    m_numCourt = dlg::lineEdit(form, QStringLiteral("رقم القضية *"), "EditNumCourt", HearingStore::kNumCourtWidth);
    m_numCourt->setPlaceholderText(QStringLiteral("2018/..."));
    m_date = dlg::dateEdit(form, QStringLiteral("تاريخ الجلسة *"), "DateHearing", today);
    m_cause = dlg::lineEdit(form, QStringLiteral("سبب التاجيل *"), "EditCause", HearingStore::kCauseWidth);
    m_user = dlg::lineEdit(form, QStringLiteral("إسم المستخدم"), "EditUser", 20);
    m_pass = dlg::lineEdit(form, QStringLiteral("كلمة المرور"), "EditPass", 20);
    m_pass->setEchoMode(QLineEdit::Password);
    layout->addLayout(form);
    dlg::addButtons(this, layout);
}

CourtInfo TUinfComplette::info() const
{
    return {m_numCourt->text().trimmed(), m_date->date(), m_cause->text().trimmed(), m_user->text(), m_pass->text()};
}

} // namespace maktab
