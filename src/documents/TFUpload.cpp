/*
 * Asks for the name a file from the computer takes when it joins a case; the field is limited to
 * the an_nom column of the table passed in, and the file itself is chosen by the caller after
 * acceptance. The OK button goes through dlg::tryAccept, so the check registered with onAccept
 * refuses an empty trimmed name by moving the focus to the field, without a message.
 */
#include "documents/TFUpload.h"

#include "ui/Prompter.h"

#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace maktab {

TFUpload::TFUpload(const QSqlDatabase &db, const QString &table, QWidget *parent)
    : dlg::CheckedDialog(parent), m_name(new QLineEdit(this))
{
    dlg::setUp(this, "TFUpload", QStringLiteral("اضافة مرفق للقضية"));
    setWindowFlag(Qt::WindowStaysOnTopHint);
    auto *lay = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    m_name->setObjectName(QStringLiteral("EditName"));
    dlg::limitToColumn(m_name, db, table, QStringLiteral("an_nom"));
    dlg::addRow(form, QStringLiteral("تسمية المرفق :"), m_name);
    auto *path = new QLabel(QStringLiteral("يُختار الملف بعد التأكيد"), this);
    path->setObjectName(QStringLiteral("LabelPath"));
    dlg::addRow(form, QStringLiteral("مسار المرفق :"), path);
    lay->addLayout(form);
    auto *ok = new QPushButton(QStringLiteral("اضافة المرفق"), this);
    ok->setObjectName(QStringLiteral("BtnOk"));
    ok->setDefault(true);
    lay->addWidget(ok);
    dlg::onAccept(this, [this] {
        if (!name().isEmpty())
            return true;
        m_name->setFocus();
        return false;
    });
    connect(ok, &QPushButton::clicked, this, [this] { dlg::tryAccept(this); });
    resize(420, 140);
}

void TFUpload::showEvent(QShowEvent *e)
{
    dlg::CheckedDialog::showEvent(e);
    // Cleared on every show, so a reused dialog starts with an empty name.
    m_name->clear();
    m_name->setFocus();
}

// Trimmed, so spaces alone count as empty and are refused above.
QString TFUpload::name() const { return m_name->text().trimmed(); }

} // namespace maktab
