#pragma once
// "Change password": the logged-in user types a new password for their own account.
#include "ui/DialogParts.h"

#include <QDialog>

class QLineEdit;

namespace maktab {

class TFData;

// The logged-in user's password dialog. The current-password field is not
// checked: the user is already logged in.
class TChangePass : public dlg::CheckedDialog {
    Q_OBJECT
public:
    explicit TChangePass(QWidget *parent = nullptr);
    QString newPassword() const;

    // Shows the dialog and, on OK, stores the new password of the logged-in
    // account (hashed). True when it was changed.
    static bool run(TFData &data, QWidget *parent);

private:
    void confirm();
    QLineEdit *m_current;
    QLineEdit *m_new;
};

} // namespace maktab
