/*
 * Builds the small dialog that asks for a template's new name, prefilled with the current one,
 * with the field tied to the fo_nom column of formular through limitToColumn. Accepting goes
 * through the check given to onAccept, so the dialog only closes with a non-empty name.
 */
#include "documents/TRename.h"

#include "ui/DialogParts.h"
#include "ui/Prompter.h"

#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace maktab {

TRename::TRename(const QSqlDatabase &db, const QString &current, QWidget *parent)
    : dlg::CheckedDialog(parent), m_name(new QLineEdit(current, this))
{
    dlg::setUp(this, "TRename", QStringLiteral("اعادة التسمية"));
    auto *lay = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    m_name->setObjectName(QStringLiteral("EditNewName"));
    dlg::limitToColumn(m_name, db, QStringLiteral("formular"), QStringLiteral("fo_nom"));
    dlg::addRow(form, QStringLiteral("التسمية الجديدة"), m_name);
    lay->addLayout(form);
    auto *ok = new QPushButton(QStringLiteral("تاكيد"), this);
    ok->setObjectName(QStringLiteral("BtnOk"));
    ok->setDefault(true);
    lay->addWidget(ok);
    // Returning false keeps the dialog open. The warning and the refocused field let the user type
    // a name straight away.
    dlg::onAccept(this, [this] {
        if (!name().isEmpty())
            return true;
        prompter().warning(this, windowTitle(), QStringLiteral("ادخل التسمية الجديدة"));
        m_name->setFocus();
        return false;
    });
    connect(ok, &QPushButton::clicked, this, [this] { dlg::tryAccept(this); });
    // The whole current name is selected, so typing replaces it rather than appending to it.
    m_name->selectAll();
}

// Trimmed, so a name of only spaces counts as empty and fails the accept check.
QString TRename::name() const { return m_name->text().trimmed(); }

} // namespace maktab
