#pragma once
// The settings window: office heading, users, backup and restore, chambers, templates, office network, holidays.
#include <QDialog>

class QPlainTextEdit;
class QSqlDatabase;
class QPushButton;
class QSqlQueryModel;
class QTabWidget;
class QTableView;
class QTreeWidget;

namespace maktab {

class TFData;
class THolidaysPage;

// The settings window: office heading, accounts, backup and restore, the
// chambers list, the templates list and the office calendar.
class TFSetting : public QDialog {
    Q_OBJECT
public:
    explicit TFSetting(TFData &data, QWidget *parent = nullptr);

    // Command handlers (also reached through the buttons).
    void addUser();
    void editUser();
    void deleteUser();
    void backup();
    void restore();
    void confirmHeading();

signals:
    // A restore replaced the office's data: the application must start again on it.
    void restartRequested();
    void headingSaved();

private:
    void showPage(int index);
    void loadHeading();
    void loadUsers();
    void loadNatures();
    void loadTemplates();
    int currentUserRow() const;
    int currentUserId() const;
    QString currentUserName() const;
    // False (after telling the user) when the logged-in account is an assistant.
    bool mayAdministerAccounts();
    void onSelectedTemplate(bool (*op)(QWidget *, const QSqlDatabase &, qint64));
    void restartApplication();

    TFData &m_data;
    QTabWidget *m_pages;
    QPlainTextEdit *m_heading;
    QPushButton *m_confirmHeading;
    bool m_loadingHeading = false;
    QTableView *m_users;
    QSqlQueryModel *m_usersModel;
    QTableView *m_natures;
    QSqlQueryModel *m_naturesModel;
    QTreeWidget *m_templates;
    THolidaysPage *m_holidays;
    QWidget *m_pageHeading = nullptr;
    QWidget *m_pageUsers = nullptr;
    QWidget *m_pageNatures = nullptr;
    QWidget *m_pageTemplates = nullptr;
};

} // namespace maktab
