/*
 * Main dashboard window: a toolbar, a case area with period tabs, search and a paged case grid, an
 * agenda column of TAppointmentPanel entries, and a user panel that can be hidden. Most controls
 * start disabled and are registered per window or per case command. setWindowHandler and
 * setCaseCommandHandler store a callable and enable them. runWindow and runCaseCommand call that
 * callable, then refresh the counters, the list or the agenda according to what ran. After login
 * and on account switches, applyAccount resets tabs, grid and timers, and one second later Timer2
 * selects the Today tab. The grid's source is kept as m_current (the whole query) and m_pages (a
 * page builder), which refresh and column sorting reuse.
 */
#include "dashboard/TFBureaux.h"

#include "cases/TFSelectDate.h"
#include "core/DataChanges.h"
#include "core/DbError.h"
#include "core/Sql.h"
#include "core/TFData.h"
#include "dashboard/CaseListModel.h"
#include "dashboard/HearingPeriods.h"
#include "dashboard/TAppointmentPanel.h"
#include "dashboard/UserOptionsStore.h"
#include "ui/DbGuard.h"
#include "ui/Prompter.h"
#include "ui/Themes.h"
#include "ui/WindowFit.h"

#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFile>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QRadioButton>
#include <QScrollArea>
#include <QSqlQuery>
#include <QStyle>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace maktab {

namespace {
const QString kErrorTitle = QStringLiteral("خطأ");
const QString kCaption = QStringLiteral("برنامج تسيير مكتب المحامي");
const QString kBadPhoto = QStringLiteral("هذه الصورة غير صالحة");

// Holds one caption prefix per case tab, indexed 0 to 4 like HearingPeriods::Tab, so tabCaption
// expects a tab in that range.
const char *const kTabPrefixes[5] = {"قضايا الشهر الماضي (  ", "قضايا اليـــوم (  ", "قضايا الغد (  ",
                                     "قضايا الاسبوع (  ", "قضايا الشهر  (  "};

QString tabCaption(int tab, int count)
{
    // For example, tab 1 with 12 cases gives its prefix, then "12", then "  ) ".
    return QString::fromUtf8(kTabPrefixes[tab]) + QString::number(count) + QStringLiteral("  ) ");
}
} // namespace

TFBureaux::TFBureaux(TFData &data, QWidget *parent)
    : QMainWindow(parent)
    , m_data(data)
    , m_grid(data.config())
{
    // Saves made in any window show in the list and the counters once logged in.
    DataChanges::follow(this, [this] {
        // Change notices can arrive before login; they are skipped until a connection and a user
        // id exist, because the counters and lists are read for that user.
        if (!m_data.isConnected() || m_data.GetUserID().isEmpty())
            return;
        refreshCaseList();
        RefrechNbAffaire();
    });
    setObjectName(QStringLiteral("FBureaux"));
    setLayoutDirection(Qt::RightToLeft);
    setWindowTitle(kCaption);
    m_data.GS_NOM = QStringLiteral("TARVELOMAD");
    // The older web synchronisation's server: empty (nothing runs) until set on the settings' server page.
    m_data.BaseURL = m_data.config().value(QStringLiteral("WebSyncAddress")).toString();

    auto *central = new QWidget(this);
    central->setObjectName(QStringLiteral("central"));
    auto *outer = new QVBoxLayout(central);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    setCentralWidget(central);
    // Pointer moves over the bare surface may close the user panel.
    central->setMouseTracking(true);
    // With mouse tracking on, plain pointer moves reach eventFilter, which measures their distance
    // from the user panel.
    central->installEventFilter(this);

    buildToolbar();
    // buildToolbar parents its bar to centralWidget() and names it "toolbar", so this lookup needs
    // setCentralWidget to have run first.
    outer->addWidget(findChild<QWidget *>(QStringLiteral("toolbar")));

    auto *body = new QWidget(central);
    auto *bodyRow = new QHBoxLayout(body);
    bodyRow->setContentsMargins(4, 4, 4, 4);
    outer->addWidget(body, 1);

    // Right to left: the case area, the agenda on its left, the user panel at the far left.
    auto *caseArea = new QWidget(body);
    buildCaseArea(caseArea);
    // The case list keeps most of the width: its date and cause columns stay in sight.
    bodyRow->addWidget(caseArea, 3);
    auto *agenda = new QWidget(body);
    buildAgenda(agenda);
    // Stretch 3 against 1 gives the agenda a quarter of the spare width, kept between its 300 and
    // 420 pixel bounds.
    bodyRow->addWidget(agenda, 1);
    m_userPanel = new QFrame(body);
    buildUserPanel(m_userPanel);
    bodyRow->addWidget(m_userPanel);
    // The panel starts hidden; showUserPanel reveals it and hideUserPanel hides it again.
    m_userPanel->hide();

    m_timer2 = new QTimer(this);
    m_timer2->setObjectName(QStringLiteral("Timer2"));
    m_timer2->setInterval(1000);
    // Single-shot and started by applyAccount: one second after an account is applied, Timer2Timer
    // refreshes the counters and selects the Today tab.
    m_timer2->setSingleShot(true);
    connect(m_timer2, &QTimer::timeout, this, &TFBureaux::Timer2Timer);

    m_timerAlert = new QTimer(this);
    m_timerAlert->setObjectName(QStringLiteral("timer_alert"));
    m_timerAlert->setInterval(1000);
    // This timer repeats: while started by checkTodayAppointments it flips the appointments
    // button's colour every second.
    connect(m_timerAlert, &QTimer::timeout, this, &TFBureaux::timer_alertTimer);

    m_timerSync = new QTimer(this);
    m_timerSync->setObjectName(QStringLiteral("Timer_act_syncdata"));
    m_timerSync->setInterval(7000);
    m_timerSync->setSingleShot(true);
    // Runs the sync starter only if one was set; applyAccount starts this timer just once, in the
    // first session.
    connect(m_timerSync, &QTimer::timeout, this, [this] {
        if (m_syncStarter)
            m_syncStarter();
    });
    resize(1280, 720);
    ui::fitToScreen(this);
}

TFBureaux::~TFBureaux() = default;

// ---------------------------------------------------------------- construction

QToolButton *TFBureaux::toolButton(const QString &name, const QString &caption, QWidget *parent)
{
    auto *b = new QToolButton(parent);
    b->setObjectName(name);
    b->setText(caption);
    // Captions carry padding spaces, so the accessible name is trimmed.
    b->setAccessibleName(caption.trimmed());
    return b;
}

void TFBureaux::bindWindow(QToolButton *button, Window window)
{
    // Every window control starts disabled and is listed under its window, so setWindowHandler can
    // enable all of them at once; a click always goes through runWindow.
    button->setEnabled(false);
    m_windowControls[int(window)].append(button);
    connect(button, &QToolButton::clicked, this, [this, window] { runWindow(window); });
}

void TFBureaux::bindWindow(QAction *action, Window window)
{
    // This is the menu-action twin of the button overload, with the same registration, so a button
    // and a menu item can share one window.
    action->setEnabled(false);
    m_windowControls[int(window)].append(action);
    connect(action, &QAction::triggered, this, [this, window] { runWindow(window); });
}

void TFBureaux::buildToolbar()
{
    auto *bar = new QWidget(centralWidget());
    bar->setObjectName(QStringLiteral("toolbar"));
    bar->setAttribute(Qt::WA_StyledBackground);
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(6, 4, 6, 4);
    struct Def {
        const char *name;
        const char *caption;
        Window window;
        QStyle::StandardPixmap icon;
    };
    // The table's order is the toolbar's order. The Appointments entry is also kept as
    // m_alertButton so it can flash.
    const Def defs[] = {
        {"sSpeedButton12", "القضايا", Window::CaseBrowser, QStyle::SP_DirIcon},
        {"btn_alert", "المواعيد", Window::Appointments, QStyle::SP_MessageBoxInformation},
        {"sSpeedButton1", "الآجَالُ", Window::Deadlines, QStyle::SP_BrowserReload},
        {"sSpeedButton13", "الموكليـــــن", Window::Clients, QStyle::SP_DirHomeIcon},
        {"sSpeedButton19", "العــرائض ", Window::Pleadings, QStyle::SP_FileDialogDetailedView},
        {"sSpeedButton14", "جهة الإتصال", Window::Contacts, QStyle::SP_FileDialogContentsView},
        {"btn_charge", "المصاريف", Window::Expenses, QStyle::SP_DriveHDIcon},
        {"sSpeedButton15", "احصائيات مـالية", Window::Statistics, QStyle::SP_FileDialogInfoView},
        {"sSpeedButton16", "اعدادات البرنامج", Window::Settings, QStyle::SP_ComputerIcon},
    };
    for (const Def &d : defs) {
        QToolButton *b = toolButton(QLatin1String(d.name), QString::fromUtf8(d.caption), bar);
        b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        b->setIcon(style()->standardIcon(d.icon));
        b->setIconSize(QSize(32, 32));
        b->setMinimumWidth(96);
        bindWindow(b, d.window);
        row->addWidget(b);
        if (d.window == Window::Appointments)
            m_alertButton = b;
    }
    row->addStretch(1);

    auto *sync = toolButton(QStringLiteral("btn_sync"), QString(), bar);
    sync->setAccessibleName(QStringLiteral("مزامنة"));
    sync->setToolTip(QStringLiteral("مزامنة"));
    sync->setIcon(style()->standardIcon(QStyle::SP_BrowserReload));
    sync->setIconSize(QSize(32, 32));
    sync->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    // The sync button and the N10 menu action are both bound to WebSync, so one handler enables
    // both.
    bindWindow(sync, Window::WebSync);
    sync->installEventFilter(this);   // double click: the about box
    row->addWidget(sync);

    auto *options = toolButton(QStringLiteral("sSpeedButton10"), QString(), bar);
    options->setAccessibleName(QStringLiteral("خيارات"));
    options->setToolTip(QStringLiteral("خيارات"));
    options->setIcon(style()->standardIcon(QStyle::SP_ArrowDown));
    options->setIconSize(QSize(32, 32));
    options->setPopupMode(QToolButton::InstantPopup);
    auto *menu = new QMenu(options);
    menu->setObjectName(QStringLiteral("PopupMenu1"));
    auto addItem = [this, menu](const char *name, const char *caption) {
        QAction *a = menu->addAction(QString::fromUtf8(caption));
        a->setObjectName(QLatin1String(name));
        return a;
    };
    bindWindow(addItem("h2", "تغيير مصدر المعلومات"), Window::DataSource);
    bindWindow(addItem("N11", "تغيير المحامي"), Window::SwitchLawyer);
    bindWindow(addItem("N12", "تغيير المستخدم"), Window::ChangeUser);
    bindWindow(addItem("N10", "مزامنة مع سرفر الأنترنات"), Window::WebSync);
    // The about item is connected directly and is never disabled, unlike the bound items.
    connect(addItem("N17", "معلومات حول البرنامج"), &QAction::triggered, this, &TFBureaux::showAbout);
    options->setMenu(menu);
    row->addWidget(options);
}

void TFBureaux::buildCaseArea(QWidget *host)
{
    auto *col = new QVBoxLayout(host);
    col->setContentsMargins(0, 0, 0, 0);

    // Period tabs, index 0 at the right.
    m_tabStrip = new QWidget(host);
    m_tabStrip->setObjectName(QStringLiteral("sTabControl1"));
    auto *tabs = new QHBoxLayout(m_tabStrip);
    tabs->setContentsMargins(0, 0, 0, 0);
    tabs->setSpacing(4);
    m_tabGroup = new QButtonGroup(this);
    // Button ids equal tab indices, so the id from idClicked is stored directly as m_tab.
    for (int i = 0; i < HearingPeriods::kTabCount; ++i) {
        auto *b = new QToolButton(m_tabStrip);
        b->setObjectName(QStringLiteral("sTab%1").arg(i));
        b->setCheckable(true);
        b->setText(tabCaption(i, 0));
        b->setFixedHeight(40);
        // Tabs share the strip and shrink with it (the user panel takes room beside).
        b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        b->setMinimumWidth(60);
        m_tabGroup->addButton(b, i);
        m_tabButtons[i] = b;
        tabs->addWidget(b);
    }
    tabs->addStretch(1);
    // Resizes of the strip reach eventFilter, which calls layoutTabs to cap each tab's width.
    m_tabStrip->installEventFilter(this);
    connect(m_tabGroup, &QButtonGroup::idClicked, this, [this](int id) {
        // Changing m_tab before sTabControl1Change matters, because that function builds its query
        // from m_tab.
        m_tab = id;
        sTabControl1Change();
    });
    col->addWidget(m_tabStrip);

    // The row under the tabs.
    auto *rowHost = new QWidget(host);
    auto *row = new QHBoxLayout(rowHost);
    row->setContentsMargins(0, 2, 0, 2);
    QToolButton *b = toolButton(QStringLiteral("sSpeedButton8"), QStringLiteral("اضافة قضية"), rowHost);
    bindWindow(b, Window::NewCase);
    row->addWidget(b);
    b = toolButton(QStringLiteral("btn_add_alert"), QStringLiteral("اضافة موعد"), rowHost);
    bindWindow(b, Window::NewAppointment);
    row->addWidget(b);
    b = toolButton(QStringLiteral("btn_dead"), QStringLiteral("اضافة آجَالُ"), rowHost);
    bindWindow(b, Window::NewDeadline);
    row->addWidget(b);
    m_search = new QLineEdit(rowHost);
    m_search->setObjectName(QStringLiteral("sEdit1"));
    m_search->setPlaceholderText(QStringLiteral("البحث عن قضية ..الموكل / الخصم / الرقم"));
    m_search->setAccessibleName(QStringLiteral("البحث عن قضية"));
    m_search->setClearButtonEnabled(true);
    // A search reads every case of the office: run it once typing pauses, not per key.
    m_searchTimer = new QTimer(this);
    m_searchTimer->setSingleShot(true);
    m_searchTimer->setInterval(250);
    // Each keystroke restarts the single-shot timer, so only a 250 ms pause in typing runs
    // applySearch.
    connect(m_searchTimer, &QTimer::timeout, this, &TFBureaux::applySearch);
    connect(m_search, &QLineEdit::textChanged, this, &TFBureaux::onSearchChanged);
    row->addWidget(m_search, 1);
    b = toolButton(QStringLiteral("sSpeedButton11"), QStringLiteral("بحث بتاريخ الجلسة"), rowHost);
    connect(b, &QToolButton::clicked, this, &TFBureaux::searchByHearingDate);
    row->addWidget(b);
    b = toolButton(QStringLiteral("sSpeedButton18"), QStringLiteral("بحث بالمؤكلين"), rowHost);
    // Stays disabled until setClientPicker supplies a picker.
    b->setEnabled(false);
    connect(b, &QToolButton::clicked, this, &TFBureaux::searchByClient);
    row->addWidget(b);
    b = toolButton(QStringLiteral("sSpeedButton20"), QStringLiteral("بحث متخصص"), rowHost);
    bindWindow(b, Window::CaseFilter);
    row->addWidget(b);
    col->addWidget(rowHost);

    // The case grid.
    m_model = new CaseListModel(this);
    m_gridView = new QTableView(host);
    m_gridView->setObjectName(QStringLiteral("DBGrid1"));
    m_gridView->setAccessibleName(QStringLiteral("قائمة القضايا"));
    m_gridView->setModel(m_model);
    m_gridView->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_gridView->setSelectionMode(QAbstractItemView::SingleSelection);
    m_gridView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_gridView->setAlternatingRowColors(true);
    m_gridView->verticalHeader()->setDefaultSectionSize(25);
    m_gridView->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_gridView->verticalHeader()->hide();
    m_gridView->horizontalHeader()->setSectionsClickable(true);
    m_gridView->horizontalHeader()->setHighlightSections(false);
    const auto &columns = CaseListModel::columns();
    // Widths come from CaseListModel's column table, one entry per column index.
    for (int i = 0; i < columns.size(); ++i)
        m_gridView->setColumnWidth(i, columns.at(i).width);
    connect(m_gridView->horizontalHeader(), &QHeaderView::sectionClicked, this, &TFBureaux::ClickTitleGrid);
    // A double click runs View on the current row; runCaseCommand drops it when currentCase finds
    // no valid row.
    connect(m_gridView, &QTableView::doubleClicked, this, [this] { runCaseCommand(CaseCommand::View); });
    // Entering the grid's viewport closes an unpinned user panel (see eventFilter).
    m_gridView->viewport()->installEventFilter(this);
    m_gridView->setContextMenuPolicy(Qt::CustomContextMenu);
    col->addWidget(m_gridView, 1);
    // Kept so addUnderCaseList can append widgets below the command bar added further down.
    m_caseColumn = col;

    // Context menu and command bar.
    m_caseMenu = new QMenu(this);
    m_caseMenu->setObjectName(QStringLiteral("PopupMenu2"));
    // Menu items and bar buttons for the same command share one slot in m_caseControls, so one
    // handler enables View, Edit, Postpone and Verdict in both places.
    auto menuItem = [this](const char *name, const char *caption, CaseCommand command) {
        QAction *a = m_caseMenu->addAction(QString::fromUtf8(caption));
        a->setObjectName(QLatin1String(name));
        a->setEnabled(false);
        m_caseControls[int(command)].append(a);
        connect(a, &QAction::triggered, this, [this, command] { runCaseCommand(command); });
    };
    menuItem("N7", "عرض ملف القضية", CaseCommand::View);
    menuItem("N2", "تعديل على المعلومات", CaseCommand::Edit);
    menuItem("N4", "تاجيل", CaseCommand::Postpone);
    menuItem("N5", "اضافة حكم", CaseCommand::Verdict);
    menuItem("u1", "عرض حالة القضية من الموقع", CaseCommand::CourtLookup);
    menuItem("t1", "عرض وثائق القضية", CaseCommand::Documents);
    menuItem("h1", "اضافة عريضة", CaseCommand::NewPleading);
    menuItem("N6", "أرشفة", CaseCommand::Archive);
    menuItem("u2", "عرض مجلد القضية", CaseCommand::OpenFolder);
    menuItem("N1", "حذف القضية", CaseCommand::Delete);
    connect(m_gridView, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &pos) { m_caseMenu->popup(m_gridView->viewport()->mapToGlobal(pos)); });

    auto *barHost = new QWidget(host);
    auto *bar = new QHBoxLayout(barHost);
    bar->setContentsMargins(0, 2, 0, 0);
    auto barButton = [this, barHost, bar](const char *name, const char *caption, CaseCommand command) {
        QToolButton *btn = toolButton(QLatin1String(name), QString::fromUtf8(caption), barHost);
        btn->setEnabled(false);
        m_caseControls[int(command)].append(btn);
        connect(btn, &QToolButton::clicked, this, [this, command] { runCaseCommand(command); });
        bar->addWidget(btn);
    };
    barButton("sSpeedButton3", "عرض ملف القضية", CaseCommand::View);
    barButton("sSpeedButton4", "تعديل معلومات القضية", CaseCommand::Edit);
    barButton("sSpeedButton5", "تاجيل القضية الى ..", CaseCommand::Postpone);
    barButton("sSpeedButton6", "اضافة حكم للقضية ", CaseCommand::Verdict);
    // PrintList appears only in the bar, and runCaseCommand lets it run with no case selected.
    barButton("sSpeedButton7", "طباعة جدول الجلسات", CaseCommand::PrintList);
    bar->addStretch(1);
    m_userButton = toolButton(QStringLiteral("sPanel9"), QStringLiteral("خيارات  المستخدم"), barHost);
    connect(m_userButton, &QToolButton::clicked, this, &TFBureaux::showUserPanel);
    bar->addWidget(m_userButton);
    col->addWidget(barHost);
}

void TFBureaux::buildAgenda(QWidget *host)
{
    host->setObjectName(QStringLiteral("agenda"));
    host->setMinimumWidth(300);
    host->setMaximumWidth(420);
    // An ignored horizontal policy lets the row's stretch factor, not the panels' content, decide
    // the width within the min and max.
    host->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    auto *col = new QVBoxLayout(host);
    col->setContentsMargins(0, 0, 0, 0);
    auto *title = new QLabel(QStringLiteral("المَوَاعِيدُ وَالآجَالُ"), host);
    title->setObjectName(QStringLiteral("agendaTitle"));
    title->setAlignment(Qt::AlignCenter);
    col->addWidget(title);

    auto *filterBox = new QWidget(host);
    filterBox->setObjectName(QStringLiteral("RadioGroup1"));
    filterBox->setAccessibleName(QStringLiteral("فترة المواعيد"));
    auto *filterRow = new QHBoxLayout(filterBox);
    filterRow->setContentsMargins(0, 0, 0, 0);
    m_agendaFilter = new QButtonGroup(this);
    const char *const items[5] = {"الكل", "اليوم", "الغد", "الأسبوع", "الشهر"};
    for (int i = 0; i < 5; ++i) {
        auto *r = new QRadioButton(QString::fromUtf8(items[i]), filterBox);
        r->setObjectName(QStringLiteral("RadioGroup1_%1").arg(i));
        m_agendaFilter->addButton(r, i);
        filterRow->addWidget(r);
    }
    // Week is checked before idToggled is connected, so construction loads no agenda; LoadAlerts
    // would return early before login anyway.
    m_agendaFilter->button(HearingPeriods::AgendaWeek)->setChecked(true);
    // idToggled fires for the button being unchecked and the one being checked; reacting only to
    // the checked one reloads once per change.
    connect(m_agendaFilter, &QButtonGroup::idToggled, this, [this](int, bool checked) {
        if (checked)
            LoadAlerts();
    });
    col->addWidget(filterBox);

    m_agendaScroll = new QScrollArea(host);
    m_agendaScroll->setObjectName(QStringLiteral("ScrollBox1"));
    m_agendaScroll->setWidgetResizable(true);
    m_agendaScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_agendaBox = new QWidget;
    m_agendaBox->setObjectName(QStringLiteral("agendaBox"));
    m_agendaLayout = new QVBoxLayout(m_agendaBox);
    m_agendaLayout->setContentsMargins(4, 20, 4, 20);
    m_agendaLayout->setSpacing(10);
    // The trailing stretch keeps panels at the top; LoadAlerts inserts each panel just before it.
    m_agendaLayout->addStretch(1);
    m_agendaScroll->setWidget(m_agendaBox);
    col->addWidget(m_agendaScroll, 1);
}

void TFBureaux::buildUserPanel(QWidget *host)
{
    host->setObjectName(QStringLiteral("sPanel1"));
    host->setAttribute(Qt::WA_StyledBackground);
    // The fixed 230 px width is what eventFilter adds its 100 px margin to.
    host->setFixedWidth(230);
    auto *col = new QVBoxLayout(host);
    m_photo = new QLabel(host);
    m_photo->setObjectName(QStringLiteral("Image1"));
    m_photo->setAccessibleName(QStringLiteral("الصورة الشخصية"));
    m_photo->setFixedSize(150, 150);
    m_photo->setAlignment(Qt::AlignCenter);
    col->addWidget(m_photo, 0, Qt::AlignHCenter);
    m_userName = new QLabel(host);
    m_userName->setObjectName(QStringLiteral("lblUserName"));
    m_userName->setAlignment(Qt::AlignCenter);
    m_userName->setStyleSheet(QStringLiteral("font-weight: bold; font-size: 12pt;"));
    col->addWidget(m_userName);

    auto *photoLink = toolButton(QStringLiteral("lnkPhoto"), QStringLiteral("تغيير الصورة الشخصية"), host);
    photoLink->setPopupMode(QToolButton::InstantPopup);
    auto *photoMenu = new QMenu(photoLink);
    photoMenu->setObjectName(QStringLiteral("PopupMenuPhoto"));
    QAction *change = photoMenu->addAction(QStringLiteral("تغيير صورتي الشخصية"));
    change->setObjectName(QStringLiteral("mnuPhotoChange"));
    connect(change, &QAction::triggered, this, &TFBureaux::changePhoto);
    QAction *remove = photoMenu->addAction(QStringLiteral("حذف صورة الشخصية"));
    remove->setObjectName(QStringLiteral("mnuPhotoDelete"));
    connect(remove, &QAction::triggered, this, &TFBureaux::deletePhoto);
    photoLink->setMenu(photoMenu);
    col->addWidget(photoLink);

    auto *skin = toolButton(QStringLiteral("lnkSkin"), QStringLiteral("تغيـيـــــــــــر الواجـــــهة"), host);
    connect(skin, &QToolButton::clicked, this, &TFBureaux::nextSkin);
    col->addWidget(skin);
    auto *name = toolButton(QStringLiteral("lnkName"), QStringLiteral("تغيير اسم المستخدم"), host);
    bindWindow(name, Window::ChangeName);
    col->addWidget(name);
    auto *pass = toolButton(QStringLiteral("lnkPassword"), QStringLiteral("تغيير كلمة الســــــــر"), host);
    bindWindow(pass, Window::ChangePassword);
    col->addWidget(pass);
    auto *links = toolButton(QStringLiteral("lnkWebLinks"), QStringLiteral("سجل مواقع الانترنت"), host);
    bindWindow(links, Window::WebLinks);
    col->addWidget(links);

    auto *langLabel = new QLabel(QStringLiteral("اللغة"), host);
    col->addWidget(langLabel);
    m_language = new QComboBox(host);
    m_language->setObjectName(QStringLiteral("cbLangue"));
    m_language->addItems({QStringLiteral("عربية"), QStringLiteral("Francais")});
    langLabel->setBuddy(m_language);
    // activated fires only on a user's choice, so setting the index in applyAccount does not save
    // the language again.
    connect(m_language, &QComboBox::activated, this, &TFBureaux::onLanguageChosen);
    col->addWidget(m_language);
    // When checked, pointer moves and entering the grid no longer close the panel.
    m_pin = new QCheckBox(QStringLiteral(" تثبيت القائمة"), host);
    m_pin->setObjectName(QStringLiteral("chkPin"));
    col->addWidget(m_pin);
    col->addStretch(1);
}

// ---------------------------------------------------------------- handlers

void TFBureaux::setWindowHandler(Window window, WindowHandler handler)
{
    // An empty handler disables the controls again. A window with no registered controls gets an
    // empty list from value(), so only the handler is stored.
    const bool on = bool(handler);
    m_windowHandlers[int(window)] = std::move(handler);
    for (QObject *o : m_windowControls.value(int(window))) {
        if (auto *w = qobject_cast<QWidget *>(o))
            w->setEnabled(on);
        else if (auto *a = qobject_cast<QAction *>(o))
            a->setEnabled(on);
    }
}

void TFBureaux::setCaseCommandHandler(CaseCommand command, CaseHandler handler)
{
    // Case commands follow the same rule: controls are enabled exactly when a handler is set.
    const bool on = bool(handler);
    m_caseHandlers[int(command)] = std::move(handler);
    for (QObject *o : m_caseControls.value(int(command))) {
        if (auto *w = qobject_cast<QWidget *>(o))
            w->setEnabled(on);
        else if (auto *a = qobject_cast<QAction *>(o))
            a->setEnabled(on);
    }
}

void TFBureaux::setClientPicker(ClientPicker picker)
{
    m_clientPicker = std::move(picker);
    // The button is found by object name because it is bound to no window or command, only to this
    // picker.
    if (auto *b = findChild<QToolButton *>(QStringLiteral("sSpeedButton18")))
        b->setEnabled(bool(m_clientPicker));
}

bool TFBureaux::runWindow(Window window)
{
    // Held by value, so the call still runs even if the handler replaces its own entry.
    const WindowHandler handler = m_windowHandlers.value(int(window));
    if (!handler)
        return false;
    bool ok = false;
    try {
        // Users of class 1 are refused the statistics before the handler runs; applyAccount also
        // hides that button for them.
        if (window == Window::Statistics && m_data.GetUserClasse() == 1) {
            prompter().warning(this, kCaption, QStringLiteral("لا تملك الصلاحية للدخول للاحصائيات المالية"));
            return false;
        }
        ok = handler(this);
        // Follow-up depends on the window. CaseBrowser and Appointments refresh even when the
        // handler returns false; the others refresh only on true.
        switch (window) {
        case Window::CaseBrowser:
            RefrechNbAffaire();
            break;
        case Window::Appointments:
            checkTodayAppointments();
            break;
        case Window::WebSync:
        case Window::DataSource:
            if (ok)
                RefrechNbAffaire();
            break;
        case Window::NewCase:
            if (ok) {
                RefrechNbAffaire();
                refreshCaseList();
            }
            break;
        case Window::NewAppointment:
        case Window::NewDeadline:
            if (ok)
                LoadAlerts();
            break;
        case Window::ChangeName:
            if (ok) {
                const QString name = UserOptionsStore::name(m_data.db(), m_data.GetUserID());
                // Only the name changes; the id and the third UserInf field are passed back as
                // they were.
                m_data.SetUserInf(m_data.GetUserID(), name, m_data.UserInf()[2]);
                m_userName->setText(name);
            }
            break;
        case Window::ChangePassword:
            if (ok)
                m_photo->hide();
            break;
        case Window::ChangeUser:
        case Window::CloseChangeUser:
        case Window::SwitchLawyer:
            // Another account: its skin, language, counters and lists.
            if (ok) {
                hideUserPanel();
                applyAccount();
            }
            break;
        default:
            break;
        }
    } catch (const DbError &e) {
        // If the handler throws, ok stays false; if a follow-up refresh throws, the handler's
        // result is still returned.
        showDbError(e);
    }
    return ok;
}

void TFBureaux::runCaseCommand(CaseCommand command)
{
    const CaseHandler handler = m_caseHandlers.value(int(command));
    const std::optional<QSqlRecord> row = currentCase();
    // The schedule prints the whole list; every other command needs a case.
    if (!handler || (!row && command != CaseCommand::PrintList))
        return;
    try {
        // PrintList with nothing selected gets an empty record. A true result reloads the list and
        // the counters.
        if (handler(this, row.value_or(QSqlRecord()))) {
            refreshCaseList();
            RefrechNbAffaire();
        }
    } catch (const DbError &e) {
        showDbError(e);
    }
}

std::optional<QSqlRecord> TFBureaux::currentCase() const
{
    const QModelIndex i = m_gridView->currentIndex();
    // The row check also rejects a current index left over after the model shrank.
    if (!i.isValid() || i.row() >= m_model->rowCount())
        return std::nullopt;
    return m_model->record(i.row());
}

void TFBureaux::showDbError(const DbError &e) { maktab::showDbError(this, kErrorTitle, e); }

// ---------------------------------------------------------------- login and lifecycle

void TFBureaux::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    // The login runs on the first show only; later shows only pass the event on.
    if (!m_firstShow)
        return;
    m_firstShow = false;
    // Without an injected login, the window stays as built and applyAccount is not called here.
    if (!m_login)
        return;
    // Let the window finish showing before the modal login takes over.
    QTimer::singleShot(0, this, [this] {
        if (m_login())
            afterLogin();
        else
            emit loginRefused();
    });
}

void TFBureaux::afterLogin()
{
    // The account's options are applied before the window is maximised and loggedIn is emitted.
    applyAccount();
    setWindowTitle(kCaption);
    setLayoutDirection(Qt::RightToLeft);
    ui::showMaximised(this);
    emit loggedIn();
}

void TFBureaux::applyAccount()
{
    try {
        if (auto *stats = findChild<QToolButton *>(QStringLiteral("sSpeedButton15")))
            stats->setVisible(m_data.GetUserClasse() != 1);
        // Sorting direction restarts at ascending for each account.
        m_grid.asc_desc = true;
        m_skin = Themes::clamp(UserOptionsStore::theme(m_data.db(), m_data.GetUserID()));
        applySkin();
        m_tab = -1;
        // An exclusive group won't let its checked button be unchecked, so exclusivity is turned
        // off while every tab is cleared.
        m_tabGroup->setExclusive(false);
        for (QToolButton *b : m_tabButtons)
            b->setChecked(false);
        m_tabGroup->setExclusive(true);
        // The grid, its query and its pages are emptied, so nothing from the previous account
        // stays in view until Timer2 selects Today.
        m_model->clear();
        m_current = {};
        m_sqlBureau = {};
        m_sqlBureauPages = {};
        m_language->setCurrentIndex(m_data.Get_user_langu() == 1 ? 1 : 0);
        // Timer2 fires one second later and loads the Today tab with fresh counters.
        m_timer2->start();
        applyLanguage();
        // The sync timer starts only for the program's first session; later account switches don't
        // start it again.
        if (!m_timerSync->isActive() && m_firstSession)
            m_timerSync->start();
        m_firstSession = false;
        // LoadAlerts returns early until this flag is set, so the agenda loads from here on.
        m_activeFiltred = true;
        LoadAlerts();
    } catch (const DbError &e) {
        showDbError(e);
    }
}

void TFBureaux::closeEvent(QCloseEvent *event)
{
    if (!m_closeHandler) {
        QMainWindow::closeEvent(event);
        return;
    }
    // The closing dialog decides: it ends the program or logs another account in.
    event->ignore();
    m_closeHandler();
}

void TFBureaux::Timer2Timer()
{
    m_timer2->stop();
    RefrechNbAffaire();
    // Checks the Today button and loads its list through sTabControl1Change.
    setTabIndex(HearingPeriods::Today);
}

bool TFBureaux::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_tabStrip && event->type() == QEvent::Resize) {
        layoutTabs();
    } else if (m_gridView && watched == m_gridView->viewport() && event->type() == QEvent::Enter) {
        if (m_userPanel->isVisible() && !m_pin->isChecked())
            hideUserPanel();
    } else if (watched == centralWidget() && event->type() == QEvent::MouseMove) {
        // Far enough from the panel (it sits at the left edge): close it unless pinned.
        const int x = static_cast<QMouseEvent *>(event)->position().toPoint().x();
        if (m_userPanel->isVisible() && !m_pin->isChecked() && x > m_userPanel->width() + 100)
            hideUserPanel();
    } else if (event->type() == QEvent::MouseButtonDblClick
               && watched->objectName() == QLatin1String("btn_sync")) {
        showAbout();
        // Returning true consumes the double click so the sync button doesn't treat it as clicks
        // too.
        return true;
    }
    return QMainWindow::eventFilter(watched, event);
}

void TFBureaux::layoutTabs()
{
    // A strip of 800 px gives 800 / 5 - 20 = 140 px per tab; one of 300 px gives 40, raised to the
    // 60 px floor.
    const int w = qMax(60, m_tabStrip->width() / HearingPeriods::kTabCount - 20);
    for (QToolButton *b : m_tabButtons)
        b->setMaximumWidth(w);
}

void TFBureaux::showAbout()
{
    prompter().information(this, QStringLiteral("معلومات حول البرنامج"),
                           kCaption + QStringLiteral("\nMaktab ") + QCoreApplication::applicationVersion());
}

// ---------------------------------------------------------------- counters and lists

void TFBureaux::RefrechNbAffaire()
{
    try {
        // m_counts is indexed by tab. On a database error the captions keep their previous counts.
        m_counts = DashboardQueries::counts(m_data.db(), today(), m_data.GetUserID());
    } catch (const DbError &e) {
        showDbError(e);
        return;
    }
    for (int i = 0; i < HearingPeriods::kTabCount; ++i)
        m_tabButtons[i]->setText(tabCaption(i, m_counts[i]));
}

void TFBureaux::setTabIndex(int index)
{
    m_tab = index;
    // Any out-of-range index, not just -1, clears every tab and stores -1, which is passed on to
    // tabList.
    if (index < 0 || index >= HearingPeriods::kTabCount) {
        m_tab = -1;
        m_tabGroup->setExclusive(false);
        for (QToolButton *b : m_tabButtons)
            b->setChecked(false);
        m_tabGroup->setExclusive(true);
    } else {
        m_tabButtons[index]->setChecked(true);
    }
    sTabControl1Change();
}

void TFBureaux::sTabControl1Change()
{
    // The tab's query is kept separately from m_current, so applySearch can come back to it when
    // the search box is emptied.
    m_sqlBureau = DashboardQueries::tabList(m_tab, today(), m_data.GetUserID());
    const int tab = m_tab;
    const QDate day = today();
    const QString user = m_data.GetUserID();
    // Tab, day and user are captured by value, so later pages keep the same period even if the tab
    // or date changes before scrolling.
    m_sqlBureauPages = [tab, day, user](const std::optional<CasePlace> &after) {
        return DashboardQueries::tabPage(tab, day, user, after);
    };
    loadPages(m_sqlBureau, m_sqlBureauPages);
}

void TFBureaux::loadStatement(const BoundQuery &st)
{
    // Clearing m_pages makes refreshCaseList rerun this single statement; an empty statement just
    // empties the grid.
    m_current = st;
    m_pages = {};
    if (st.isEmpty()) {
        m_model->clear();
        return;
    }
    try {
        m_model->setRows(DashboardQueries::fetch(m_data.db(), st));
    } catch (const DbError &e) {
        m_model->clear();
        showDbError(e);
    }
}

void TFBureaux::loadPages(const BoundQuery &whole, const CasePageStatement &page)
{
    if (!page) {
        loadStatement(whole);
        return;
    }
    // Sorting on a title reads `whole`; refreshing reads the pages again.
    m_current = whole;
    // refreshCaseList sees m_pages set and reloads page by page from the start.
    m_pages = page;
    // The first page at once, the next ones as the grid scrolls to its end.
    auto next = [this, page](const QSqlRecord &last) {
        try {
            const CasePlace after = CasePlace::of(last.value(QStringLiteral("FDATE")),
                                                  last.value(QStringLiteral("af_Id")).toLongLong());
            return DashboardQueries::fetch(m_data.db(), page(after));
        } catch (const DbError &e) {
            showDbError(e);
            return QList<QSqlRecord>();
        }
    };
    try {
        // Loads the first page, with next and the page size given to the model for the pages that
        // follow.
        m_model->setRows(DashboardQueries::fetch(m_data.db(), page(std::nullopt)), next, CaseSearch::kPageSize);
    } catch (const DbError &e) {
        m_model->clear();
        showDbError(e);
    }
}

void TFBureaux::loadSearch(const QString &text)
{
    BoundQuery condition;
    // dbCall reports the error itself; the grid and both query states are then cleared, so refresh
    // and sorting have nothing to rerun.
    if (!dbCall(this, kErrorTitle, [&] { condition = CaseSearch::condition(m_data.db(), text, m_data.GetUserID()); })) {
        m_current = {};
        m_pages = {};
        m_model->clear();
        return;
    }
    loadPages(DashboardQueries::search(condition),
              [condition](const std::optional<CasePlace> &after) { return DashboardQueries::searchPage(condition, after); });
}

void TFBureaux::refreshCaseList()
{
    // Reloads whatever the grid last showed: paged when m_pages is set, otherwise the single
    // statement.
    if (m_pages)
        loadPages(m_current, m_pages);
    else
        loadStatement(m_current);
}

void TFBureaux::onSearchChanged(const QString &text)
{
    // Clearing the box returns to the tab list at once, without waiting for the timer.
    if (text.isEmpty())
        applySearch();
    else
        m_searchTimer->start();
}

void TFBureaux::applySearch()
{
    // Stopped because this can run straight from onSearchChanged while a delayed search is still
    // pending.
    m_searchTimer->stop();
    const QString text = m_search->text();
    if (text.isEmpty())
        loadPages(m_sqlBureau, m_sqlBureauPages);
    else
        loadSearch(text);
    // Emitted for every applied text, including the empty one that restores the tab list.
    emit searchApplied(text);
}

void TFBureaux::addUnderCaseList(QWidget *widget)
{
    m_caseColumn->addWidget(widget);
}

void TFBureaux::searchByHearingDate()
{
    TFSelectDate dialog(this, today());
    if (prompter().exec(&dialog) != QDialog::Accepted)
        return;
    // A date search is one unpaged statement, so loadStatement clears any page builder.
    loadStatement(DashboardQueries::byHearingDate(dialog.selectedDate(), m_data.GetUserID()));
}

void TFBureaux::searchByClient()
{
    if (!m_clientPicker)
        return;
    // An empty result means nothing was picked, and the grid stays as it was.
    const std::optional<qint64> client = m_clientPicker(this);
    if (client)
        loadStatement(DashboardQueries::byClient(*client, m_data.GetUserID()));
}

void TFBureaux::ClickTitleGrid(int column)
{
    const QString field = m_model->field(column);
    // Columns without a field, or an empty grid source, do nothing.
    if (field.isEmpty() || m_current.isEmpty())
        return;
    BoundQuery st = m_current;
    // m_grid rewrites the statement's ordering for the clicked field, so repeated clicks build on
    // the last sort. The result loads unpaged, which ends paging for that list.
    st.statement = m_grid.ClickTitleGrid(field, st.statement);
    loadStatement(st);
}

// ---------------------------------------------------------------- agenda

void TFBureaux::clearAppointmentPanels()
{
    // Deleting a panel also takes it out of the agenda layout.
    while (!m_panels.isEmpty())
        delete m_panels.takeLast();
}

void TFBureaux::LoadAlerts()
{
    // Nothing loads before applyAccount sets this flag.
    if (!m_activeFiltred)
        return;
    clearAppointmentPanels();
    QList<AgendaItem> items;
    try {
        // checkedId is the filter index 0 to 4, in the order of HearingPeriods::AgendaFilter.
        items = AgendaStore::load(m_data.db(), m_agendaFilter->checkedId(), today());
    } catch (const DbError &e) {
        showDbError(e);
        return;
    }
    // One moment is shared by every panel, so their colours are judged against the same time.
    const QDateTime moment = now();
    for (const AgendaItem &item : items) {
        auto *panel = new TAppointmentPanel(item, moment, m_agendaBox);
        panel->setProperty("tag", int(m_panels.size()));
        // Queued, because LoadAlerts deletes every panel, including the one whose button is still
        // emitting; the slot runs after the click returns.
        connect(panel, &TAppointmentPanel::editRequested, this, &TFBureaux::editAgendaItem, Qt::QueuedConnection);
        connect(panel, &TAppointmentPanel::deleteRequested, this, &TFBureaux::deleteAgendaItem,
                Qt::QueuedConnection);
        // count() - 1 is the trailing stretch, so each panel goes just above it, in load order.
        m_agendaLayout->insertWidget(m_agendaLayout->count() - 1, panel);
        m_panels.append(panel);
    }
}

void TFBureaux::editAgendaItem(const AgendaItem &item)
{
    bool saved = false;
    try {
        // Alerts are edited by their string id, other items by the id converted to an unsigned
        // 64-bit number. A missing editor shows a notice and leaves saved false.
        if (item.kind == AgendaItem::Alert) {
            if (!m_appointmentEditor) {
                prompter().information(this, kCaption, QStringLiteral("محرر المواعيد غير متوفر في هذه النسخة"));
                return;
            }
            saved = m_appointmentEditor(this, item.id);
        } else {
            if (!m_deadlineEditor) {
                prompter().information(this, kCaption, QStringLiteral("نافذة الآجال غير متوفرة في هذه النسخة"));
                return;
            }
            saved = m_deadlineEditor(this, item.id.toULongLong());
        }
    } catch (const DbError &e) {
        showDbError(e);
    }
    if (saved)
        LoadAlerts();
}

void TFBureaux::deleteAgendaItem(const AgendaItem &item)
{
    const QString text = QStringLiteral("هل تريد حذف العنصر: ") + AgendaLook::description(item) + QLatin1Char('?');
    // Nothing is deleted unless the user confirms.
    if (!prompter().question(this, kCaption, text))
        return;
    try {
        AgendaStore::remove(m_data.db(), item);
    } catch (const DbError &e) {
        showDbError(e);
        return;
    }
    prompter().information(this, kCaption, QStringLiteral("تم الحذف بنجاح"));
    // A successful removal is confirmed, then the agenda is rebuilt without the item.
    LoadAlerts();
}

void TFBureaux::checkTodayAppointments()
{
    // Counts today's non-deleted appointments: any starts the flashing, none stops it and restores
    // the button's default style.
    const QVariant n = sql::scalar(m_data.db(),
                                   QStringLiteral("SELECT COUNT(*) FROM alert WHERE deleted = 0 AND dt_appointment = ?"),
                                   {today()});
    if (n.toInt() > 0) {
        m_timerAlert->start();
    } else {
        m_timerAlert->stop();
        m_alertGreyed = false;
        m_alertButton->setStyleSheet(QString());
    }
}

void TFBureaux::timer_alertTimer()
{
    // Flipped every second: grey on one tick, the default style on the next.
    m_alertGreyed = !m_alertGreyed;
    m_alertButton->setProperty("greyed", m_alertGreyed);
    m_alertButton->setStyleSheet(m_alertGreyed ? QStringLiteral("color: #9a9a9a;") : QString());
}

// ---------------------------------------------------------------- user options

void TFBureaux::applySkin() { Themes::apply(m_skin); }

void TFBureaux::nextSkin()
{
    // The new theme is applied before it is saved, so a save error leaves it in use for this
    // session only.
    m_skin = Themes::next(m_skin);
    applySkin();
    try {
        UserOptionsStore::setTheme(m_data.db(), m_data.GetUserID(), m_skin);
    } catch (const DbError &e) {
        showDbError(e);
    }
}

void TFBureaux::onLanguageChosen(int index)
{
    try {
        // applyLanguage runs only when the save succeeds.
        UserOptionsStore::setLanguage(m_data.db(), m_data.GetUserID(), index);
        applyLanguage();
    } catch (const DbError &e) {
        showDbError(e);
    }
}

void TFBureaux::applyLanguage()
{
    if (m_data.Get_user_langu() != 1)
        return;   // Arabic captions stay; French ones stay until the window is created again
    // Maps object names to French captions; a name that finds no button is skipped.
    static const char *const captions[][2] = {
        {"sSpeedButton12", "AFFAIRES"}, {"sSpeedButton19", "DOCUMENTS"}, {"sSpeedButton13", "CLIENTS"},
        {"sSpeedButton14", "CONTACTS"}, {"sSpeedButton15", "FINANCE"},   {"sSpeedButton16", "PARAMETRE"},
        {"btn_sync", "AIDE"},           {"sSpeedButton8", "Ajouter .."}, {"sSpeedButton3", "Les détails"},
        {"sSpeedButton4", "Modifier"},  {"sSpeedButton5", "Retarder à "}, {"sSpeedButton6", "Ajouter décision"},
        {"sSpeedButton7", "Imprimer"},  {"sPanel9", "Mon Compte"},
    };
    for (const auto &c : captions)
        if (auto *b = findChild<QToolButton *>(QLatin1String(c[0])))
            b->setText(QString::fromUtf8(c[1]));
    m_search->setPlaceholderText(QStringLiteral("Rechercher .."));
}

void TFBureaux::showUserPanel()
{
    // Name and photo are read again each time the panel opens, and the user button hides while the
    // panel is shown.
    m_userName->setText(m_data.GetUserName());
    loadPhoto();
    m_userPanel->show();
    m_userButton->hide();
}

void TFBureaux::hideUserPanel()
{
    m_userPanel->hide();
    m_userButton->show();
}

void TFBureaux::loadPhoto()
{
    QByteArray bytes;
    try {
        // After a read error, bytes stay empty, so no image loads and the photo label is hidden.
        bytes = UserOptionsStore::photo(m_data.db(), m_data.GetUserID());
    } catch (const DbError &e) {
        showDbError(e);
    }
    QImage image;
    // Data is decoded as JPEG only; a failed decode hides the label like a missing photo.
    if (!bytes.isNull())
        image.loadFromData(bytes, "JPEG");
    if (image.isNull()) {
        m_photo->clear();
        m_photo->hide();
        return;
    }
    // Scaled to the label's fixed 150 x 150 size, keeping the aspect ratio.
    m_photo->setPixmap(QPixmap::fromImage(image).scaled(m_photo->size(), Qt::KeepAspectRatio,
                                                        Qt::SmoothTransformation));
    m_photo->show();
}

void TFBureaux::changePhoto()
{
    const QString path = prompter().openFileName(this, QStringLiteral("تغيير صورتي الشخصية"), QString(),
                                                 QStringLiteral("Fichier image JPEG (*.jpg *.jpeg)"));
    // An empty path means the dialog was cancelled.
    if (path.isEmpty())
        return;
    QFile file(path);
    QByteArray bytes;
    // The size is checked before opening, so a file over kMaxPhotoBytes is never read and bytes
    // stay empty for isJpeg.
    if (file.size() <= UserOptionsStore::kMaxPhotoBytes && file.open(QIODevice::ReadOnly))
        bytes = file.readAll();
    if (!UserOptionsStore::isJpeg(bytes)) {
        prompter().error(this, kCaption, kBadPhoto);
        return;
    }
    try {
        UserOptionsStore::setPhoto(m_data.db(), m_data.GetUserID(), bytes);
    } catch (const DbError &) {
        // A store failure shows the same bad-photo message instead of the database error.
        prompter().error(this, kCaption, kBadPhoto);
        return;
    }
    loadPhoto();
}

void TFBureaux::deletePhoto()
{
    try {
        UserOptionsStore::deletePhoto(m_data.db(), m_data.GetUserID());
    } catch (const DbError &e) {
        showDbError(e);
        return;
    }
    // After deletion, the label is cleared directly instead of being read again.
    m_photo->clear();
    m_photo->hide();
}

} // namespace maktab
