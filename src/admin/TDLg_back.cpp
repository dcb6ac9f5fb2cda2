/*
 * A modal prompt with a wrapped explanatory text, a file row with a browse button, and continue
 * and cancel buttons. Continue ends exec() with Accepted and cancel ends it with Ignore. Closing
 * the window any other way gives the usual Rejected, so a caller can tell the cancel button from a
 * dismissal. The file row can be hidden, and proceed() demands a file name only while the row is
 * meant to be visible.
 */
#include "admin/TDLg_back.h"

#include "admin/BackupService.h"
#include "ui/Prompter.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace maktab {

TDLg_back::TDLg_back(const QString &text, QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("DLg_back"));
    setWindowTitle(QStringLiteral("النسخة الاحتياطية"));
    setLayoutDirection(Qt::RightToLeft);
    setModal(true);
    setMinimumWidth(460);

    m_text = new QLabel(text, this);
    m_text->setObjectName(QStringLiteral("sLabel1"));
    m_text->setWordWrap(true);

    m_fileRow = new QWidget(this);
    m_file = new QLineEdit(m_fileRow);
    m_file->setObjectName(QStringLiteral("sFilenameEdit1"));
    m_file->setAccessibleName(QStringLiteral("ملف النسخة الاحتياطية"));
    auto *browse = new QPushButton(QStringLiteral("..."), m_fileRow);
    browse->setObjectName(QStringLiteral("BtnBrowse"));
    browse->setAccessibleName(QStringLiteral("اختيار ملف النسخة الاحتياطية"));
    connect(browse, &QPushButton::clicked, this, &TDLg_back::browse);
    auto *row = new QHBoxLayout(m_fileRow);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(m_file, 1);
    row->addWidget(browse);

    auto *ok = new QPushButton(QStringLiteral("متابعة العملية"), this);
    ok->setObjectName(QStringLiteral("sButton1"));
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &TDLg_back::proceed);
    auto *cancel = new QPushButton(QStringLiteral("الغاء الامر"), this);
    cancel->setObjectName(QStringLiteral("sButton2"));
    // done(Ignore) is used instead of reject(), so the result differs from Rejected.
    connect(cancel, &QPushButton::clicked, this, [this] { done(Ignore); });

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    buttons->addStretch();
    auto *root = new QVBoxLayout(this);
    root->addWidget(m_text);
    root->addWidget(m_fileRow);
    root->addLayout(buttons);
}

void TDLg_back::setFileName(const QString &name) { m_file->setText(name); }
QString TDLg_back::fileName() const { return m_file->text().trimmed(); }

void TDLg_back::setFileFieldVisible(bool visible)
{
    // The wish is kept in a field of its own because proceed() checks it. The row's isVisible()
    // would be false whenever the dialog itself is hidden.
    m_fileVisible = visible;
    m_fileRow->setVisible(visible);
}

void TDLg_back::browse()
{
    // The save dialog starts at the current text; when it is cancelled, the field stays unchanged.
    const QString f = prompter().saveFileName(this, windowTitle(), fileName(), BackupService::fileFilter());
    if (!f.isEmpty())
        m_file->setText(f);
}

void TDLg_back::proceed()
{
    // fileName() is trimmed, so a field holding only spaces counts as empty.
    if (m_fileVisible && fileName().isEmpty()) {
        prompter().warning(this, windowTitle(), QStringLiteral("ادخل مسار حفظ الملف"));
        return;
    }
    accept();
}

} // namespace maktab
