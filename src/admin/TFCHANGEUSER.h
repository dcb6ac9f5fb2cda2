#pragma once
// "Change user name": the logged-in user renames their own account.
#include "ui/DialogParts.h"

#include <QDialog>

class QLineEdit;

class QSqlDatabase;

namespace maktab {

class TFData;

// The logged-in user's name dialog.
class TFCHANGEUSER : public dlg::CheckedDialog {
    Q_OBJECT
public:
    TFCHANGEUSER(const QSqlDatabase &db, const QString &currentName, QWidget *parent = nullptr);
    QString newName() const;

    // Shows the dialog with the logged-in name and, on OK, stores the new name
    // of the logged-in account. True when it was changed.
    static bool run(TFData &data, QWidget *parent);

private:
    void confirm();
    QLineEdit *m_new;
};

} // namespace maktab
