#include "admin/TFCHANGEUSER.h"

#include "admin/AccountStore.h"
#include "admin/AdminTexts.h"
#include "core/DbError.h"
#include "core/TFData.h"
#include "ui/Prompter.h"

#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace maktab {

TFCHANGEUSER::TFCHANGEUSER(const QString &currentName, QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("FCHANGEUSER"));
    setWindowTitle(QStringLiteral("تغيير اسم المستخدم"));
    setLayoutDirection(Qt::RightToLeft);
    setModal(true);

    auto *current = new QLabel(currentName, this);
    current->setObjectName(QStringLiteral("LblCurrentName"));
    m_new = new QLineEdit(this);
    m_new->setObjectName(QStringLiteral("sEdit1"));
    m_new->setMaxLength(AccountStore::kNameLength);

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

QString TFCHANGEUSER::newName() const { return m_new->text().trimmed(); }

void TFCHANGEUSER::confirm()
{
    if (!newName().isEmpty())
        accept();
}

bool TFCHANGEUSER::run(TFData &data, QWidget *parent)
{
    TFCHANGEUSER dlg(data.GetUserName(), parent);
    if (prompter().exec(&dlg) != QDialog::Accepted || dlg.newName().isEmpty())
        return false;
    try {
        AccountStore(data.db()).rename(data.GetUserID().toInt(), dlg.newName());
    } catch (const DbError &e) {
        prompter().error(parent, dlg.windowTitle(), e.message());
        return false;
    }
    return true;
}

} // namespace maktab
