#pragma once
// The main window: the day's hearings, appointments and deadlines, the case lists and the toolbar.
#include "dashboard/AgendaStore.h"
#include "dashboard/DashboardQueries.h"
#include "ui/GridServices.h"

#include <QDateTime>
#include <QHash>
#include <QMainWindow>
#include <QSqlRecord>
#include <array>
#include <functional>
#include <optional>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QMenu;
class QRadioButton;
class QScrollArea;
class QTableView;
class QTimer;
class QToolButton;
class QVBoxLayout;

namespace maktab {

class DbError;

class CaseListModel;
class TAppointmentPanel;
class TFData;

// The main window: hearing counters per period, the case list, the agenda and the
// account's options. Its first showing runs the login; a refused login ends the program.
// Windows of other subsystems are opened through handlers installed by the program;
// a command whose handler is missing stays disabled.
class TFBureaux : public QMainWindow {
    Q_OBJECT
public:
    explicit TFBureaux(TFData &data, QWidget *parent = nullptr);
    ~TFBureaux() override;

    // Runs the login modally; true when an account logged in.
    using LoginHandler = std::function<bool()>;
    void setLoginHandler(LoginHandler handler) { m_login = std::move(handler); }

    TFData &data() { return m_data; }
    // Column-title sort and saved widths shared with the windows this one opens.
    GridServices &gridServices() { return m_grid; }

    // Windows opened from the toolbar, the options menu, the row under the tabs and the
    // user-options panel. A handler returns true when its window ended with OK (for
    // windows shown without waiting, when something may have changed).
    enum class Window {
        CaseBrowser,    // sSpeedButton12; counters refreshed afterwards
        Appointments,   // btn_alert; the button blinks afterwards while today has appointments
        Deadlines,      // sSpeedButton1
        Clients,        // sSpeedButton13
        Pleadings,      // sSpeedButton19
        Contacts,       // sSpeedButton14
        Expenses,       // btn_charge
        Statistics,     // sSpeedButton15 (refused to an assistant)
        Settings,       // sSpeedButton16
        WebSync,        // btn_sync click and menu N10; counters refreshed on OK
        DataSource,     // menu h2; counters refreshed on OK
        SwitchLawyer,   // menu N11; on OK the new account's skin, language and lists are applied
        ChangeUser,     // menu N12 (login window in change-user mode); likewise
        CloseChangeUser, // the closing dialog's "change the user" (a new login window); likewise
        NewCase,        // sSpeedButton8; counters and list refreshed on OK
        NewAppointment, // btn_add_alert; agenda rebuilt on OK
        NewDeadline,    // btn_dead; agenda rebuilt on OK
        CaseFilter,     // sSpeedButton20
        ChangeName,     // user panel; the name label is reread on OK
        ChangePassword, // user panel
        WebLinks,       // user panel
    };
    using WindowHandler = std::function<bool(QWidget *parent)>;
    void setWindowHandler(Window window, WindowHandler handler);

    // Commands on the selected case (command bar, context menu, double click). The
    // handler gets the case's vaffaire row and returns true when cases changed; the
    // list and the counters are then refreshed.
    enum class CaseCommand { View, Edit, Postpone, Verdict, PrintList, CourtLookup, Documents,
                             NewPleading, Archive, OpenFolder, Delete };
    using CaseHandler = std::function<bool(QWidget *parent, const QSqlRecord &caseRow)>;
    void setCaseCommandHandler(CaseCommand command, CaseHandler handler);

    // Client picker for the search by client: the chosen client's Cl_Id, or nothing.
    using ClientPicker = std::function<std::optional<qint64>(QWidget *parent)>;
    void setClientPicker(ClientPicker picker);
    // Editors opened by an agenda panel's edit button; true when something was saved.
    using AppointmentEditor = std::function<bool(QWidget *parent, const QString &alertId)>;
    void setAppointmentEditor(AppointmentEditor editor) { m_appointmentEditor = std::move(editor); }
    using DeadlineEditor = std::function<bool(QWidget *parent, quint64 deadlineId)>;
    void setDeadlineEditor(DeadlineEditor editor) { m_deadlineEditor = std::move(editor); }
    // Shown instead of closing (the closing dialog ends the program or changes the user).
    void setCloseHandler(std::function<void()> handler) { m_closeHandler = std::move(handler); }
    // Started once, 7 s after the first show.
    void setWebSyncStarter(std::function<void()> starter) { m_syncStarter = std::move(starter); }
    // "Now", for the periods and the agenda colours (tests fix it).
    void setClock(std::function<QDateTime()> clock) { m_clock = std::move(clock); }
    QDate today() const { return now().date(); }

    // --- the dashboard's operations ---
    void RefrechNbAffaire();
    void sTabControl1Change();
    void LoadAlerts();
    void ClickTitleGrid(int column);
    void searchByHearingDate();
    void searchByClient();
    // Reruns the grid's current statement (after a command changed cases).
    void refreshCaseList();
    // Runs the handler of `window` as its button would, with the refreshes that follow it.
    bool runWindow(Window window);
    // Shows the cases of `st` in the grid (the advanced search's results).
    void loadStatement(const BoundQuery &st);
    void loadSearch(const QString &text);
    // A page of a list after a place in it (none: the first page).
    void loadPages(const BoundQuery &whole, const CasePageStatement &page);
    // Runs the search field's search now (typing runs it once the keys pause).
    void applySearch();
    // A panel of another subsystem under the case list (the documents' matches).
    void addUnderCaseList(QWidget *widget);

    int tabIndex() const { return m_tab; }
    void setTabIndex(int index);     // selects a tab (or none with -1) and loads it
    std::array<int, 5> counters() const { return m_counts; }
    const BoundQuery &SQL_BUREAU() const { return m_sqlBureau; }
    const BoundQuery &currentStatement() const { return m_current; }
    CaseListModel *caseModel() const { return m_model; }
    QList<TAppointmentPanel *> AppointmentPanels() const { return m_panels; }
    int CURRSKIN() const { return m_skin; }
    bool Active_filtred() const { return m_activeFiltred; }
    // The selected case row; empty when there is none.
    std::optional<QSqlRecord> currentCase() const;

public slots:
    void Timer2Timer();
    void timer_alertTimer();
    void nextSkin();
    void showUserPanel();
    void hideUserPanel();
    void changePhoto();
    void deletePhoto();

signals:
    void loginRefused();
    void loggedIn();
    // The typed search ran for `text` (empty: the list is back to the day's cases).
    void searchApplied(const QString &text);

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QDateTime now() const { return m_clock ? m_clock() : QDateTime::currentDateTime(); }
    void afterLogin();
    void applyAccount();
    void buildToolbar();
    void buildCaseArea(QWidget *host);
    void buildAgenda(QWidget *host);
    void buildUserPanel(QWidget *host);
    QToolButton *toolButton(const QString &name, const QString &caption, QWidget *parent);
    void bindWindow(QToolButton *button, Window window);
    void bindWindow(QAction *action, Window window);
    void runCaseCommand(CaseCommand command);
    void onSearchChanged(const QString &text);
    void onLanguageChosen(int index);
    void applyLanguage();
    void applySkin();
    void loadPhoto();
    void editAgendaItem(const AgendaItem &item);
    void deleteAgendaItem(const AgendaItem &item);
    void clearAppointmentPanels();
    void layoutTabs();
    void showAbout();
    void checkTodayAppointments();
    void showDbError(const DbError &e);

    TFData &m_data;
    GridServices m_grid;
    LoginHandler m_login;
    bool m_firstShow = true;
    bool m_activeFiltred = false;
    bool m_firstSession = true;
    int m_skin = 0;
    int m_tab = -1;
    std::array<int, 5> m_counts{};
    BoundQuery m_sqlBureau;
    BoundQuery m_current;
    CasePageStatement m_sqlBureauPages;   // m_sqlBureau a page at a time
    CasePageStatement m_pages;            // set while the grid pages through m_current
    std::function<QDateTime()> m_clock;

    QHash<int, WindowHandler> m_windowHandlers;
    QHash<int, QList<QObject *>> m_windowControls;
    QHash<int, CaseHandler> m_caseHandlers;
    QHash<int, QList<QObject *>> m_caseControls;
    ClientPicker m_clientPicker;
    AppointmentEditor m_appointmentEditor;
    DeadlineEditor m_deadlineEditor;
    std::function<void()> m_closeHandler;
    std::function<void()> m_syncStarter;

    CaseListModel *m_model = nullptr;
    QTableView *m_gridView = nullptr;
    QWidget *m_tabStrip = nullptr;
    QButtonGroup *m_tabGroup = nullptr;
    std::array<QToolButton *, 5> m_tabButtons{};
    QLineEdit *m_search = nullptr;
    QVBoxLayout *m_caseColumn = nullptr;
    QMenu *m_caseMenu = nullptr;
    QButtonGroup *m_agendaFilter = nullptr;
    QScrollArea *m_agendaScroll = nullptr;
    QWidget *m_agendaBox = nullptr;
    QVBoxLayout *m_agendaLayout = nullptr;
    QList<TAppointmentPanel *> m_panels;
    QFrame *m_userPanel = nullptr;
    QLabel *m_photo = nullptr;
    QLabel *m_userName = nullptr;
    QComboBox *m_language = nullptr;
    QCheckBox *m_pin = nullptr;
    QToolButton *m_userButton = nullptr;
    QToolButton *m_alertButton = nullptr;
    bool m_alertGreyed = false;
    QTimer *m_timer2 = nullptr;
    QTimer *m_timerAlert = nullptr;
    QTimer *m_timerSync = nullptr;
    QTimer *m_searchTimer = nullptr;
};

} // namespace maktab
