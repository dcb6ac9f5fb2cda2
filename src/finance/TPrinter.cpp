/*
 * Asks for the title printed on a list before its preview. askTitle fills a modal dialog with the
 * caller's title and runs it through the prompter. It writes the edited text back only when the
 * dialog is accepted.
 */
#include "finance/TPrinter.h"

#include "ui/Prompter.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace maktab {

TPrinter::TPrinter(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("TPrinter"));
    setWindowTitle(QStringLiteral("طباعة قائمة القضايا"));
    setLayoutDirection(Qt::RightToLeft);

    auto *label = new QLabel(QStringLiteral("عنوان الوثيقة :"), this);
    m_title = new QLineEdit(this);
    m_title->setObjectName(QStringLiteral("edtTitle"));
    m_title->setMinimumWidth(320);
    label->setBuddy(m_title);
    auto *show = new QPushButton(QStringLiteral("عرض وطباعة"), this);
    show->setObjectName(QStringLiteral("btnShow"));
    // The only button is the default, so Enter in the title field accepts. Closing the window
    // rejects.
    show->setDefault(true);
    connect(show, &QPushButton::clicked, this, &QDialog::accept);

    auto *row = new QHBoxLayout;
    row->addWidget(label);
    row->addWidget(m_title, 1);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(row);
    layout->addWidget(show, 0, Qt::AlignHCenter);
}

void TPrinter::setTitle(const QString &title) { m_title->setText(title); }

QString TPrinter::title() const { return m_title->text(); }

bool TPrinter::askTitle(QWidget *parent, QString &title)
{
    TPrinter dialog(parent);
    dialog.setTitle(title);
    // On any result other than Accepted, the caller's title is left untouched.
    if (prompter().exec(&dialog) != QDialog::Accepted)
        return false;
    title = dialog.title();
    return true;
}

} // namespace maktab
