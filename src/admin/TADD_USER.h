#pragma once
// The account form of the settings window: a user's name, password, kind and photo, added or edited.
#include "admin/AccountStore.h"

#include "ui/DialogParts.h"

#include <QDialog>
#include <functional>

class QComboBox;
class QLabel;
class QLineEdit;
class QSqlDatabase;

namespace maktab {

// Account dialog: edits a copy of an account; the opener saves it before the
// dialog closes, so a refused save keeps what was typed.
class TADD_USER : public dlg::CheckedDialog {
    Q_OBJECT
public:
    TADD_USER(const QSqlDatabase &db, const AccountRecord &account, QWidget *parent = nullptr);

    // The account as typed; the photo is the chosen file, else the account's
    // own photo, else the built-in default image.
    AccountRecord record() const;
    // The built-in picture (JPEG bytes).
    static QByteArray defaultPhoto();

    // Shows the dialog through the prompter and hands the typed account to
    // `save` before closing (a DbError from it is shown and keeps the dialog
    // open); true (and `account` updated) once saved.
    static bool edit(const QSqlDatabase &db, AccountRecord &account,
                     const std::function<void(const AccountRecord &)> &save, QWidget *parent);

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
