#pragma once
// The settings window's office network page: serve the other workstations, and the password they need.
#include <QWidget>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace maktab {

class TFData;

// The office network page of the settings: whether this workstation's database
// server serves the other workstations, and the office database password they need.
class OfficeNetworkPanel : public QWidget {
    Q_OBJECT
public:
    // `serverBase`: where this workstation's own server lives (empty: the default place).
    explicit OfficeNetworkPanel(TFData &data, const QString &serverBase = QString(), QWidget *parent = nullptr);

    // Command handlers (also reached through the check box and the button).
    void setServeNetwork(bool on);
    void showPassword();
    // Replaces the historical default office password by a new random one.
    void renewPassword();

signals:
    // The server was stopped to apply a new setting: the application must start again.
    void restartRequested();

private:
    bool isAdministrator();
    bool runsOwnServer() const;

    TFData &m_data;
    QString m_base;
    QCheckBox *m_serve;
    QLineEdit *m_password;
    QPushButton *m_renew;
    QLabel *m_note;
};

} // namespace maktab
