#pragma once
// "Office database password": asked when the main machine refuses this workstation's password.
#include "core/DbParams.h"

#include <QDialog>

class QLineEdit;

namespace maktab {

class Config;

// Asks for the office's database password when the main machine refuses the
// one this workstation has; the administrator reads it in the main machine's
// settings. At the first connection to a main machine it also shows that
// machine's certificate fingerprint, to compare with the one on its screen.
class TFOfficePassword : public QDialog {
    Q_OBJECT
public:
    explicit TFOfficePassword(QWidget *parent = nullptr, const QString &fingerprint = QString());
    QString password() const;

    // Tries `params`; when the server refuses the password, asks for the office
    // password once, tries it and keeps it in `config` when the server takes it.
    // Towards another workstation the server must present the certificate recorded
    // at the first connection (refused in Arabic otherwise); with none recorded yet,
    // the office password is always asked with the fingerprint shown, and the
    // certificate is recorded once the server took that password over TLS checked
    // against it. False when the user cancelled or something was refused (told);
    // true otherwise (connected, or the server could not be reached at all).
    static bool connectAsking(QWidget *parent, Config &config, DbParams params);

    // The server at `params` presents a certificate other than the recorded one.
    static bool certificateChanged(const DbParams &params);
    static const QString kCertificateChanged;

    void accept() override;

private:
    static bool firstConnection(QWidget *parent, Config &config, DbParams params);
    QLineEdit *m_password;
};

} // namespace maktab
