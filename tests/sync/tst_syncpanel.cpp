// The main window's sync command, progress bar, status texts and messages,
// and the registration dialog, driven headless against a stand-in service.
#include "SyncFixture.h"

#include "core/Config.h"
#include "core/Sql.h"
#include "core/TFData.h"
#include "support/ScriptedPrompter.h"
#include "support/TestDb.h"
#include "app/MainWiring.h"
#include "dashboard/TFBureaux.h"
#include "login/TFLogin.h"
#include "support/Screenshot.h"
#include "sync/SyncStatusPanel.h"
#include "sync/TFSyncRegister.h"
#include "sync/TQoSyncClient.h"
#include "sync/TQoSyncThread.h"
#include "ui/DialogParts.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

using namespace maktab;
using maktab::sync::SyncStatusPanel;
using maktab::test::FakeSyncService;
using maktab::test::ScriptedPrompter;

class TestSyncPanel : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls this before every test function, so each test gets a new office database named
    // "panel", a new TFData connected to it and a new 1366x768 window holding a new
    // SyncStatusPanel built on that data.
    void init()
    {
        // The Config is rooted in m_dir, which lives as long as the test object, so every test
        // function uses the same temporary directory.
        m_config = std::make_unique<Config>(m_dir.path());
        m_data = std::make_unique<TFData>(*m_config);
        // createOfficeDb fills m_params; openConnection then uses them, and
        // unreachableDatabaseEndsAsAFailure later copies them.
        test::createOfficeDb(QStringLiteral("panel"), &m_params);
        QVERIFY(m_data->openConnection(m_params));
        m_window = std::make_unique<QMainWindow>();
        // The panel is given the window as its parent; m_panel is never deleted directly and is
        // never used outside the window's lifetime.
        m_panel = new SyncStatusPanel(m_window.get(), *m_data);
        m_window->resize(1366, 768);
        m_window->show();
    }
    // The window is reset before the data, so the widgets under it are gone before the TFData the
    // panel was built on is destroyed.
    void cleanup()
    {
        m_window.reset();
        m_data.reset();
    }

    // Two rows: the service answers the pull normally, or answers it with HTTP 503 and the body
    // "busy".
    void manualRunEndsWithItsOutcome_data()
    {
        QTest::addColumn<bool>("serviceFails");
        QTest::newRow("success") << false;
        QTest::newRow("failure") << true;
    }
    // A click starts a run. While it runs, the button is disabled and shows its running caption.
    // After runFinished, the caption and enabled state come back, the progress bar is hidden, and
    // both status labels and the single message depend on the outcome.
    void manualRunEndsWithItsOutcome()
    {
        QFETCH(bool, serviceFails);
        FakeSyncService service;
        // Only the failing row overrides the pull route; the success row keeps the service's own
        // answer.
        if (serviceFails)
            service.setAnswer("/api/sync/pull", [](const httplib::Request &, httplib::Response &r) {
                r.status = 503;
                r.set_content("busy", "text/plain");
            });
        // registerAt stores device_id 7, which is why the expected error text ends its query with
        // device_id=7.
        registerAt(service);
        ScriptedPrompter prompter;
        // The spy is attached before the click so that a runFinished emitted at any point after
        // the click is counted.
        QSignalSpy finished(m_panel, &SyncStatusPanel::runFinished);
        button()->click();
        QVERIFY(!button()->isEnabled());
        QCOMPARE(button()->text(), QStringLiteral("جارٍ..."));
        // wait spins the event loop for up to 20 seconds until runFinished arrives.
        QVERIFY(finished.wait(20000));
        QCOMPARE(button()->text(), QStringLiteral("مزامنة الآن"));
        QVERIFY(button()->isEnabled());
        QVERIFY(m_window->findChild<QProgressBar *>(QStringLiteral("SyncProgress"))->isHidden());
        // last_sync_at is read back after the run and formatted to whole seconds, the form the
        // success label and message show.
        const QString lastSync = sql::scalar(m_data->db(), QStringLiteral("SELECT last_sync_at FROM sync_config"))
                                     .toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        // The failure text holds the status, the method, the path with its query, and then the 503
        // body "busy".
        const QString error = QStringLiteral("HTTP 503 [GET /api/sync/pull?device_id=7]: busy");
        QCOMPARE(label("SyncServerStatus"), serviceFails ? QStringLiteral("الخادم: غير متصل") : QStringLiteral("الخادم: متصل"));
        QCOMPARE(label("SyncRunStatus"), serviceFails ? QStringLiteral("تعذّرت المزامنة: ") + error
                                                      : QStringLiteral("آخر مزامنة ناجحة: ") + lastSync);
        // The message splits heading and detail with \r\n, while the run label puts the same
        // detail after the heading on one line; exactly one message is expected in either case.
        QCOMPARE(prompter.messages(), QStringList{serviceFails ? QStringLiteral("تعذّرت المزامنة:\r\n") + error
                                                               : QStringLiteral("تمت المزامنة بنجاح.\r\nآخر مزامنة: ") + lastSync});
    }

    // Two back-to-back DoManualSync calls: the second finds a run in progress, shows only the
    // already-running message and sends no request of its own.
    void secondCommandDuringARunStartsNothing()
    {
        FakeSyncService service;
        service.setAnswer("/api/sync/pull", [](const httplib::Request &, httplib::Response &r) {
            // The 800 ms delay keeps the first run in its pull request when the second command
            // arrives.
            std::this_thread::sleep_for(std::chrono::milliseconds(800));
            r.set_content("{\"server_time\":\"2030-01-01 00:00:00\",\"tables\":{}}", "application/json");
        });
        registerAt(service);
        ScriptedPrompter prompter;
        QSignalSpy finished(m_panel, &SyncStatusPanel::runFinished);
        m_panel->DoManualSync();
        m_panel->DoManualSync();
        // This is checked before waiting, so the first run's own outcome message has not been
        // shown yet.
        QCOMPARE(prompter.messages(), QStringList{QStringLiteral("المزامنة جارية بالفعل...")});
        QVERIFY(finished.wait(20000));
        QCOMPARE(finished.size(), 1);
        // One finished signal and one pull request prove the second command started no run.
        QCOMPARE(service.seen("/api/sync/pull").size(), size_t(1));
    }

    // StartSyncThread is the scheduled path: it ends with no question or message at all, and only
    // the status labels change.
    void scheduledRunChangesOnlyTheStatusTexts()
    {
        FakeSyncService service;
        registerAt(service);
        ScriptedPrompter prompter;
        QSignalSpy finished(m_panel, &SyncStatusPanel::runFinished);
        m_panel->StartSyncThread();
        QVERIFY(finished.wait(20000));
        QVERIFY(prompter.asked().empty());
        QCOMPARE(label("SyncServerStatus"), QStringLiteral("الخادم: متصل"));
    }

    // Each row gives a stage, a position and a maximum, the expected run label and the expected
    // bar value. Known stages get their own word before position/max. An unknown stage gets an
    // empty word, so the text starts with a blank (" 2/4"). A position of 15 past a maximum of 12
    // still shows "15/12", but the bar stops at 12.
    void progressShowsStageAndStep_data()
    {
        QTest::addColumn<QString>("stage");
        QTest::addColumn<int>("position");
        QTest::addColumn<int>("max");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("bar");
        QTest::newRow("push") << "push" << 3 << 12 << QStringLiteral("رفع 3/12") << 3;
        QTest::newRow("pull") << "pull" << 12 << 12 << QStringLiteral("تنزيل 12/12") << 12;
        QTest::newRow("blob") << "blob" << 1 << 12 << QStringLiteral("صور 1/12") << 1;
        QTest::newRow("past the end: full bar") << "push" << 15 << 12 << QStringLiteral("رفع 15/12") << 12;
        QTest::newRow("unknown stage") << "other" << 2 << 4 << QStringLiteral(" 2/4") << 2;
    }
    void progressShowsStageAndStep()
    {
        QFETCH(QString, stage);
        QFETCH(int, position);
        QFETCH(int, max);
        QFETCH(QString, text);
        QFETCH(int, bar);
        auto *progress = m_window->findChild<QProgressBar *>(QStringLiteral("SyncProgress"));
        // The handler is called directly with a null first argument. The bar must become visible.
        m_panel->SyncProgressHandler(nullptr, stage, position, max);
        QVERIFY(progress->isVisible());
        QCOMPARE(progress->value(), bar);
        QCOMPARE(label("SyncRunStatus"), text);
        // An empty stage with position and maximum 0 ends the progress display and hides the bar
        // again.
        m_panel->SyncProgressHandler(nullptr, QString(), 0, 0);
        QVERIFY(progress->isHidden());
    }

    // The thread gets the connection text of the test database with a wrong password. The run must
    // end with FOk false, the fixed connection message in FErr and a non-empty FErrDetail.
    void unreachableDatabaseEndsAsAFailure()
    {
        DbParams wrong = m_params;
        wrong.password = QStringLiteral("not-the-password");
        auto *thread = new sync::TQoSyncThread(sync::TQoSyncThread::paramsText(wrong));
        thread->start();
        // The thread is deleted only after wait returned true, since a QThread must not be
        // destroyed while it still runs.
        QVERIFY(thread->wait(30000));
        QVERIFY(!thread->FOk);
        QCOMPARE(thread->FErr, QStringLiteral("تعذّر الاتصال بقاعدة البيانات."));
        QVERIFY(!thread->FErrDetail.isEmpty());
        delete thread;
    }

    // Without registerAt, the computer counts as unregistered. A click asks a question, which is
    // confirmed, and then opens the registration dialog. The first accept with an ftp address is
    // refused; the second, with the service's URL, succeeds. Because the new-account box is
    // checked, the dialog registers, logs in and activates the device.
    void unregisteredComputerIsOfferedRegistration()
    {
        FakeSyncService service;
        // Login gives the token L0GIN, but activation answers with DEV, and DEV is what the stored
        // row must hold, so the device token replaces the login token.
        service.setAnswer("/api/login", [](const httplib::Request &, httplib::Response &r) {
            r.set_content("{\"token\":\"L0GIN\"}", "application/json");
        });
        service.setAnswer("/api/device/activate", [](const httplib::Request &, httplib::Response &r) {
            r.set_content("{\"device_id\":31,\"device_index\":4,\"max_devices\":50,\"token\":\"DEV\"}", "application/json");
        });
        ScriptedPrompter prompter;
        prompter.answerConfirm(true);
        prompter.answerDialog([&](QDialog *d) {
            d->findChild<QLineEdit *>(QStringLiteral("edtServer"))->setText(QStringLiteral("ftp://wrong"));
            d->findChild<QLineEdit *>(QStringLiteral("edtPhone"))->setText(QStringLiteral("0550"));
            d->findChild<QLineEdit *>(QStringLiteral("edtPassword"))->setText(QStringLiteral("pw"));
            d->findChild<QCheckBox *>(QStringLiteral("chkNewAccount"))->setChecked(true);
            d->findChild<QLineEdit *>(QStringLiteral("edtName"))->setText(QStringLiteral("مكتب المحاماة"));
            // tryAccept's result decides the answer: accepting here would return Accepted with the
            // wrong address, and the checks below on base_url would then fail.
            if (dlg::tryAccept(d))
                return int(QDialog::Accepted); // refused: wrong address
            d->findChild<QLineEdit *>(QStringLiteral("edtServer"))->setText(service.baseUrl());
            return dlg::tryAccept(d) ? int(QDialog::Accepted) : int(QDialog::Rejected);
        });
        button()->click();
        QCOMPARE(prompter.asked().front().kind, QStringLiteral("question"));
        // The closing message names device index 4, taken from the activation answer.
        QCOMPARE(prompter.messages().last(), QStringLiteral("تم تسجيل هذا الجهاز في حساب المزامنة (الجهاز رقم 4)."));
        // A single register call shows the checked new-account box was honoured.
        QCOMPARE(service.seen("/api/register").size(), size_t(1));
        const auto activation = service.seen("/api/device/activate");
        QCOMPARE(activation.size(), size_t(1));
        // The stored row must combine the dialog's URL and phone with the token, id and index from
        // the activation answer.
        QSqlQuery q = sql::exec(m_data->db(), QStringLiteral("SELECT base_url, token, owner_phone, device_id, device_index FROM sync_config"));
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toString(), service.baseUrl());
        QCOMPARE(q.value(1).toString(), QStringLiteral("DEV"));
        QCOMPARE(q.value(2).toString(), QStringLiteral("0550"));
        QCOMPARE(q.value(3).toInt(), 31);
        QCOMPARE(q.value(4).toInt(), 4);
        // Registration alone starts no synchronisation.
        QVERIFY(service.seen("/api/sync/pull").empty());
    }

    // Builds the real main window through wireMainWindow and checks that it fits a 1366x768 screen
    // with the sync button in its idle caption and a progress bar. It then shows push 3/12 for a
    // screenshot, and also opens the registration dialog over it, checks its size and takes a
    // screenshot of it.
    void mainWindowShowsTheSyncBarOnAScreen()
    {
        TFBureaux bureaux(*m_data);
        TFLogin login(*m_data, &bureaux);
        wireMainWindow(bureaux, *m_data, login);
        bureaux.resize(1366, 768);
        bureaux.show();
        // A minimum size hint of at most 768 pixels high means the layout fits the screen without
        // being cut.
        QVERIFY(bureaux.minimumSizeHint().height() <= 768);
        auto *sync = bureaux.findChild<QPushButton *>(QStringLiteral("btnSync"));
        QVERIFY(sync && sync->isVisible());
        QCOMPARE(sync->text(), QStringLiteral("مزامنة الآن"));
        QVERIFY(bureaux.findChild<QProgressBar *>(QStringLiteral("SyncProgress")));
        bureaux.findChild<sync::SyncStatusPanel *>()->SyncProgressHandler(nullptr, QStringLiteral("push"), 3, 12);
        test::screenshot(&bureaux, QStringLiteral("sync-main-window"));

        // The client works on the same database as the window, so the dialog reads the same
        // sync_config row.
        sync::TQoSyncClient client(m_data->db());
        sync::TFSyncRegister dialog(client, &bureaux);
        dialog.show();
        QVERIFY(dialog.width() <= 1366 && dialog.height() <= 768);
        test::screenshot(&dialog, QStringLiteral("sync-register"));
    }

private:
    // Writes a base URL, the token T, device 7 and index 1 into sync_config so the panel treats
    // the computer as registered and a click starts a run instead of registration. The URL is
    // passed as a bound value.
    void registerAt(const FakeSyncService &service)
    {
        sql::exec(m_data->db(), QStringLiteral("UPDATE sync_config SET base_url = ?, token = 'T', device_id = 7, device_index = 1"),
                  {service.baseUrl()});
    }
    // Widgets are found by object name anywhere under the window.
    QPushButton *button() { return m_window->findChild<QPushButton *>(QStringLiteral("btnSync")); }
    QString label(const char *name) { return m_window->findChild<QLabel *>(QLatin1String(name))->text(); }

    QTemporaryDir m_dir;
    DbParams m_params;
    std::unique_ptr<Config> m_config;
    std::unique_ptr<TFData> m_data;
    std::unique_ptr<QMainWindow> m_window;
    // Not owned here; the pointer is set again in every init.
    SyncStatusPanel *m_panel = nullptr;
};

// QTEST_MAIN creates a QApplication, which the widgets need.
QTEST_MAIN(TestSyncPanel)
#include "tst_syncpanel.moc"
