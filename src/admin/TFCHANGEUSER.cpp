/*
 * A modal rename form showing the logged-in name and a field for the new one, tied to the user
 * table's Us_Nom column through dlg::limitToColumn. confirm() ignores a blank name. run() adds an
 * accept hook that renames the logged-in account through AccountStore inside dbCall, so a DbError
 * is shown and the dialog stays open. run() reports success through the accepted result.
 */
#include "admin/TFCHANGEUSER.h"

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

TFCHANGEUSER::TFCHANGEUSER(const QSqlDatabase &db, const QString &currentName, QWidget *parent)
    : dlg::CheckedDialog(parent)
{
    setObjectName(QStringLiteral("FCHANGEUSER"));
    setWindowTitle(QStringLiteral("تغيير اسم المستخدم"));
    setLayoutDirection(Qt::RightToLeft);
    setModal(true);

    auto *current = new QLabel(currentName, this);
    current->setObjectName(QStringLiteral("LblCurrentName"));
    m_new = new QLineEdit(this);
    m_new->setObjectName(QStringLiteral("sEdit1"));
    dlg::limitToColumn(m_new, db, QStringLiteral("user"), QStringLiteral("Us_Nom"));

    auto *form = new QFormLayout;
    auto *l1 = new QLabel(QStringLiteral("الاسم الحالي :"), this);
    l1->setBuddy(current);
    auto *l2 = new QLabel(QStringLiteral("الاسم الجديد :"), this);
    l2->setBuddy(m_new);
    form->addRow(l1, current);
    form->addRow(l2, m_new);

    auto *warning = new QLabel(admin_texts::nextLoginWarning(), this);
    warning->setObjectName(QStringLiteral("sLabel3"));
    warning->setStyleSheet(QStringLiteral("color: #b00020;"));

    auto *ok = new QPushButton(QStringLiteral("تاكيد الاسم الجديد"), this);
    ok->setObjectName(QStringLiteral("sButton1"));
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &TFCHANGEUSER::confirm);

    auto *root = new QVBoxLayout(this);
    root->addLayout(form);
    root->addWidget(warning);
    root->addWidget(ok);
}

// The name is trimmed, so a name of only spaces counts as empty and surrounding spaces are never
// stored.
QString TFCHANGEUSER::newName() const { return m_new->text().trimmed(); }

void TFCHANGEUSER::confirm()
{
    if (!newName().isEmpty())
        accept();
}

bool TFCHANGEUSER::run(TFData &data, QWidget *parent)
{
    TFCHANGEUSER dlg(data.db(), data.GetUserName(), parent);
    dlg::onAccept(&dlg, [&] {
        // The blank test is repeated in the hook, so an accept that reaches it cannot store an
        // empty name. The id is the logged-in user's text id converted to int.
        return !dlg.newName().isEmpty() && dbCall(&dlg, dlg.windowTitle(), [&] {
            AccountStore(data.db()).rename(data.GetUserID().toInt(), dlg.newName());
        });
    });
    return prompter().exec(&dlg) == QDialog::Accepted;
}

} // namespace maktab
