/*
 * A one-field dialog asking for a new name, limited to a column's length; ask() builds it, shows
 * it and returns the trimmed name, or nothing on cancel.
 */
#include "finance/TAdd_Nom.h"

#include "ui/DialogParts.h"
#include "ui/Prompter.h"

#include <QLineEdit>
#include <QVBoxLayout>

namespace maktab {

TAdd_Nom::TAdd_Nom(QWidget *parent)
    : QDialog(parent)
{
    dlg::setUp(this, "TAdd_Nom", QStringLiteral("إضافة عنصر جديد"));
    m_name = new QLineEdit(this);
    m_name->setObjectName(QStringLiteral("edtNom"));
    m_name->setAccessibleName(QStringLiteral("الاسم"));
    m_name->setMinimumWidth(280);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_name);
    dlg::addButtons(this, layout, QStringLiteral("تأكيد"), QStringLiteral("تراجع"));
    m_name->setFocus();
}

void TAdd_Nom::limitTo(const QSqlDatabase &db, const QString &table, const QString &column)
{
    dlg::limitToColumn(m_name, db, table, column);
}

QString TAdd_Nom::name() const { return m_name->text().trimmed(); }

// OK on a blank or all-space name keeps the dialog open and puts focus back on the field.
void TAdd_Nom::accept()
{
    if (name().isEmpty()) {
        m_name->setFocus();
        return;
    }
    QDialog::accept();
}

std::optional<QString> TAdd_Nom::ask(QWidget *parent, const QSqlDatabase &db, const QString &table,
                                     const QString &column)
{
    TAdd_Nom dialog(parent);
    dialog.limitTo(db, table, column);
    // The trimmed name is checked again here, so an empty result never reaches the caller.
    if (prompter().exec(&dialog) != QDialog::Accepted || dialog.name().isEmpty())
        return std::nullopt;
    return dialog.name();
}

} // namespace maktab
