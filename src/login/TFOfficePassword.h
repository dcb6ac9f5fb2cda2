#pragma once
// "Office database password": asked when the main machine refuses this workstation's password.
#include "core/DbParams.h"

#include <QDialog>

class QLineEdit;

namespace maktab {

class Config;

// Asks for the office's database password when the main machine refuses the
// one this workstation has; the administrator reads it in the main machine's settings.
class TFOfficePassword : public QDialog {
    Q_OBJECT
public:
    explicit TFOfficePassword(QWidget *parent = nullptr);
    QString password() const;

    // Tries `params`; when the server refuses the password, asks for the office
    // password once, tries it and keeps it in `config` when the server takes it.
    // False when the user cancelled or the typed password was refused too (told);
    // true otherwise (connected, or the server could not be reached at all).
    static bool connectAsking(QWidget *parent, Config &config, DbParams params);

    void accept() override;

private:
    QLineEdit *m_password;
};

} // namespace maktab
