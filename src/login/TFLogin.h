#pragma once
// The login window: connects to the office database, lists the accounts and checks the password.
#include "core/DbParams.h"
#include "login/LoginStore.h"

#include <QDialog>
#include <QTimer>
#include <QVector>

class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace maktab {

class TFData;

// The login window: finds (or provisions) the database server, creates the
// office database when missing, connects the data module, lists the accounts
// and checks the chosen account's password. It lives for the whole run; the
// main window's change-user command shows it again.
class TFLogin : public QDialog {
    Q_OBJECT
public:
    explicit TFLogin(TFData &data, QWidget *parent = nullptr);
    ~TFLogin() override;

    // Shows the window modally (full screen); true when an account logged in,
    // UserInf then set. A change-user showing goes straight to the account panel.
    bool run();

    // Where this workstation's own server lives (default: Maktab's data folder).
    void setProvisioningBase(const QString &path) { m_base = path; }
    QString provisioningBase() const { return m_base; }

    bool ChangeUser() const { return m_changeUser; }
    void setChangeUser(bool on) { m_changeUser = on; }

    QString AdressIP() const { return m_adressIP; }
    // The chosen account after a good login.
    int selectedIndex() const;
    QString selectedName() const;
    QString selectedTheme() const;
    // Number of provisioning runs since creation (automatic and manual).
    int provisioningRuns() const { return m_provisioningRuns; }

signals:
    // The exit button was pressed: the program should end.
    void exitRequested();
    // One pass of the connection sequence ended (whatever its outcome).
    void connectionSequenceDone();

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    enum class Panel { Account, Network, NotInstalled, None };
    void showPanel(Panel panel);
    void setStatus(const QString &text);
    void buildUi();

    void Timer_ConnectTimer();
    void Timer1Timer();
    void runSequence();
    void Verifier_les_User();
    void provision();
    bool createDatabase();
    bool listAccounts();
    void showDefaultPasswordNote();
    DbParams serverParams(bool withDatabase) const;
    bool openOwn(const DbParams &params);
    void closeOwn();

    void checkPassword();
    void changeAddress();
    void connectMainMachine();
    void useLocalDatabase();
    void installServer();
    void showAbout();

    TFData &m_data;
    QString m_base;
    QString m_adressIP;
    int m_port = 0;       // the main machine's port typed in the network panel; 0: the stored one
    bool m_changeUser = false;
    QVector<LoginAccount> m_accounts;
    int m_i = 0;
    int m_provisioningRuns = 0;
    bool m_inSequence = false;
    QString m_ownConnection;

    QTimer m_timerConnect;
    QTimer m_timer1;

    QFrame *m_panelUser = nullptr;
    QFrame *m_panelNetwork = nullptr;
    QFrame *m_panelNotInstalled = nullptr;
    QComboBox *m_accountsBox = nullptr;
    QLineEdit *m_password = nullptr;
    QPushButton *m_login = nullptr;
    QLabel *m_note = nullptr;
    int m_noteRound = 0;   // the latest note check; older answers are dropped
    QLineEdit *m_address = nullptr;
    QLineEdit *m_portEdit = nullptr;
    QPushButton *m_install = nullptr;
    QLabel *m_serverLabel = nullptr;
    QLabel *m_status = nullptr;
    QPlainTextEdit *m_memo = nullptr;
};

} // namespace maktab
