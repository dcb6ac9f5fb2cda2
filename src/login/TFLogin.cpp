/*
 * Runs the full-screen login. It connects to the office's database server, provisions or installs
 * a local server when needed, creates the office database if it is missing, and then checks an
 * account's password. showEvent starts a 500 ms timer whose pass, runSequence, shows one of two
 * panels: the network panel when the server cannot be reached, or the account list.
 * useLocalDatabase shows the not-installed panel when the local database cannot be opened.
 * checkPassword accepts the dialog and starts a second timer that later shows the cases with near
 * filing dates. Each instance keeps its own named connection for server checks, apart from the
 * TFData connection that the accounts use.
 */
#include "login/TFLogin.h"

#include "core/Config.h"
#include "core/DbConnectOptions.h"
#include "core/DbError.h"
#include "core/Password.h"
#include "core/TFData.h"
#include "db/OfficeRepair.h"
#include <QDebug>
#include "db/SchemaRunner.h"
#include "login/TFAbout.h"
#include "login/TFOfficePassword.h"
#include "provisioning/TMySQLServiceManager.h"
#include "ui/DbGuard.h"
#include "ui/Prompter.h"

#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QThreadPool>
#include <QScreen>
#include <QSqlDatabase>
#include <QSqlError>
#include <QStyle>
#include <QTextCursor>
#include <QVBoxLayout>
#include <algorithm>

namespace maktab {

namespace {
const QString kCaption = QStringLiteral("تسجيل الدخول");
const QString kConnecting = QStringLiteral("جـــاري  الاتصـال ...");

// Only these two spellings count as this machine. Any other address is treated as another server
// and is never provisioned.
bool isLocalAddress(const QString &a)
{
    return a == QLatin1String("127.0.0.1") || a == QLatin1String("localhost");
}

QPushButton *button(const QString &name, const QString &text, QWidget *parent)
{
    auto *b = new QPushButton(text, parent);
    b->setObjectName(name);
    // Enter belongs to the password field, never to a default button.
    b->setAutoDefault(false);
    b->setDefault(false);
    return b;
}

QFrame *panel(const QString &name, QWidget *parent)
{
    auto *f = new QFrame(parent);
    f->setObjectName(name);
    f->setFrameShape(QFrame::StyledPanel);
    f->setMinimumWidth(460);
    f->setMaximumWidth(560);
    return f;
}
} // namespace

TFLogin::TFLogin(TFData &data, QWidget *parent)
    : QDialog(parent, Qt::Window | Qt::FramelessWindowHint)
    , m_data(data)
    , m_base(TMySQLServiceManager::defaultBasePath())
{
    static int counter = 0;
    // A counter makes each dialog's connection name unique, so two login dialogs never reconfigure
    // or close each other's connection.
    m_ownConnection = QStringLiteral("FLogin_FDConnection1_%1").arg(++counter);
    QSqlDatabase::addDatabase(QStringLiteral("QMYSQL"), m_ownConnection);

    setObjectName(QStringLiteral("FLogin"));
    setWindowTitle(kCaption);
    setLayoutDirection(Qt::RightToLeft);
    buildUi();

    m_timerConnect.setObjectName(QStringLiteral("Timer_Connect"));
    m_timerConnect.setInterval(500);
    connect(&m_timerConnect, &QTimer::timeout, this, &TFLogin::Timer_ConnectTimer);
    m_timer1.setObjectName(QStringLiteral("Timer1"));
    m_timer1.setInterval(800);
    connect(&m_timer1, &QTimer::timeout, this, &TFLogin::Timer1Timer);

    m_changeUser = false;
    // The address that the first pass shows and uses comes from the stored settings at
    // construction.
    m_data.Create_if_Not_Exist();
    m_adressIP = m_data.Get_Server_ip_regedit();
    m_serverLabel->setText(m_adressIP);
}

TFLogin::~TFLogin()
{
    // The connection is closed first, then its name is released.
    closeOwn();
    QSqlDatabase::removeDatabase(m_ownConnection);
}

void TFLogin::buildUi()
{
    setStyleSheet(QStringLiteral(
        "QDialog#FLogin { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #1f3a5f, stop:1 #0f1f33); }"
        "QFrame#PanelUser, QFrame#PanelNetwork, QFrame#PanelNotInstalled {"
        "  background: #f7f9fc; border-radius: 10px; border: 1px solid #c9d3e0; }"
        "QFrame#InfoStrip { background: rgba(255,255,255,0.08); border-radius: 6px; }"
        "QFrame#InfoStrip QLabel, QLabel#LblTitle, QLabel#LblStatus { color: white; }"
        "QLabel#LblHeader { font-size: 18pt; font-weight: bold; color: #1f3a5f; }"
        "QLabel#LblNote { color: #a33; }"
        "QLineEdit, QComboBox { min-height: 30px; font-size: 12pt; }"
        "QPushButton { min-height: 30px; padding: 0 14px; }"));

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(24, 16, 24, 16);

    // Information strip: the server in use and the way to change it.
    auto *strip = new QFrame(this);
    strip->setObjectName(QStringLiteral("InfoStrip"));
    auto *stripLayout = new QHBoxLayout(strip);
    auto *serverCaption = new QLabel(QStringLiteral("عنوان الجهاز الرئيسي :"), strip);
    serverCaption->setObjectName(QStringLiteral("LblServerCaption"));
    m_serverLabel = new QLabel(strip);
    m_serverLabel->setObjectName(QStringLiteral("LblServer"));
    serverCaption->setBuddy(m_serverLabel);
    auto *change = button(QStringLiteral("BtnChangeAdress"), QStringLiteral("تغيير العنوان"), strip);
    auto *help = button(QStringLiteral("BtnHelp"), QStringLiteral("مساعدة"), strip);
    auto *exit = button(QStringLiteral("BtnExit"), QString(), strip);
    exit->setIcon(style()->standardIcon(QStyle::SP_DialogCloseButton));
    exit->setAccessibleName(QStringLiteral("خروج"));
    exit->setToolTip(QStringLiteral("خروج"));
    stripLayout->addWidget(serverCaption);
    stripLayout->addWidget(m_serverLabel);
    stripLayout->addStretch();
    stripLayout->addWidget(change);
    stripLayout->addWidget(help);
    stripLayout->addWidget(exit);
    outer->addWidget(strip);
    outer->addStretch(1);

    auto *title = new QLabel(QStringLiteral("الدخـــــــــول للبرنـــــــــــامج"), this);
    title->setObjectName(QStringLiteral("LblTitle"));
    QFont tf = title->font();
    tf.setPointSize(22);
    tf.setBold(true);
    title->setFont(tf);
    title->setAlignment(Qt::AlignCenter);
    outer->addWidget(title);
    outer->addSpacing(16);

    auto centred = [&](QWidget *w) {
        auto *row = new QHBoxLayout;
        row->addStretch();
        row->addWidget(w);
        row->addStretch();
        outer->addLayout(row);
    };

    // Account panel.
    m_panelUser = panel(QStringLiteral("PanelUser"), this);
    {
        auto *l = new QVBoxLayout(m_panelUser);
        l->setContentsMargins(28, 20, 28, 20);
        auto *header = new QLabel(QStringLiteral("تسجيل الدخول"), m_panelUser);
        header->setObjectName(QStringLiteral("LblHeader"));
        header->setAlignment(Qt::AlignCenter);
        l->addWidget(header);
        auto *userLabel = new QLabel(QStringLiteral("إسم المستخدم"), m_panelUser);
        m_accountsBox = new QComboBox(m_panelUser);
        m_accountsBox->setObjectName(QStringLiteral("sComboBox1"));
        m_accountsBox->setEditable(false);
        userLabel->setBuddy(m_accountsBox);
        l->addWidget(userLabel);
        l->addWidget(m_accountsBox);
        auto *passLabel = new QLabel(QStringLiteral("كلمة المرور"), m_panelUser);
        m_password = new QLineEdit(m_panelUser);
        m_password->setObjectName(QStringLiteral("EdPass"));
        m_password->setEchoMode(QLineEdit::Password);
        passLabel->setBuddy(m_password);
        l->addWidget(passLabel);
        l->addWidget(m_password);
        m_login = button(QStringLiteral("BtnLogin"), QStringLiteral("تسجيل الدخول"), m_panelUser);
        m_login->setEnabled(false);
        // The button starts hidden and disabled. Enter in the password field runs the same check,
        // and the textChanged handler below enables the button only while a password is typed.
        m_login->setVisible(false);
        l->addWidget(m_login);
        m_note = new QLabel(QStringLiteral("ملاحظة : كلمة السر الإفتراضية 5183 يمكنك تغييرها "), m_panelUser);
        m_note->setObjectName(QStringLiteral("LblNote"));
        m_note->setVisible(false);
        l->addWidget(m_note);
    }
    centred(m_panelUser);

    // Network panel.
    m_panelNetwork = panel(QStringLiteral("PanelNetwork"), this);
    {
        auto *l = new QVBoxLayout(m_panelNetwork);
        l->setContentsMargins(28, 20, 28, 20);
        auto *text = new QLabel(QStringLiteral("اذا كنت تريد الاتصال بجهاز الخادم اكتب عنوان الخادم \n"
                                               " وانقر على زر اتصال بالخادم اما اذا كنت معاينة المعلومات\n"
                                               " المخزنة في هذا الجهاز اختر الخيار الثاني"),
                                m_panelNetwork);
        text->setObjectName(QStringLiteral("LblNetworkText"));
        text->setWordWrap(true);
        l->addWidget(text);
        auto *row = new QHBoxLayout;
        auto *addrLabel = new QLabel(QStringLiteral("عنوان الخادم: "), m_panelNetwork);
        m_address = new QLineEdit(m_panelNetwork);
        m_address->setObjectName(QStringLiteral("EdAdress"));
        m_address->setLayoutDirection(Qt::LeftToRight);
        addrLabel->setBuddy(m_address);
        // The main machine's server moves to another port when 3306 is taken.
        auto *portLabel = new QLabel(QStringLiteral("المنفذ: "), m_panelNetwork);
        m_portEdit = new QLineEdit(m_panelNetwork);
        m_portEdit->setObjectName(QStringLiteral("EdPort"));
        m_portEdit->setLayoutDirection(Qt::LeftToRight);
        // Five characters hold any port up to 65535. The number itself is checked in
        // connectMainMachine.
        m_portEdit->setMaxLength(5);
        m_portEdit->setFixedWidth(90);
        portLabel->setBuddy(m_portEdit);
        row->addWidget(addrLabel);
        row->addWidget(m_address, 1);
        row->addWidget(portLabel);
        row->addWidget(m_portEdit);
        l->addLayout(row);
        auto *buttons = new QHBoxLayout;
        auto *connectMain = button(QStringLiteral("BtnConnectServer"), QStringLiteral("الاتصال بجهاز رئيسي"), m_panelNetwork);
        auto *local = button(QStringLiteral("BtnLocalDb"), QStringLiteral("استخدام القاعدة المحلية"), m_panelNetwork);
        buttons->addWidget(connectMain);
        buttons->addWidget(local);
        l->addLayout(buttons);
        connect(connectMain, &QPushButton::clicked, this, &TFLogin::connectMainMachine);
        connect(local, &QPushButton::clicked, this, &TFLogin::useLocalDatabase);
    }
    centred(m_panelNetwork);

    // Server-not-installed panel.
    m_panelNotInstalled = panel(QStringLiteral("PanelNotInstalled"), this);
    {
        auto *l = new QVBoxLayout(m_panelNotInstalled);
        l->setContentsMargins(28, 20, 28, 20);
        auto *text = new QLabel(QStringLiteral("خادم قواعد البينات غير مثبت على جهازك\nأنقر على تثبيت الخادم لبدأ التثبيت."),
                                m_panelNotInstalled);
        text->setObjectName(QStringLiteral("LblNotInstalled"));
        text->setWordWrap(true);
        l->addWidget(text);
        m_install = button(QStringLiteral("BtnInstall"), QStringLiteral("تثبيت الخادم "), m_panelNotInstalled);
        l->addWidget(m_install);
        connect(m_install, &QPushButton::clicked, this, &TFLogin::installServer);
    }
    centred(m_panelNotInstalled);

    outer->addStretch(2);
    m_status = new QLabel(kConnecting, this);
    m_status->setObjectName(QStringLiteral("LblStatus"));
    m_status->setAlignment(Qt::AlignCenter);
    outer->addWidget(m_status);

    // The provisioning log, kept for support; not shown.
    m_memo = new QPlainTextEdit(this);
    m_memo->setObjectName(QStringLiteral("Memo1"));
    m_memo->setReadOnly(true);
    m_memo->setVisible(false);

    // All panels stay hidden until the connection pass decides which one applies.
    showPanel(Panel::None);

    connect(change, &QPushButton::clicked, this, &TFLogin::changeAddress);
    connect(help, &QPushButton::clicked, this, &TFLogin::showAbout);
    connect(exit, &QPushButton::clicked, this, [this] {
        // exitRequested lets the owner tell the exit button apart from any other rejection.
        emit exitRequested();
        reject();
    });
    connect(m_login, &QPushButton::clicked, this, &TFLogin::checkPassword);
    connect(m_password, &QLineEdit::returnPressed, this, &TFLogin::checkPassword);
    connect(m_password, &QLineEdit::textChanged, this,
            [this](const QString &t) { m_login->setEnabled(!t.isEmpty()); });
    // Picking an account moves the cursor on to the password.
    connect(m_accountsBox, qOverload<int>(&QComboBox::activated), this, [this] { m_password->setFocus(); });
    m_accountsBox->installEventFilter(this);
    m_password->installEventFilter(this);
}

bool TFLogin::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_accountsBox && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        // Enter on the account list moves to the password and is consumed, so the dialog itself
        // does not handle it.
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            m_password->setFocus();
            return true;
        }
    }
    // With no account chosen, as right after creating the database, focus entering the password is
    // sent back to the list. The move is posted, so it happens after the current focus change has
    // finished.
    if (watched == m_password && event->type() == QEvent::FocusIn && m_accountsBox->currentIndex() < 0)
        QTimer::singleShot(0, m_accountsBox, qOverload<>(&QWidget::setFocus));
    return QDialog::eventFilter(watched, event);
}

void TFLogin::showPanel(Panel p)
{
    // One panel is visible for Account, Network or NotInstalled, and none for Panel::None.
    m_panelUser->setVisible(p == Panel::Account);
    m_panelNetwork->setVisible(p == Panel::Network);
    m_panelNotInstalled->setVisible(p == Panel::NotInstalled);
}

// User input is excluded while events are processed, but timers still fire. Timer_ConnectTimer
// guards against a second pass starting this way.
void TFLogin::setStatus(const QString &text)
{
    m_status->setText(text);
    m_status->setVisible(true);
    // Long steps follow: let the text show first.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

bool TFLogin::run()
{
    // checkPassword sets m_changeUser, so a later run reuses the dialog to switch users. The
    // connection pass is skipped and only the account list and the password are reset.
    if (m_changeUser) {
        showPanel(Panel::Account);
        m_status->setVisible(false);
        // Accounts added, renamed or removed during the session show now.
        const QString current = m_accountsBox->currentText();
        if (listAccounts())
            m_accountsBox->setCurrentIndex(std::max(0, m_accountsBox->findText(current)));
        m_password->clear();
        m_password->setFocus();
    }
    // Full screen also where no window manager honours the state.
    if (QScreen *s = screen())
        setGeometry(s->geometry());
    setWindowState(windowState() | Qt::WindowFullScreen);
    // True only when a password was accepted. The exit button and other closes give false.
    return prompter().exec(this) == QDialog::Accepted;
}

void TFLogin::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    m_password->clear();
    // Each show starts with an empty password and the dialog's own connection closed. Only the
    // first login runs the connection pass, 500 ms later.
    closeOwn();
    if (!m_changeUser)
        m_timerConnect.start();
}

// ---------------------------------------------------------------- connections

DbParams TFLogin::serverParams(bool withDatabase) const
{
    // Starts from the stored settings and replaces the host with the address chosen here.
    DbParams p = m_data.config().dbParams();
    p.host = m_adressIP;
    // A port of 0, as useLocalDatabase sets, keeps the stored port. Without the database name, a
    // connection only tests the server, which works even before the office database exists.
    if (m_port > 0)
        p.port = m_port;
    if (!withDatabase)
        p.database.clear();
    return p;
}

bool TFLogin::openOwn(const DbParams &params)
{
    QSqlDatabase db = QSqlDatabase::database(m_ownConnection, false);
    // The connection is closed before the new parameters are applied to it.
    if (db.isOpen())
        db.close();
    setOfficeParams(db, params);
    return db.open();
}

void TFLogin::closeOwn()
{
    QSqlDatabase db = QSqlDatabase::database(m_ownConnection, false);
    if (db.isOpen())
        db.close();
}

void TFLogin::Verifier_les_User()
{
    TMySQLServiceManager manager(m_data.config(), m_base);
    manager.Verifier_les_User();
    // What it found on a server it did not set up stays in the support log.
    for (const QString &line : manager.findings())
        m_memo->appendPlainText(line);
}

void TFLogin::provision()
{
    // Each provisioning is counted, and the support log is replaced by the manager's lines for
    // this run.
    ++m_provisioningRuns;
    m_memo->clear();
    {
        TMySQLServiceManager manager(m_data.config(), m_base);
        manager.Initialize();
        for (const QString &line : manager.GetLogs())
            m_memo->appendPlainText(line);
        m_memo->moveCursor(QTextCursor::End);
    }
}

void TFLogin::Timer_ConnectTimer()
{
    // A message box or a status repaint inside a pass lets the timer fire again:
    // one pass at a time, and a pass that provisioned goes on by itself.
    m_timerConnect.stop();
    if (m_inSequence)
        return;
    m_inSequence = true;
    runSequence();
    m_inSequence = false;
    // The signal follows each completed pass, whatever panel it ended on. A re-entered call
    // returns before reaching it.
    emit connectionSequenceDone();
}

void TFLogin::runSequence()
{
    // Accounts on the server are checked first, and the timer is stopped again before the slow
    // steps.
    Verifier_les_User();
    m_timerConnect.stop();

    // Only a local address is provisioned, and only when the server itself, without a database,
    // refuses the connection. A remote server that does not answer goes straight to the network
    // panel below.
    if (isLocalAddress(m_adressIP) && !openOwn(serverParams(false))) {
        setStatus(kConnecting);
        provision();
    }
    // The connection is closed so that the reopen below applies freshly read parameters.
    closeOwn();
    // Provisioning may have moved the local server to another port: read the settings again.
    if (!openOwn(serverParams(false))) {
        // Another machine answering with another certificate got no password: say so.
        if (TFOfficePassword::certificateChanged(serverParams(false)))
            prompter().error(this, kCaption, TFOfficePassword::kCertificateChanged);
        // The network panel is filled with the address and the port that were actually tried, so
        // the user can correct either.
        m_address->setText(m_adressIP);
        m_portEdit->setText(QString::number(serverParams(false).port));
        showPanel(Panel::Network);
        m_status->setVisible(false);
        return;
    }

    m_status->setVisible(false);
    // Every start: an interrupted restore is finished or undone, and missing
    // triggers, routines and views are made again from the base script.
    const db::RepairReport repair = db::repairOffice(serverParams(true));
    // A non-empty repair report goes to the debug log and does not stop the login.
    if (!repair.describe().isEmpty())
        qWarning().noquote() << repair.describe();
    const QString database = m_data.config().databaseName();
    // The office state is read through the dialog's own connection. Anything but Complete sends
    // the pass to createDatabase, and a false result there ends the pass.
    if (db::officeState(QSqlDatabase::database(m_ownConnection, false), database) != db::OfficeState::Complete
        && !createDatabase())
        return;

    QString error;
    // The TFData connection, opened with the database, is the one the accounts and the rest of the
    // program use. If it cannot open, the user is sent to the network panel.
    if (!m_data.openConnection(serverParams(true), &error)) {
        prompter().error(this, kCaption, QStringLiteral("لم يتم الاتصال العنوان تاكد من ان الجهاز مفتوح"));
        m_address->setText(m_adressIP);
        m_portEdit->setText(QString::number(serverParams(false).port));
        showPanel(Panel::Network);
        return;
    }
    showPanel(Panel::Account);
    if (!listAccounts())
        return;
    // The first account is preselected and the cursor goes to the password.
    if (!m_accounts.isEmpty())
        m_accountsBox->setCurrentIndex(0);
    m_password->clear();
    m_password->setFocus();
}

void TFLogin::showDefaultPasswordNote()
{
    m_note->setVisible(false);
    if (m_accounts.isEmpty())
        return;
    // The Argon2id check runs while the lawyer types, not on the way to the login;
    // "checking" tells who waits for the note that the answer is still to come.
    const int round = ++m_noteRound;
    m_note->setProperty("checking", true);
    QPointer<TFLogin> self(this);
    // Only the first account's hash is checked. The note stays hidden until the answer arrives.
    const QString hash = m_accounts.first().passHash;
    QThreadPool::globalInstance()->start([self, hash, round] {
        const bool isDefault = LoginStore::isDefaultPassword(hash);
        // The answer is posted to qApp, which lives in the main thread, so the widgets are touched
        // only there.
        QMetaObject::invokeMethod(qApp, [self, isDefault, round] {
            if (!self || round != self->m_noteRound)
                return;
            self->m_note->setVisible(isDefault);
            self->m_note->setProperty("checking", false);
        });
    });
}

bool TFLogin::listAccounts()
{
    // Both lists are emptied first, so a failed read leaves no stale accounts in the box or in
    // m_accounts.
    m_accountsBox->clear();
    m_accounts.clear();
    if (!dbCall(this, kCaption, [&] { m_accounts = LoginStore::accounts(m_data.db()); }))
        return false;
    showDefaultPasswordNote();
    for (const LoginAccount &a : m_accounts)
        m_accountsBox->addItem(a.name);
    // m_i starts at the account count. Timer1Timer counts it up to 3 before showing reminders.
    m_i = int(m_accounts.size());
    return true;
}

bool TFLogin::createDatabase()
{
    setStatus(QStringLiteral("جاري انشاء قواعد البيانات ..."));
    QSqlDatabase own = QSqlDatabase::database(m_ownConnection, false);
    const QString database = m_data.config().databaseName();
    QString failure;
    QString detail;
    {
        // No events are processed while the lock is held: another login of this
        // process waits at its own status line, not inside this one.
        db::CreationLock lock(own, database);
        // The state is read while the lock object is in place, before its outcome is judged.
        const db::OfficeState state = db::officeState(own, database);
        // A lock held elsewhere is reported first, then a half-made database. A Complete state
        // needs nothing and goes on.
        if (!lock.acquired()) {
            failure = QStringLiteral("قاعدة البيانات قيد الإنشاء من جهاز آخر، أعد المحاولة بعد لحظات");
        } else if (state == db::OfficeState::Incomplete) {
            failure = QStringLiteral("قاعدة البيانات موجودة لكنها غير مكتملة، استرجع نسخة احتياطية أو اتصل بالمسؤول");
        } else if (state == db::OfficeState::Missing) {
            const db::ScriptResult r = db::runBaseScript(own, database);
            if (!r.ok) {
                // What was created so far stays; the details help whoever repairs it.
                failure = QStringLiteral("حدث خطا اثناءانشاء قاعدة البينات");
                detail = dbErrorDetail(r.describe());
            }
        }
    }
    // Messages come only after the lock's scope has ended, so no modal box runs while the lock is
    // held.
    if (!failure.isEmpty()) {
        m_status->setVisible(false);
        if (detail.isEmpty())
            prompter().error(this, kCaption, failure);
        else
            prompter().errorDetail(this, kCaption, failure, detail);
        return false;
    }
    QString error;
    // With the database made, the TFData connection is opened with it.
    if (!m_data.openConnection(serverParams(true), &error)) {
        prompter().error(this, kCaption, QStringLiteral("لم يتم الاتصال بقاعدة البينات"));
        m_status->setVisible(false);
        return false;
    }
    m_status->setVisible(false);
    showPanel(Panel::Account);
    listAccounts();
    // No account is preselected after a creation. The user must choose one, and eventFilter keeps
    // the focus on the list until they do.
    m_accountsBox->setCurrentIndex(-1);
    m_password->clear();
    m_login->setEnabled(false);
    m_accountsBox->setFocus();
    return true;
}

// ---------------------------------------------------------------- login

int TFLogin::selectedIndex() const { return m_accountsBox->currentIndex(); }
QString TFLogin::selectedName() const { return m_accountsBox->currentText(); }

QString TFLogin::selectedTheme() const
{
    const int p = selectedIndex();
    // An index out of range, including -1 for no selection, gives an empty theme.
    return p >= 0 && p < m_accounts.size() ? m_accounts.at(p).theme : QString();
}

void TFLogin::checkPassword()
{
    const int p = m_accountsBox->currentIndex();
    // Nothing happens without a selected account.
    if (p < 0 || p >= m_accounts.size())
        return;
    // The dialog counts as used from the first attempt, so its next run switches user instead of
    // reconnecting.
    m_changeUser = true;
    const LoginAccount &account = m_accounts.at(p);
    // The hash as stored now: a password changed during the session counts at once.
    QString storedHash;
    if (!dbCall(this, kCaption, [&] { storedHash = LoginStore::passHash(m_data.db(), account.id); }))
        return;
    // A wrong password leaves the dialog open with the cursor back in the field.
    if (!LoginStore::passwordMatches(storedHash, m_password->text())) {
        prompter().warning(this, kCaption, QStringLiteral("كلمة المرور الي ادخلتها خاطئة"));
        m_password->setFocus();
        return;
    }
    // The name stored is the text shown in the list.
    m_data.SetUserInf(account.id, m_accountsBox->currentText(), account.theme);
    setStatus(QStringLiteral("تحمــــــيل البيـــانات  .."));
    m_login->setEnabled(false);
    // m_i is reset to the account count and the 800 ms timer is started before accept, so the
    // reminders appear after the dialog has closed. Their dialogs use the parent widget.
    m_i = int(m_accounts.size());
    m_timer1.start();
    m_panelUser->setVisible(false);
    accept();
}

void TFLogin::Timer1Timer()
{
    // With one account, m_i starts at 1. The ticks at 0.8 s and 1.6 s raise it to 3, and the tick
    // at 2.4 s reads the due cases. With three or more accounts, the first tick reads them.
    if (m_i < 3) {
        ++m_i;
        return;
    }
    m_timer1.stop();
    QVector<FilingDue> due;
    if (!dbCall(parentWidget(), kCaption, [&] { due = LoginStore::dueFilings(m_data.db()); }))
        return;
    // No due case means no dialog.
    if (due.isEmpty())
        return;
    TFNotif notif(due, parentWidget());
    if (prompter().exec(&notif) != QDialog::Accepted)
        return;
    // Only the ticked cases lose their reminder date. A rejected dialog clears none.
    dbCall(parentWidget(), kCaption, [&] { LoginStore::clearFilingReminders(m_data.db(), notif.checkedIds()); });
}

// ---------------------------------------------------------------- network panel

void TFLogin::changeAddress()
{
    Config &config = m_data.config();
    if (config.serverStoreExists())
        m_adressIP = config.server();
    else
        config.setServer(QStringLiteral("127.0.0.1"));
    m_address->setText(m_adressIP);
    m_portEdit->setText(QString::number(serverParams(false).port));
    showPanel(Panel::Network);
}

void TFLogin::connectMainMachine()
{
    const QString address = m_address->text().trimmed();
    if (address.isEmpty())
        return;
    bool ok = false;
    // toInt sets ok to false for text that is not a number. 3307 passes, while 0, 70000 and abc
    // are refused.
    const int port = m_portEdit->text().trimmed().toInt(&ok);
    if (!ok || port < 1 || port > 65535) {
        prompter().warning(this, kCaption, QStringLiteral("اكتب رقم منفذ صحيحاً بين 1 و 65535، كما يظهر في صفحة \"شبكة المكتب\" على الجهاز الرئيسي"));
        m_portEdit->setFocus();
        return;
    }
    m_adressIP = address;
    m_port = port;
    // The office password prompt comes first. A false result there leaves the panel open.
    if (!TFOfficePassword::connectAsking(this, m_data.config(), serverParams(false)))
        return;
    // This connection, without a database, only tests that the server answers.
    if (!m_data.openConnection(serverParams(false))) {
        prompter().error(this, kCaption, QStringLiteral("جهاز السيرفر غير متوفر قد يكون العنوان خاطى او ان جدار الحماية مفعل"));
        return;
    }
    showPanel(Panel::Account);
    // The address and port are stored only after the server has answered. A new pass then runs
    // against them.
    m_data.config().setServer(m_adressIP);
    m_data.config().setPort(m_port);
    m_data.Create_ini_file(m_adressIP);
    m_serverLabel->setText(m_adressIP);
    setStatus(kConnecting);
    m_timerConnect.start();
}

void TFLogin::useLocalDatabase()
{
    // For this run only: the stored address stays as it is.
    m_adressIP = QStringLiteral("127.0.0.1");
    // Port 0 makes serverParams use the stored port.
    m_port = 0;
    if (!m_data.openConnection(serverParams(true))) {
        // A local server that cannot be opened with the office database leads to the install
        // panel.
        showPanel(Panel::NotInstalled);
        return;
    }
    showPanel(Panel::Account);
    setStatus(kConnecting);
    m_timerConnect.start();
}

void TFLogin::installServer()
{
    // The button is disabled during the install and enabled again on both outcomes.
    m_install->setEnabled(false);
    setStatus(kConnecting);
    ++m_provisioningRuns;
    bool running = false;
    {
        TMySQLServiceManager manager(m_data.config(), m_base);
        manager.Initialize();
        m_memo->clear();
        for (const QString &line : manager.GetLogs())
            m_memo->appendPlainText(line);
        // Success needs the service to be running and to answer a ping on the port the manager
        // reports.
        running = manager.isRunning() && TMySQLServiceManager::ping(manager.port());
    }
    if (!running) {
        m_status->setVisible(false);
        prompter().error(this, kCaption, QStringLiteral("لم يتم التثبيت بنجاح اعد المحاولة مرة اخرى"));
        m_install->setEnabled(true);
        return;
    }
    // After a working install, the accounts are checked and a new connection pass is started.
    Verifier_les_User();
    setStatus(kConnecting);
    m_panelNotInstalled->setVisible(false);
    m_install->setEnabled(true);
    m_timerConnect.start();
}

void TFLogin::showAbout()
{
    TFAbout about(this);
    // The About box is modal over the login.
    prompter().exec(&about);
}

} // namespace maktab
