/*
 * Dialog that shows a case's clients, number, fee and owed amount read-only, and takes the amount
 * paid. accept refuses OK until PaymentStore::parseAmount can read the typed text, showing the
 * message it returns. ask builds the dialog, fills it with setForm and registers a save step that
 * runs on acceptance, so any amount it returns is one that save has stored.
 */
#include "clients/TFPAIEMET.h"

#include "clients/PaymentStore.h"
#include "ui/DbGuard.h"
#include "ui/Prompter.h"

#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace maktab {

namespace {
const QString kCaption = QStringLiteral("دفع مبلغ الى المكتب");
}

TFPAIEMET::TFPAIEMET(QWidget *parent)
    : dlg::CheckedDialog(parent)
{
    setObjectName(QStringLiteral("TFPAIEMET"));
    setWindowTitle(kCaption);
    setLayoutDirection(Qt::RightToLeft);

    m_clients = new QPlainTextEdit(this);
    m_clients->setObjectName(QStringLiteral("edtClients"));
    m_clients->setReadOnly(true);
    m_clients->setMaximumHeight(70);
    m_case = new QLabel(QStringLiteral("القضية رقم : "), this);
    m_case->setObjectName(QStringLiteral("lblCase"));
    m_fee = new QLineEdit(this);
    m_fee->setObjectName(QStringLiteral("edtFee"));
    m_fee->setReadOnly(true);
    m_owed = new QLineEdit(this);
    m_owed->setObjectName(QStringLiteral("edtOwed"));
    m_owed->setReadOnly(true);
    m_amount = new QLineEdit(this);
    m_amount->setObjectName(QStringLiteral("edtAmount"));
    // Checked on OK, where what is not an amount is refused in Arabic and kept as typed:
    // a validator would drop a stray letter without a word and pay what is left.

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("الموكلين :"), m_clients);
    form->addRow(m_case);
    form->addRow(QStringLiteral("أتعاب القضية :"), m_fee);
    form->addRow(QStringLiteral("المبلغ المدان :"), m_owed);
    form->addRow(QStringLiteral("المبلغ المدفوع :"), m_amount);

    auto *confirm = new QPushButton(QStringLiteral("تاكيد العملية  "), this);
    confirm->setObjectName(QStringLiteral("btnConfirm"));
    confirm->setDefault(true);
    connect(confirm, &QPushButton::clicked, this, &TFPAIEMET::accept);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(confirm, 0, Qt::AlignHCenter);
    m_amount->setFocus();
}

void TFPAIEMET::setForm(const PaymentForm &form)
{
    m_clients->setPlainText(form.clients);
    m_case->setText(QStringLiteral("القضية رقم : ") + form.caseNumber);
    // The fee is formatted by PaymentStore::money; the owed amount is shown exactly as the caller
    // formatted it.
    m_fee->setText(PaymentStore::money(form.fee));
    m_owed->setText(form.owed);
    // Cleared on every fill so an amount typed for another case is not reused.
    m_amount->clear();
    m_amount->setFocus();
}

QString TFPAIEMET::amountText() const { return m_amount->text(); }

std::optional<double> TFPAIEMET::amount() const { return PaymentStore::parseAmount(m_amount->text()); }

void TFPAIEMET::accept()
{
    QString message;
    // On failure the message comes from parseAmount; the text stays as typed and focus returns to
    // the amount field.
    if (!PaymentStore::parseAmount(m_amount->text(), &message)) {
        prompter().warning(this, kCaption, message);
        m_amount->setFocus();
        return;
    }
    dlg::CheckedDialog::accept();
}

std::optional<double> TFPAIEMET::ask(QWidget *parent, const PaymentForm &form, const std::function<void(double)> &save)
{
    TFPAIEMET dialog(parent);
    dialog.setForm(form);
    std::optional<double> saved;
    // Runs on acceptance: it parses the amount again and calls save inside dbCall. It returns
    // false, which keeps the dialog open, when save throws a DbError.
    dlg::onAccept(&dialog, [&] {
        const std::optional<double> value = dialog.amount();
        return value && dbCall(&dialog, kCaption, [&] {
            save(*value);
            // Set only after save returns, so a failed save leaves nothing to return.
            saved = value;
        });
    });
    // Cancelling gives nothing, even if a value was typed.
    if (prompter().exec(&dialog) != QDialog::Accepted)
        return std::nullopt;
    return saved;
}

} // namespace maktab
