/*
 * Asks for an archive number in the form number / year. setProposal fills both fields, and
 * number() and year() hand back their raw text. accept() lets the dialog close only when the year
 * has exactly four digits and the number reads as a non-negative integer.
 */
#include "cases/TFArchiveDlg.h"

#include "ui/Prompter.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

namespace maktab {

TFArchiveDlg::TFArchiveDlg(QWidget *parent)
    : dlg::CheckedDialog(parent)
{
    setObjectName(QStringLiteral("TFArchiveDlg"));
    setWindowTitle(QStringLiteral("ارشفة القضية"));
    setLayoutDirection(Qt::RightToLeft);

    auto *text = new QLabel(QStringLiteral("هذه العملية يتؤدي الى اضافة هذه القضية الى ارشيف المكتب \n"
                                           "  رقم الارشيف لهذه القضية سيكون كالتالي :"));
    // The number field starts at "00" until setProposal replaces it.
    m_number = new QLineEdit(QStringLiteral("00"));
    m_number->setObjectName(QStringLiteral("EditNumArch"));
    m_number->setAccessibleName(QStringLiteral("رقم الارشيف"));
    m_year = new QLineEdit;
    m_year->setObjectName(QStringLiteral("EditYear"));
    m_year->setAccessibleName(QStringLiteral("سنة الارشيف"));
    m_year->setMaxLength(4);
    // The validator takes only digits, up to four, so the length test in accept() is what rejects
    // a shorter year.
    m_year->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,4}")), m_year));

    auto *row = new QHBoxLayout;
    row->addWidget(m_number);
    row->addWidget(new QLabel(QStringLiteral("/")));
    row->addWidget(m_year);
    row->addStretch();

    auto *buttons = new QDialogButtonBox;
    auto *ok = buttons->addButton(QStringLiteral("متابعة "), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("BtnOK"));
    auto *cancel = buttons->addButton(QStringLiteral("الغاء الامر "), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("BtnCancel"));
    // The accept button goes to the overridden accept(), so the checks below run before the dialog
    // closes.
    connect(buttons, &QDialogButtonBox::accepted, this, &TFArchiveDlg::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto *lay = new QVBoxLayout(this);
    lay->addWidget(text);
    lay->addLayout(row);
    lay->addWidget(buttons);
}

void TFArchiveDlg::setProposal(int number, int year)
{
    m_number->setText(QString::number(number));
    m_year->setText(QString::number(year));
}

QString TFArchiveDlg::number() const { return m_number->text(); }
QString TFArchiveDlg::year() const { return m_year->text(); }

void TFArchiveDlg::accept()
{
    // A short year would be read by the server as a two-digit year (20 -> 2020).
    if (m_year->text().size() != 4) {
        prompter().warning(this, windowTitle(), QStringLiteral("يجب عليك ادخال سنة الارشيف باربعة ارقام"));
        m_year->setFocus();
        return;
    }
    bool ok = false;
    // Surrounding blanks are dropped before conversion; text such as "12a" is refused, and "-3"
    // fails the sign test, and focus returns to the field.
    const int number = m_number->text().trimmed().toInt(&ok);
    if (!ok || number < 0) {
        prompter().warning(this, windowTitle(), QStringLiteral("يجب أن يكون رقم الارشيف عددا صحيحا"));
        m_number->setFocus();
        return;
    }
    // Only here, with both checks passed, does the base class close the dialog.
    dlg::CheckedDialog::accept();
}

} // namespace maktab
