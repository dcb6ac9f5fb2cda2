#pragma once
// Registration of this computer with the office's sync account: the service's
// address, the account's phone and password (and a name for a new account).
#include "ui/DialogParts.h"

class QCheckBox;
class QLineEdit;

namespace maktab::sync {

class TQoSyncClient;

class TFSyncRegister : public dlg::CheckedDialog {
    Q_OBJECT
public:
    TFSyncRegister(TQoSyncClient &client, QWidget *parent = nullptr);

private:
    bool registerDevice();

    TQoSyncClient &m_client;
    QLineEdit *edtServer = nullptr;
    QLineEdit *edtPhone = nullptr;
    QLineEdit *edtPassword = nullptr;
    QLineEdit *edtName = nullptr;
    QCheckBox *chkNewAccount = nullptr;
};

} // namespace maktab::sync
