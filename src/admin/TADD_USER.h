#pragma once
#include "admin/AccountStore.h"

#include <QDialog>

class QComboBox;
class QLabel;
class QLineEdit;

namespace maktab {

// Account dialog: edits a copy of an account and gives it back on OK.
class TADD_USER : public QDialog {
    Q_OBJECT
public:
    explicit TADD_USER(const AccountRecord &account, QWidget *parent = nullptr);

    // The account as typed; the photo is the chosen file, else the account's
    // own photo, else the built-in default image.
    AccountRecord record() const;
    // The built-in picture (JPEG bytes).
    static QByteArray defaultPhoto();

    // Shows the dialog through the prompter; true (and `account` updated) on OK.
    static bool edit(AccountRecord &account, QWidget *parent);

signals:
    void saved();

private:
    void choosePhoto();
    void confirm();
    void showPhoto(const QByteArray &bytes);

    AccountRecord m_account;
    QByteArray m_chosenPhoto;
    QLineEdit *m_name;
    QLineEdit *m_password;
    QComboBox *m_type;
    QLabel *m_picture;
};

} // namespace maktab
