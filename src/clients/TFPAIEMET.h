#pragma once
// "Pay an amount to the office": records a client's payment on a case.
#include "ui/DialogParts.h"

#include <QDialog>
#include <functional>
#include <optional>

class QLabel;
class QLineEdit;
class QPlainTextEdit;

namespace maktab {

// What the payment dialog shows around the amount.
struct PaymentForm {
    QString clients;     // the client's name, then his additional clients, one per line
    QString caseNumber;  // the case's number at the court
    double fee = 0;      // the case's fee
    QString owed;        // what is owed, as the opener displays it
};

// The payment dialog: shows the client, the case and the money, takes the
// amount. OK is refused until the amount is a positive number.
class TFPAIEMET : public dlg::CheckedDialog {
    Q_OBJECT
public:
    explicit TFPAIEMET(QWidget *parent = nullptr);

    void setForm(const PaymentForm &form);
    QString amountText() const;
    // The amount typed, when valid.
    std::optional<double> amount() const;

    // Shows the dialog (through the prompter); the amount on OK with a valid
    // amount. An invalid amount is refused with a message and gives nullopt.
    // Asks for the amount and hands it to `save` before closing (a DbError from
    // it is shown and keeps the dialog open): the amount saved, or nothing.
    static std::optional<double> ask(QWidget *parent, const PaymentForm &form,
                                     const std::function<void(double)> &save);

    void accept() override;

private:
    QPlainTextEdit *m_clients;
    QLabel *m_case;
    QLineEdit *m_fee;
    QLineEdit *m_owed;
    QLineEdit *m_amount;
};

} // namespace maktab
