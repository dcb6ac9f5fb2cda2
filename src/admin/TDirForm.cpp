/*
 * A modal folder chooser whose public Filename follows every change of the folder field, including
 * the clear on each showing. After an accepted exec(), Filename holds the folder that was typed or
 * browsed. save() accepts only a field that is not blank.
 */
#include "admin/TDirForm.h"

#include "ui/Prompter.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace maktab {

TDirForm::TDirForm(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("DirForm"));
    setWindowTitle(QStringLiteral("مكان حفظ الملف"));
    setLayoutDirection(Qt::RightToLeft);
    setModal(true);
    setMinimumWidth(420);

    m_dir = new QLineEdit(this);
    m_dir->setObjectName(QStringLiteral("sDirectoryEdit1"));
    // Filename is updated on every textChanged, so it also becomes empty when showEvent clears the
    // field.
    connect(m_dir, &QLineEdit::textChanged, this, [this](const QString &t) { Filename = t; });
    auto *label = new QLabel(QStringLiteral("مكان الحفظ : "), this);
    label->setBuddy(m_dir);
    auto *browse = new QPushButton(QStringLiteral("..."), this);
    browse->setObjectName(QStringLiteral("BtnBrowse"));
    browse->setAccessibleName(QStringLiteral("مكان حفظ الملف"));
    connect(browse, &QPushButton::clicked, this, &TDirForm::browse);
    auto *save = new QPushButton(QStringLiteral("حفظ الملفات"), this);
    save->setObjectName(QStringLiteral("sButton1"));
    save->setDefault(true);
    connect(save, &QPushButton::clicked, this, &TDirForm::save);

    auto *row = new QHBoxLayout;
    row->addWidget(label);
    row->addWidget(m_dir, 1);
    row->addWidget(browse);
    auto *root = new QVBoxLayout(this);
    root->addLayout(row);
    root->addWidget(save, 0, Qt::AlignLeft);
}

void TDirForm::showEvent(QShowEvent *event)
{
    // The field is cleared each time the dialog is shown, so a reused instance starts empty
    // instead of offering the previous folder.
    m_dir->clear();
    QDialog::showEvent(event);
}

void TDirForm::browse()
{
    const QString d = prompter().existingDirectory(this, QStringLiteral("مكان حفظ الملف"), m_dir->text());
    if (!d.isEmpty())
        m_dir->setText(d);
}

void TDirForm::save()
{
    // Blank or spaces-only text keeps the dialog open with no message. Filename still holds that
    // untrimmed text.
    if (m_dir->text().trimmed().isEmpty())
        return;
    accept();
}

} // namespace maktab
