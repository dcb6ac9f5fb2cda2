/*
 * Dialog that asks for a case's court number, first hearing date, adjournment cause and a user
 * name and password. The dlg helpers build its rows and buttons, and info() returns the entered
 * values as one CourtInfo.
 */
#include "cases/TUinfComplette.h"

#include "ui/DialogParts.h"

#include <QDateEdit>
#include <QFormLayout>
#include <QLineEdit>
#include <QVBoxLayout>

namespace maktab {

TUinfComplette::TUinfComplette(const QSqlDatabase &db, QWidget *parent, const QDate &today)
    : dlg::CheckedDialog(parent)
{
    dlg::setUp(this, "TUinfComplette", QStringLiteral("ادخال معلومات القضية"));
    auto *layout = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    m_numCourt = dlg::lineEdit(form, QStringLiteral("رقم القضية *"), "EditNumCourt");
    m_numCourt->setPlaceholderText(QStringLiteral("2018/..."));
    // The hearing date starts at `today`, which defaults to the current date.
    m_date = dlg::dateEdit(form, QStringLiteral("تاريخ الجلسة *"), "DateHearing", today);
    m_cause = dlg::lineEdit(form, QStringLiteral("سبب التاجيل *"), "EditCause");
    m_user = dlg::lineEdit(form, QStringLiteral("إسم المستخدم"), "EditUser");
    m_pass = dlg::lineEdit(form, QStringLiteral("كلمة المرور"), "EditPass");
    m_pass->setEchoMode(QLineEdit::Password);
    const QString affaire = QStringLiteral("affaire");
    // Each edit is handed to dlg::limitToColumn with the database and one table and column name.
    dlg::limitToColumn(m_numCourt, db, affaire, QStringLiteral("af_NumCourt"));
    dlg::limitToColumn(m_cause, db, QStringLiteral("retard"), QStringLiteral("Re_Cause"));
    dlg::limitToColumn(m_user, db, affaire, QStringLiteral("af_NetUser"));
    dlg::limitToColumn(m_pass, db, affaire, QStringLiteral("af_NetPass"));
    layout->addLayout(form);
    dlg::addButtons(this, layout);
}

CourtInfo TUinfComplette::info() const
{
    // Only the court number and the cause are trimmed; the user name and password keep any spaces.
    // The values follow CourtInfo's member order.
    return {m_numCourt->text().trimmed(), m_date->date(), m_cause->text().trimmed(), m_user->text(), m_pass->text()};
}

} // namespace maktab
