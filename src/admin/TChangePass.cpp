/*
 * A modal form with a current and a new password field; only the new one is read. confirm()
 * refuses an empty new password. run() installs an accept hook that stores the new password for
 * the logged-in account through AccountStore inside dbCall, so the dialog closes accepted only
 * when the store succeeds. That accepted result is what run() returns.
 */
#include "admin/TChangePass.h"

#include "admin/AccountStore.h"
#include "admin/AdminTexts.h"
#include "core/DbError.h"
#include "core/TFData.h"
#include "ui/DbGuard.h"
#include "ui/Prompter.h"

#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace maktab {

TChangePass::TChangePass(QWidget *parent)
    : dlg::CheckedDialog(parent)
{
    setObjectName(QStringLiteral("ChangePass"));
    setWindowTitle(QStringLiteral("تغيير كلمة مرور المستخدم"));
    setLayoutDirection(Qt::RightToLeft);
    setModal(true);

    m_current = new QLineEdit(this);
    m_current->setObjectName(QStringLiteral("sEdit1"));
    m_current->setEchoMode(QLineEdit::Password);
    m_new = new QLineEdit(this);
    m_new->setObjectName(QStringLiteral("sEdit2"));
    m_new->setEchoMode(QLineEdit::Password);

    auto *form = new QFormLayout;
    auto *l1 = new QLabel(QStringLiteral("كلمة المرور الحالية :"), this);
    l1->setBuddy(m_current);
    auto *l2 = new QLabel(QStringLiteral("كلمة المرور الجديدة :"), this);
    l2->setBuddy(m_new);
    form->addRow(l1, m_current);
    form->addRow(l2, m_new);

    auto *warning = new QLabel(admin_texts::nextLoginWarning(), this);
    warning->setObjectName(QStringLiteral("sLabel3"));
    warning->setStyleSheet(QStringLiteral("color: #b00020;"));

    auto *ok = new QPushButton(QStringLiteral("تغيير كلمة المرور"), this);
    ok->setObjectName(QStringLiteral("sButton1"));
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &TChangePass::confirm);

    auto *root = new QVBoxLayout(this);
    root->addLayout(form);
    root->addWidget(warning);
    root->addWidget(ok);
}

QString TChangePass::newPassword() const { return m_new->text(); }

void TChangePass::confirm()
{
    // An empty new password simply keeps the dialog open, with no message.
    if (!m_new->text().isEmpty())
        accept();
}

bool TChangePass::run(TFData &data, QWidget *parent)
{
    TChangePass dlg(parent);
    dlg::onAccept(&dlg, [&] {
        // The emptiness test is repeated in the hook, so no accept that goes through the hook
        // stores an empty password. GetUserID() returns text, and toInt() turns it into the
        // account id.
        return !dlg.newPassword().isEmpty() && dbCall(&dlg, dlg.windowTitle(), [&] {
            AccountStore(data.db()).setPassword(data.GetUserID().toInt(), dlg.newPassword());
        });
    });
    return prompter().exec(&dlg) == QDialog::Accepted;
}

} // namespace maktab
