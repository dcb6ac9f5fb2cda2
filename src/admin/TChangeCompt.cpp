/*
 * A modal chooser listing an entry for all of the office's cases, followed by the lawyer names
 * from AccountStore, and preselected from the logged-in user's class. run() builds the dialog
 * inside a try, so a DbError from the name query or the user lookups is shown by showDbError. On
 * acceptance run() tells the user which entry was chosen and returns true; the choice itself is
 * not stored.
 */
#include "admin/TChangeCompt.h"

#include "admin/AccountStore.h"
#include "core/DbError.h"
#include "core/TFData.h"
#include "ui/DbGuard.h"
#include "ui/Prompter.h"

#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace maktab {

TChangeCompt::TChangeCompt(TFData &data, QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("ChangeCompt"));
    setWindowTitle(QStringLiteral("تغيير الحساب"));
    setLayoutDirection(Qt::RightToLeft);
    setModal(true);

    auto *text = new QLabel(QStringLiteral("قد يكون في المكتب اكثر من محامي اختر  اسم المحامي الذي\n تريد مشاهدة الحساب الخاص به"),
                            this);
    text->setObjectName(QStringLiteral("sLabel1"));
    m_list = new QComboBox(this);
    m_list->setObjectName(QStringLiteral("sComboBox1"));
    // The all-cases entry takes index 0, so the lawyer names start at index 1.
    m_list->addItem(allCases());
    m_list->addItems(AccountStore(data.db()).lawyerNames());
    // A class other than 0 starts on all cases. Class 0 starts on the user's own name; if that
    // name is not in the list, setCurrentText leaves index 0 current.
    if (data.GetUserClasse() != 0)
        m_list->setCurrentIndex(0);
    else
        m_list->setCurrentText(data.GetUserName());

    auto *form = new QFormLayout;
    auto *l = new QLabel(QStringLiteral("الحساب الخاص ب :"), this);
    l->setBuddy(m_list);
    form->addRow(l, m_list);

    auto *ok = new QPushButton(QStringLiteral("تغيير الحساب"), this);
    ok->setObjectName(QStringLiteral("sButton1"));
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);

    auto *root = new QVBoxLayout(this);
    root->addWidget(text);
    root->addLayout(form);
    root->addWidget(ok);
}

QString TChangeCompt::choice() const { return m_list->currentText(); }

bool TChangeCompt::run(TFData &data, QWidget *parent)
{
    try {
        TChangeCompt dlg(data, parent);
        if (prompter().exec(&dlg) != QDialog::Accepted)
            return false;
        prompter().information(parent, dlg.windowTitle(), QStringLiteral("تم تغيير الحساب الى ") + dlg.choice());
        return true;
    } catch (const DbError &e) {
        showDbError(parent, QStringLiteral("تغيير الحساب"), e);
        return false;
    }
}

} // namespace maktab
