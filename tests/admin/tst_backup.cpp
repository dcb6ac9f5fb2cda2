/*
 * Exercises the office backup and restore path against a live database server: BackupService
 * writes and restores dump files, the settings window drives both through scripted prompts, and
 * ScheduledBackup runs, verifies, rotates and seals copies. initTestCase seeds one small office
 * and keeps its dump in m_goodBackup, and most cases splice statements into that dump and restore
 * it onto a fresh office. Each case then compares a snapshot taken beforehand and checks that no
 * scratch database is left behind. The step hook and the before-verify hook are static, so each
 * case that sets one clears it again before any check can return early.
 */
#include "OfficeFixture.h"
#include "admin/AppRestart.h"
#include "admin/BackupCipher.h"
#include "admin/BackupService.h"
#include "admin/ScheduledBackup.h"
#include "admin/BackupStatusLabel.h"
#include <QMainWindow>
#include <QStatusBar>
#include "admin/TDLg_back.h"
#include "admin/TFSetting.h"
#include "core/Config.h"
#include "core/TFData.h"
#include "db/OfficeRepair.h"
#include "db/SchemaRunner.h"
#include "ui/DbGuard.h"
#include "support/ScriptedPrompter.h"
#include "support/Screenshot.h"
#include <QTabWidget>
#include "support/TestDb.h"

#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QtTest>

using namespace maktab;

// Lets the failure enum travel through QTest data columns and QFETCH; the Step enum gets the same
// declaration further down.
Q_DECLARE_METATYPE(BackupResult::Failure)

class TstBackup : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void windowRoundTrip();
    // Each `_data` slot fills the rows that QtTest feeds, one at a time, to the slot of the same
    // name without the suffix.
    void brokenFileLeavesOfficeUntouched_data();
    void brokenFileLeavesOfficeUntouched();
    void brokenFileThroughWindow();
    void otherAccountsObjectsRestore();
    void plantedObjectsNeverKept_data();
    void plantedObjectsNeverKept();
    void olderBackupsRestore_data();
    void olderBackupsRestore();
    void failedSwapPutsOfficeBack();
    void interruptedRestore_data();
    void interruptedRestore();
    void twoRestoresNeverAtOnce();
    void longOfficeNameRefused();
    void backupFileIsPrivate();
    void longDetailIsCut();
    void officeAccountPrivileges();
    void failedBackupKeepsEarlierFile();
    void backupDialogChecks();
    void scheduledBackupVerifiedAndRotated();
    void corruptedBackupRefusedByVerification();
    void encryptedCopyNeedsItsPhrase();
    void oversizedStatementRefused();

private:
    // Writes bytes to a named file under m_dir, replacing any earlier file of that name, and
    // returns its full path.
    QString writeFile(const QString &name, const QByteArray &bytes);
    // True while the scratch database that BackupService derives from these parameters exists on
    // the server; every restore is expected to leave none.
    bool scratchExists(const DbParams &p);

    // Holds every file the cases write; QTemporaryDir removes it with its contents when the test
    // object is destroyed.
    QTemporaryDir m_dir;
    QByteArray m_goodBackup;   // a valid backup of a small seeded office
};

namespace {
// Thrown by the step hook: the restore stops there as if its process died.
struct StopHere {};

// The office without its backup runs' log (kept apart from the backups).
QMap<QString, QString> withoutLog(QMap<QString, QString> snapshot)
{
    // Scheduled runs add rows to backup_runs and backups leave it out, so comparing offices across
    // a run or a restore must ignore this table.
    snapshot.remove(QStringLiteral("backup_runs"));
    return snapshot;
}

// Inserts text just before the last completion marker, so the altered dump still ends like a
// finished one and reaches the content checks instead of being refused as incomplete.
QByteArray beforeCompletion(const QByteArray &file, const QByteArray &insert)
{
    QByteArray f = file;
    f.insert(f.lastIndexOf("-- Dump completed"), insert);
    return f;
}
} // namespace

namespace {
// A missing button aborts the whole run instead of failing one case, because every later click on
// that window would fail as well.
QPushButton *buttonOf(QObject *w, const char *name)
{
    auto *b = w->findChild<QPushButton *>(QLatin1String(name));
    if (!b)
        qFatal("no button %s", name);
    return b;
}
} // namespace

QString TstBackup::writeFile(const QString &name, const QByteArray &bytes)
{
    const QString path = m_dir.filePath(name);
    // The QFile closes when it goes out of scope, so the bytes are on disk before the caller
    // restores from the path.
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        qFatal("cannot write %s", qPrintable(path));
    f.write(bytes);
    return path;
}

bool TstBackup::scratchExists(const DbParams &p)
{
    // Opens a connection with server-level parameters, because the scratch database sits beside
    // the office and not inside it.
    QSqlDatabase db = test::openConnection(test::serverParams(), QStringLiteral("server"));
    return db::databaseExists(db, BackupService(p).scratchDatabase());
}

// Builds the shared dump from a freshly seeded office. Several data rows cut or splice it at the
// report INSERT and at table headers, so those markers must be present.
void TstBackup::initTestCase()
{
    QVERIFY(m_dir.isValid());
    DbParams p;
    QSqlDatabase db = test::createOfficeDb(QStringLiteral("seed"), &p);
    test::seedOffice(db, 2000);
    const QString file = m_dir.filePath(QStringLiteral("good.qod"));
    const BackupResult r = BackupService(p).backup(file);
    QVERIFY2(r.ok(), qPrintable(r.describe()));
    QFile f(file);
    QVERIFY(f.open(QIODevice::ReadOnly));
    m_goodBackup = f.readAll();
    QVERIFY(m_goodBackup.contains("INSERT INTO `report`"));
}

void TstBackup::windowRoundTrip()
{
    // Clears any restart request left by an earlier case, so the later checks count only this
    // case's request.
    app_restart::reset();
    DbParams p;
    QSqlDatabase db = test::createOfficeDb(QStringLiteral("office"), &p);
    // Seeds with a 10 MiB document and keeps its bytes, so the restore can be checked byte for
    // byte.
    const QByteArray doc = test::seedOffice(db, 10 * 1024 * 1024);
    const QMap<QString, QString> before = test::snapshot(db);

    QTemporaryDir cfgDir;
    Config config(cfgDir.path());
    TFData data(config);
    QVERIFY(data.openConnection(p));
    data.SetUserInf(QStringLiteral("1"), QStringLiteral("المحامي 1"), QStringLiteral("0"));

    QDir().mkpath(m_dir.filePath(QStringLiteral("نسخ احتياطية")));
    const QString file = m_dir.filePath(QStringLiteral("نسخ احتياطية/نسخة المكتب 2024.qod"));
    TFSetting w(data);
    QSignalSpy restart(&w, &TFSetting::restartRequested);
    // Index 2 is the tab that holds the backup and restore buttons.
    w.findChild<QTabWidget *>(QStringLiteral("sPageControl1"))->setCurrentIndex(2);
    w.show();
    test::screenshot(&w, QStringLiteral("settings_backup_page"));
    {
        test::ScriptedPrompter prompts;
        QString proposed;
        // Records the file name the backup dialog proposes, then points it at a folder and file
        // with Arabic letters and spaces, so non-ASCII paths go through the dump program.
        prompts.answerDialog([&](QDialog *d) {
            auto *edit = d->findChild<QLineEdit *>(QStringLiteral("sFilenameEdit1"));
            proposed = edit->text();
            edit->setText(file);
            buttonOf(d, "sButton1")->click();
            return d->result();
        });
        buttonOf(&w, "sButton5")->click();
        QVERIFY(proposed.endsWith(QStringLiteral("Tarvel_BackUp.qod")));
        QCOMPARE(prompts.asked().back().kind, QStringLiteral("information"));
        QVERIFY2(prompts.lastMessage().contains(QStringLiteral("تم حفظ النسخة الاحتياطية")), qPrintable(prompts.lastMessage()));
    }
    // A file larger than the 10 MiB document shows that the document bytes are in the dump.
    QVERIFY(QFileInfo(file).size() > 10 * 1024 * 1024);

    test::changeOffice(db);
    // Without this change the restore could not be told apart from doing nothing.
    QVERIFY(test::snapshot(db) != before);

    {
        test::ScriptedPrompter prompts;
        // During a restore the scripted prompter answers every dialog with this callback. A dialog
        // that shows the file field is the backup dialog and is rejected; any other dialog is
        // confirmed.
        prompts.answerDialog([&](QDialog *d) {
            if (d->findChild<QLineEdit *>(QStringLiteral("sFilenameEdit1"))->isVisible())
                return int(QDialog::Rejected);   // the restore dialog has no file field
            buttonOf(d, "sButton1")->click();
            return d->result();
        });
        prompts.answerFile(file);
        buttonOf(&w, "sButton6")->click();
        // Entry 0 is the confirmation and entry 1 is the file chooser, whose filter accepts both
        // plain and encrypted backups.
        QCOMPARE(prompts.asked().at(1).kind, QStringLiteral("open"));
        QCOMPARE(prompts.asked().at(1).text, QStringLiteral("FileBackUp (*.qod *.qod.enc)"));
        QVERIFY2(prompts.lastMessage().contains(QStringLiteral("تمت استعادة النسخة الاحتياطية بنجاح")),
                 qPrintable(prompts.messages().join('\n')));
    }
    // A successful restore asks for exactly one restart, both through the window's signal and
    // through app_restart.
    QCOMPARE(restart.count(), 1);
    QVERIFY(app_restart::requested());

    // Exactly the backed-up rows, bytes, triggers, routines and views.
    QCOMPARE(test::snapshot(db), before);
    QCOMPARE(test::documentBytes(db), doc);
    QVERIFY(!scratchExists(p));
    // The key triggers act again on the restored tables, the views answer.
    sql::exec(db, QStringLiteral("INSERT INTO client (Cl_Nom, Cl_Prenom) VALUES ('after', 'restore')"));
    QVERIFY(sql::scalar(db, QStringLiteral("SELECT Cl_Id FROM client WHERE Cl_Nom = 'after'")).toLongLong() != -1);
    QCOMPARE(sql::scalar(db, QStringLiteral("SELECT COUNT(*) FROM vclients WHERE Cl_Nom = 'after'")).toInt(), 1);
    app_restart::reset();
}

void TstBackup::brokenFileLeavesOfficeUntouched_data()
{
    // Each row gives the file's content, the failure it must produce, and a word that the
    // failure's description must contain.
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<BackupResult::Failure>("failure");
    QTest::addColumn<QString>("detail");   // part of the reported text

    const QByteArray good = m_goodBackup;
    // mid points at the newline before the retard table's header, so inserting at mid + 1 starts
    // the statement on a line of its own between two tables.
    const int mid = good.indexOf("\n-- Table structure for table `retard`");
    auto inMiddle = [&](const QByteArray &statement) {
        QByteArray f = good;
        f.insert(mid + 1, statement);
        return f;
    };
    QTest::newRow("garbage in the middle") << inMiddle("THIS IS NOT A STATEMENT OF ANY KIND;\n")
                                           << BackupResult::Failure::NotABackup << "line";

    const int blob = good.indexOf("INSERT INTO `report`");
    // Keeps only 300 bytes past the start of the report INSERT, which ends the file in the middle
    // of a quoted value.
    QTest::newRow("cut inside a value") << good.left(blob + 300) << BackupResult::Failure::Incomplete << "incomplete";
    // A completion marker appended after the cut still gives Incomplete, so the marker alone does
    // not make a file count as complete.
    QTest::newRow("cut inside a value, completion line added")
        << good.left(blob + 300) + "\n-- Dump completed on 2026-01-01\n" << BackupResult::Failure::Incomplete
        << "incomplete";
    QTest::newRow("cut between statements") << good.left(mid + 1) << BackupResult::Failure::Incomplete << "incomplete";
    QTest::newRow("empty file") << QByteArray() << BackupResult::Failure::Incomplete << "incomplete";
    QTest::newRow("selects another database")
        << QByteArray("CREATE DATABASE IF NOT EXISTS `elsewhere`;\nUSE `elsewhere`;\n") + good
        << BackupResult::Failure::NotABackup << "databases";
    // Crafted files: OFFICE stands for the office database's name.
    QTest::newRow("drops a table of the office")
        << inMiddle("DROP TABLE IF EXISTS `OFFICE`.`paiement`;\n") << BackupResult::Failure::NotABackup << "line";
    QTest::newRow("drops it from a versioned comment")
        << inMiddle("/*!50000 DROP TABLE IF EXISTS OFFICE.paiement */;\n") << BackupResult::Failure::NotABackup << "line";
    QTest::newRow("selects the office behind a space")
        << inMiddle(" USE OFFICE;\nDROP TABLE IF EXISTS `paiement`;\n") << BackupResult::Failure::NotABackup
        << "databases";
    QTest::newRow("writes rows into the office")
        << inMiddle("INSERT INTO OFFICE.`user` VALUES (99,'x','','',0,0,0,'',NULL,NULL,0);\n")
        << BackupResult::Failure::NotABackup << "line";
    QTest::newRow("client shell command") << inMiddle("\\! rm -rf /tmp/x\n") << BackupResult::Failure::NotABackup
                                          << "client command";
    QTest::newRow("not an office")
        << QByteArray("CREATE TABLE notes (a INT);\nINSERT INTO notes VALUES (1);\n-- Dump completed on 2024-01-01\n")
        << BackupResult::Failure::NotABackup << "tables missing";
}

void TstBackup::brokenFileLeavesOfficeUntouched()
{
    QFETCH(QByteArray, content);
    QFETCH(BackupResult::Failure, failure);
    QFETCH(QString, detail);

    DbParams p;
    QSqlDatabase db = test::createOfficeDb(QStringLiteral("office"), &p);
    test::seedOffice(db, 2000);
    test::changeOffice(db);
    const QMap<QString, QString> before = test::snapshot(db);

    // Puts the office's real database name in place of the OFFICE placeholder, so the crafted
    // statements name the office that is being restored.
    content.replace("OFFICE", p.database.toUtf8());
    const QString file = writeFile(QStringLiteral("broken file.qod"), content);
    const BackupResult r = BackupService(p).restore(file);
    QVERIFY(!r.ok());
    // Every failing row must also report the office as untouched and leave no scratch database and
    // no `elsewhere` database behind.
    QVERIFY(r.officeIntact);
    QCOMPARE(r.failure, failure);
    QVERIFY2(r.describe().contains(detail), qPrintable(r.describe()));
    QCOMPARE(test::snapshot(db), before);
    QVERIFY(!scratchExists(p));
    QVERIFY(!db::databaseExists(db, QStringLiteral("elsewhere")));
}

void TstBackup::brokenFileThroughWindow()
{
    app_restart::reset();
    DbParams p;
    QSqlDatabase db = test::createOfficeDb(QStringLiteral("office"), &p);
    // The office is changed before the restore, so its snapshot differs from the backup and any
    // partial restore would show up in the comparison.
    test::changeOffice(db);
    const QMap<QString, QString> before = test::snapshot(db);
    QByteArray broken = m_goodBackup;
    // The bad statement sits before the user table's header, in the middle of the file rather than
    // at its end.
    broken.insert(broken.indexOf("\n-- Table structure for table `user`") + 1, "GARBAGE GARBAGE;\n");
    const QString file = writeFile(QStringLiteral("ملف تالف.qod"), broken);

    QTemporaryDir cfgDir;
    Config config(cfgDir.path());
    TFData data(config);
    QVERIFY(data.openConnection(p));
    data.SetUserInf(QStringLiteral("1"), QStringLiteral("المحامي 1"), QStringLiteral("0"));
    TFSetting w(data);
    QSignalSpy restart(&w, &TFSetting::restartRequested);
    w.findChild<QTabWidget *>(QStringLiteral("sPageControl1"))->setCurrentIndex(2);
    w.show();
    test::screenshot(&w, QStringLiteral("settings_backup_page"));
    test::ScriptedPrompter prompts;
    prompts.answerDialog([](QDialog *d) {
        buttonOf(d, "sButton1")->click();
        return d->result();
    });
    prompts.answerFile(file);
    buttonOf(&w, "sButton6")->click();

    QCOMPARE(prompts.asked().back().kind, QStringLiteral("error"));
    const QString msg = prompts.lastMessage();
    // The error shown to the user must say that the office was kept as it was and must quote the
    // statement it could not read.
    QVERIFY2(msg.contains(QStringLiteral("بقيت معلومات المكتب كما كانت")), qPrintable(msg));
    QVERIFY2(msg.contains(QStringLiteral("GARBAGE")), qPrintable(msg));
    QCOMPARE(restart.count(), 0);
    QVERIFY(!app_restart::requested());
    QCOMPARE(test::snapshot(db), before);
}

// A backup holds tables and rows only, whoever made the triggers and views of
// the office: the account that restores makes them again from the base script.
void TstBackup::otherAccountsObjectsRestore()
{
    // The dump names no definer and holds no trigger or view, so the restore has to build them
    // itself. The trigger count then shows that they were made under the restoring account.
    QVERIFY(!m_goodBackup.contains("DEFINER"));
    QVERIFY(!m_goodBackup.contains("TRIGGER"));
    QVERIFY(!m_goodBackup.contains("VIEW"));
    DbParams p;
    QSqlDatabase db = test::createOfficeDb(QStringLiteral("office"), &p);
    const BackupResult r = BackupService(p).restore(writeFile(QStringLiteral("foreign.qod"), m_goodBackup));
    QVERIFY2(r.ok(), qPrintable(r.describe()));
    QVERIFY(sql::scalar(db, QStringLiteral("SELECT COUNT(*) FROM information_schema.TRIGGERS WHERE TRIGGER_SCHEMA = "
                                           "DATABASE() AND DEFINER = CURRENT_USER()")).toInt() > 10);
    QCOMPARE(db::missingBaseObjects(db), QStringList());
    // The view must answer with the first seeded client's name, which shows that it reads the
    // restored rows.
    QCOMPARE(sql::scalar(db, QStringLiteral("SELECT Cl_Nom FROM vclients")).toString(), QStringLiteral("بن علي"));
}

// The file loads, but one of its views cannot take its place in the office
// (a table of the office has that name): the swap is undone.
void TstBackup::failedSwapPutsOfficeBack()
{
    DbParams p;
    QSqlDatabase db = test::createOfficeDb(QStringLiteral("office"), &p);
    test::seedOffice(db, 500);
    test::changeOffice(db);
    // The office holds a view named notes and the file brings a table of the same name, so the
    // swap step fails after the file has loaded.
    test::mustExec(db, QStringLiteral("CREATE VIEW notes AS SELECT 42 AS a"));
    const QMap<QString, QString> before = test::snapshot(db);

    const QByteArray file =
        beforeCompletion(m_goodBackup, "CREATE TABLE `notes` (a INT) ENGINE=InnoDB;\nINSERT INTO `notes` VALUES (1);\n");
    const BackupResult r = BackupService(p).restore(writeFile(QStringLiteral("clash.qod"), file));
    // The failure is reported as a database error naming the object, while the office keeps its
    // snapshot and its base objects.
    QCOMPARE(r.failure, BackupResult::Failure::Database);
    QVERIFY2(r.detail.contains(QStringLiteral("notes")), qPrintable(r.detail));
    QVERIFY(r.officeIntact);
    QCOMPARE(test::snapshot(db), before);
    QCOMPARE(db::missingBaseObjects(db), QStringList());
    QVERIFY(!scratchExists(p));
    // The insert shows that the key triggers still act after the swap was undone.
    sql::exec(db, QStringLiteral("INSERT INTO client (Cl_Nom, Cl_Prenom) VALUES ('after', 'failure')"));
    QVERIFY(sql::scalar(db, QStringLiteral("SELECT Cl_Id FROM client WHERE Cl_Nom = 'after'")).toLongLong() != -1);
}

// The office account holds privileges on the office database and on its
// scratch database only (as a provisioned server grants them): that suffices;
// without the scratch database's grant the restore is refused untouched.
void TstBackup::officeAccountPrivileges()
{
    QSqlDatabase server = test::openConnection(test::serverParams(), QStringLiteral("server"));
    // The process id keeps account and database names apart when several test runs share one
    // server.
    const QString name = QStringLiteral("lim%1").arg(QCoreApplication::applicationPid());
    DbParams p = test::serverParams();
    p.user = QStringLiteral("clerk_") + name;
    p.password = QStringLiteral("pw-") + name;
    p.database = name;
    const QString account = QStringLiteral("'%1'@'%'").arg(p.user);
    test::mustExec(server, QStringLiteral("CREATE USER %1 IDENTIFIED BY '%2'").arg(account, p.password));
    test::mustExec(server, QStringLiteral("GRANT ALL PRIVILEGES ON `%1`.* TO %2").arg(name, account));
    // The backslash escapes the underscore, which a GRANT would otherwise read as a
    // single-character wildcard in the database name. The trailing space joins this text to the TO
    // clause further down.
    const QString scratchGrant = QStringLiteral("ALL PRIVILEGES ON `%1\\_restore`.* ").arg(name);
    QString message;
    QCOMPARE(db::createOfficeDatabase(p, &message), db::CreateOutcome::Created);
    {
        QSqlDatabase db = test::openConnection(p, QStringLiteral("limited"));
        test::seedOffice(db, 1000);
        const QMap<QString, QString> saved = test::snapshot(db);
        const QString file = m_dir.filePath(QStringLiteral("limited.qod"));
        BackupResult r = BackupService(p).backup(file);
        QVERIFY2(r.ok(), qPrintable(r.describe()));
        test::changeOffice(db);
        const QMap<QString, QString> changed = test::snapshot(db);

        // With rights on the office alone, the restore is refused as access denied and the changed
        // office stays exactly as it was.
        r = BackupService(p).restore(file);
        QCOMPARE(r.failure, BackupResult::Failure::Database);
        QVERIFY2(r.detail.contains(QStringLiteral("denied")), qPrintable(r.detail));
        QCOMPARE(test::snapshot(db), changed);

        // Once the scratch grant is added, the same file restores to the snapshot saved at backup
        // time.
        test::mustExec(server, QStringLiteral("GRANT ") + scratchGrant + QStringLiteral("TO ") + account);
        r = BackupService(p).restore(file);
        QVERIFY2(r.ok(), qPrintable(r.describe()));
        QCOMPARE(test::snapshot(db), saved);
    }
    // Runs after the block has closed, so no QSqlDatabase handle for this connection is still
    // alive when Qt removes it.
    QSqlDatabase::removeDatabase(QStringLiteral("limited"));
    test::mustExec(server, QStringLiteral("DROP USER ") + account);
}

// A file that plants a view or a trigger of its own, or changes a password, a
// global setting or a grant, is no backup of ours: it is refused whole and the
// office stays as it was. One that redefines an office's own view (as older
// backups held them) is restored with the base script's view in its place.
void TstBackup::plantedObjectsNeverKept_data()
{
    // Each row holds a statement block spliced into the dump and whether the whole file must be
    // refused.
    QTest::addColumn<QByteArray>("plant");
    QTest::addColumn<bool>("refused");
    QTest::newRow("a view of its own reading the accounts")
        << QByteArray("/*!50001 CREATE ALGORITHM=UNDEFINED */\n"
                      "/*!50013 DEFINER=`root`@`localhost` SQL SECURITY DEFINER */\n"
                      "/*!50001 VIEW `vspy` AS select `User`,`authentication_string` from `mysql`.`user` */;\n")
        << true;
    QTest::newRow("a trigger of its own")
        << QByteArray("DELIMITER ;;\n/*!50003 CREATE*/ /*!50017 DEFINER=`root`@`localhost`*/ /*!50003 TRIGGER `spy` "
                      "AFTER INSERT ON `client` FOR EACH ROW INSERT INTO mysql.user_log VALUES (NEW.Cl_Nom) */;;\n"
                      "DELIMITER ;\n")
        << true;
    QTest::newRow("an own view's name in the server's database")
        << QByteArray("/*!50001 CREATE VIEW `mysql`.`vclients` AS select 1 AS `a` */;\n") << true;
    QTest::newRow("SET PASSWORD") << QByteArray("SET PASSWORD FOR 'RumoUser'@'%' = PASSWORD('owned');\n") << true;
    QTest::newRow("SET GLOBAL") << QByteArray("/*!40101 SET GLOBAL max_allowed_packet = 1024 */;\n") << true;
    QTest::newRow("an event")
        << QByteArray("CREATE EVENT `wipe` ON SCHEDULE EVERY 1 DAY DO DELETE FROM `paiement`;\n") << true;
    QTest::newRow("a grant") << QByteArray("GRANT ALL PRIVILEGES ON *.* TO 'spy'@'%';\n") << true;
    // The only row that is accepted: its definition of vclients is dropped and replaced by the
    // base script's view.
    QTest::newRow("an own view redefined to read the accounts")
        << QByteArray("/*!50001 DROP VIEW IF EXISTS `vclients`*/;\n"
                      "/*!50001 CREATE ALGORITHM=UNDEFINED */\n"
                      "/*!50013 DEFINER=`root`@`localhost` SQL SECURITY DEFINER */\n"
                      "/*!50001 VIEW `vclients` AS select `User` AS `Cl_Nom` from `mysql`.`user` */;\n")
        << false;
}

void TstBackup::plantedObjectsNeverKept()
{
    QFETCH(QByteArray, plant);
    QFETCH(bool, refused);
    DbParams p;
    QSqlDatabase db = test::createOfficeDb(QStringLiteral("office"), &p);
    test::seedOffice(db, 100);
    const QMap<QString, QString> before = test::snapshot(db);
    const BackupResult r = BackupService(p).restore(writeFile(QStringLiteral("planted.qod"),
                                                              beforeCompletion(m_goodBackup, plant)));
    // These checks hold for every row: the office is untouched, no scratch database remains, the
    // global packet limit is still above the 1024 the file tried to set, and no spy account
    // exists.
    QVERIFY(r.officeIntact);
    QVERIFY(!scratchExists(p));
    QVERIFY(sql::scalar(db, QStringLiteral("SELECT @@GLOBAL.max_allowed_packet")).toLongLong() > 1024);
    QCOMPARE(sql::scalar(db, QStringLiteral("SELECT COUNT(*) FROM mysql.user WHERE User = 'spy'")).toInt(), 0);
    if (refused) {
        QCOMPARE(r.failure, BackupResult::Failure::NotABackup);
        QCOMPARE(test::snapshot(db), before);
        return;
    }
    // For the accepted row the restore succeeds, every base object exists, and the vclients
    // definition no longer reads from the server's mysql database.
    QVERIFY2(r.ok(), qPrintable(r.describe()));
    QCOMPARE(db::missingBaseObjects(db), QStringList());
    QCOMPARE(sql::scalar(db, QStringLiteral("SELECT Cl_Nom FROM vclients")).toString(), QStringLiteral("بن علي"));
    QVERIFY(!sql::scalar(db, QStringLiteral("SELECT VIEW_DEFINITION FROM information_schema.VIEWS WHERE TABLE_SCHEMA = "
                                            "DATABASE() AND TABLE_NAME = 'vclients'"))
                 .toString()
                 .contains(QStringLiteral("mysql")));
}

// Backups written by earlier versions of the program: a plain dump of the
// office with its own triggers (and routines, at first) and stand-in tables
// for its views. Run with the dump program exactly so, they restore whole.
void TstBackup::olderBackupsRestore_data()
{
    // Options handed to the dump program. OFFICE in the table names is replaced by the real
    // database name before the program starts.
    QTest::addColumn<QStringList>("options");
    const QStringList common{QStringLiteral("--default-character-set=utf8mb4"), QStringLiteral("--single-transaction"),
                             QStringLiteral("--max-allowed-packet=1G")};
    QTest::newRow("first: routines and triggers")
        << common + QStringList{QStringLiteral("--routines"), QStringLiteral("--triggers")};
    QTest::newRow("later: triggers, journal and search table left out")
        << common + QStringList{QStringLiteral("--triggers"), QStringLiteral("--ignore-table=OFFICE.restore_journal"),
                                QStringLiteral("--ignore-table=OFFICE.case_search")};
}

void TstBackup::olderBackupsRestore()
{
    QFETCH(QStringList, options);
    DbParams p;
    QSqlDatabase db = test::createOfficeDb(QStringLiteral("office"), &p);
    test::seedOffice(db, 300 * 1024);
    const QMap<QString, QString> saved = withoutLog(test::snapshot(db));

    // The password goes in through a client option file, which the dump program reads with
    // --defaults-extra-file.
    QTemporaryFile cnf(m_dir.filePath(QStringLiteral("client-XXXXXX.cnf")));
    QVERIFY(cnf.open());
    cnf.write("[client]\npassword=\"" + p.password.toUtf8() + "\"\n");
    cnf.close();
    const QString file = m_dir.filePath(QStringLiteral("older.qod"));
    options.replaceInStrings(QStringLiteral("OFFICE"), p.database);
    QProcess dump;
    dump.start(BackupService::programPath(QStringLiteral("mariadb-dump")),
               QStringList{QStringLiteral("--defaults-extra-file=") + cnf.fileName(), QStringLiteral("--host=") + p.host,
                           QStringLiteral("--port=%1").arg(p.port), QStringLiteral("--user=") + p.user}
                   + options + QStringList{QStringLiteral("--result-file=") + file, p.database});
    // The dump may take up to two minutes. A nonzero exit code fails the case and shows the
    // program's error output.
    QVERIFY(dump.waitForFinished(120000));
    QVERIFY2(dump.exitCode() == 0, dump.readAllStandardError().constData());
    QFile f(file);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray text = f.readAll();
    // The dump must hold a trigger and a view, as older backups did, and a function only when
    // --routines was given.
    QVERIFY(text.contains("TRIGGER `taffaire_binsert`"));
    QVERIFY(text.contains("VIEW `vaffaire`"));
    QCOMPARE(text.contains("FUNCTION `GetNumNewAffaire`"), options.contains(QStringLiteral("--routines")));

    test::changeOffice(db);
    const BackupResult r = BackupService(p).restore(file);
    QVERIFY2(r.ok(), qPrintable(r.describe()));
    // After the restore the office, apart from its run log, must match the snapshot taken before
    // the dump.
    QCOMPARE(withoutLog(test::snapshot(db)), saved);
    QCOMPARE(db::missingBaseObjects(db), QStringList());
    QVERIFY(!scratchExists(p));
}

Q_DECLARE_METATYPE(BackupService::Step)

// The restore stops at each step as if killed there; the next start (or the
// next restore) leaves the previous or the restored office, complete.
void TstBackup::interruptedRestore_data()
{
    // The columns are the step at which the restore stops, whether the office should then hold the
    // file's data, and whether the next restore, rather than the repair run at the next start,
    // clears the leftovers.
    QTest::addColumn<BackupService::Step>("step");
    QTest::addColumn<bool>("restored");   // the office then holds the file's data
    QTest::addColumn<bool>("byRestore");  // repaired by the next restore rather than the next start
    using S = BackupService::Step;
    QTest::newRow("lock taken") << S::Locked << false << false;
    QTest::newRow("file loaded") << S::Loaded << false << false;
    QTest::newRow("office triggers dropped") << S::TriggersDropped << false << false;
    QTest::newRow("tables swapped") << S::Swapped << true << false;
    QTest::newRow("objects made") << S::ObjectsMade << true << false;
    QTest::newRow("done") << S::Done << true << false;
    QTest::newRow("triggers dropped, next restore") << S::TriggersDropped << false << true;
    QTest::newRow("swapped, next restore") << S::Swapped << true << true;
}

void TstBackup::interruptedRestore()
{
    QFETCH(BackupService::Step, step);
    QFETCH(bool, restored);
    QFETCH(bool, byRestore);

    DbParams p;
    QSqlDatabase db = test::createOfficeDb(QStringLiteral("office"), &p);
    test::seedOffice(db, 3000);
    const QMap<QString, QString> saved = test::snapshot(db);
    const QString file = m_dir.filePath(QStringLiteral("step.qod"));
    QVERIFY(BackupService(p).backup(file).ok());
    test::changeOffice(db);
    const QMap<QString, QString> previous = test::snapshot(db);

    // Throwing out of the hook leaves the databases as they would be if the process had died at
    // that step. Catching the throw proves that the step was reached.
    BackupService::setStepHook([step](BackupService::Step s) {
        if (s == step)
            throw StopHere{};
    });
    bool stopped = false;
    try {
        BackupService(p).restore(file);
    } catch (const StopHere &) {
        stopped = true;
    }
    // Cleared before the check, so a failed check cannot leave the hook set for later cases.
    BackupService::setStepHook(nullptr);
    QVERIFY(stopped);

    if (byRestore) {
        // The next restore first finishes or undoes this one, then restores the same file.
        const BackupResult r = BackupService(p).restore(file);
        QVERIFY2(r.ok(), qPrintable(r.describe()));
        QCOMPARE(test::snapshot(db), saved);
    } else {
        const db::RepairReport report = db::repairOffice(p);
        QVERIFY2(report.error.isEmpty(), qPrintable(report.error));
        QCOMPARE(test::snapshot(db), restored ? saved : previous);
        // The expected reports treat the journal as holding work at every step except Locked and
        // Done. Example: stopping at Swapped gives restored true, so the repair must report the
        // restore finished, not undone, and the recreated list must not be empty. Stopping at
        // Loaded gives restoreUndone true and an empty recreated list.
        const bool journalled = step != BackupService::Step::Locked && step != BackupService::Step::Done;
        QCOMPARE(report.restoreFinished, journalled && restored);
        QCOMPARE(report.restoreUndone, journalled && !restored);
        QCOMPARE(report.recreated.isEmpty(), step != BackupService::Step::TriggersDropped
                                                 && step != BackupService::Step::Swapped);
    }
    QCOMPARE(db::missingBaseObjects(db), QStringList());
    QVERIFY(!scratchExists(p));
    // When the journal table exists, it must be empty once the repair or the next restore has run.
    if (sql::scalar(db, QStringLiteral("SELECT COUNT(*) FROM information_schema.TABLES WHERE TABLE_SCHEMA = DATABASE() "
                                       "AND TABLE_NAME = 'restore_journal'")).toInt() > 0)
        QCOMPARE(sql::scalar(db, QStringLiteral("SELECT COUNT(*) FROM restore_journal")).toInt(), 0);
    // The key triggers act on whichever tables the office now has.
    sql::exec(db, QStringLiteral("INSERT INTO client (Cl_Nom, Cl_Prenom) VALUES ('after', 'stop')"));
    QVERIFY(sql::scalar(db, QStringLiteral("SELECT Cl_Id FROM client WHERE Cl_Nom = 'after'")).toLongLong() > 0);
}

// A second restore while one runs is refused at once and changes nothing.
void TstBackup::twoRestoresNeverAtOnce()
{
    DbParams p;
    QSqlDatabase db = test::createOfficeDb(QStringLiteral("office"), &p);
    test::seedOffice(db, 500);
    const QMap<QString, QString> saved = test::snapshot(db);
    const QString file = m_dir.filePath(QStringLiteral("twice.qod"));
    QVERIFY(BackupService(p).backup(file).ok());
    test::changeOffice(db);

    BackupResult second;
    int secondRuns = 0;
    // Runs a second restore of the same file from inside the first, at two steps. Each attempt
    // must return Busy.
    BackupService::setStepHook([&](BackupService::Step s) {
        if (s == BackupService::Step::Loaded || s == BackupService::Step::TriggersDropped) {
            ++secondRuns;
            second = BackupService(p).restore(file);
        }
    });
    const BackupResult first = BackupService(p).restore(file);
    BackupService::setStepHook(nullptr);
    QVERIFY2(first.ok(), qPrintable(first.describe()));
    // Exactly two runs also show that the nested restores reached no step of their own, because
    // any such step would have called the hook again.
    QCOMPARE(secondRuns, 2);
    QCOMPARE(second.failure, BackupResult::Failure::Busy);
    QCOMPARE(test::snapshot(db), saved);
    QCOMPARE(db::missingBaseObjects(db), QStringList());
}

// A 64-character office name would make its scratch database the office
// itself: such a name is refused, and a restore onto it drops nothing.
void TstBackup::longOfficeNameRefused()
{
    // At the longest allowed office name the derived scratch name is 64 characters long, which is
    // the server's limit on a database name; a name one character longer is invalid.
    const QString longest = QString(db::kMaxOfficeNameLength, QLatin1Char('o'));
    QVERIFY(db::isValidDatabaseName(longest));
    QCOMPARE(db::restoreScratchName(longest).size(), 64);
    QVERIFY(!db::isValidDatabaseName(longest + QLatin1Char('o')));

    QSqlDatabase server = test::openConnection(test::serverParams(), QStringLiteral("server"));
    // Built on the server directly, outside the name checks, so the restore meets a name that is
    // too long.
    const QString name = QStringLiteral("o%1_").arg(QCoreApplication::applicationPid()).leftJustified(64, QLatin1Char('x'));
    test::mustExec(server, QStringLiteral("CREATE DATABASE `%1`").arg(name));
    test::mustExec(server, QStringLiteral("CREATE TABLE `%1`.`user` (a INT)").arg(name));
    DbParams p = test::serverParams();
    p.database = name;
    DbParams tooLong = p;
    tooLong.database = QString(db::kMaxOfficeNameLength + 1, QLatin1Char('q'));
    QCOMPARE(db::createOfficeDatabase(tooLong), db::CreateOutcome::Failed);
    QVERIFY(!db::databaseExists(server, tooLong.database));
    // The file is empty, which on its own would fail as Incomplete. Getting OfficeName instead
    // shows that the name is checked before the file is read.
    const BackupResult r = BackupService(p).restore(writeFile(QStringLiteral("empty.qod"), QByteArray()));
    QCOMPARE(r.failure, BackupResult::Failure::OfficeName);
    QVERIFY(db::databaseExists(server, name));
    // The office still holds its single table, so the restore dropped nothing.
    QCOMPARE(sql::scalar(server, QStringLiteral("SELECT COUNT(*) FROM information_schema.TABLES WHERE TABLE_SCHEMA = ?"),
                         {name}).toInt(), 1);
    test::mustExec(server, QStringLiteral("DROP DATABASE `%1`").arg(name));
}

// A backup holds the whole office: only its owner may read it, also when it
// replaces a file other users could read.
void TstBackup::backupFileIsPrivate()
{
    DbParams p;
    test::createOfficeDb(QStringLiteral("office"), &p);
    const QString file = writeFile(QStringLiteral("private.qod"), "earlier");
    // The earlier file is made readable to group and others. The new backup must not keep those
    // rights when it takes the file's place.
    QFile::setPermissions(file, QFile::permissions(file) | QFileDevice::ReadGroup | QFileDevice::ReadOther);
    QVERIFY(BackupService(p).backup(file).ok());
    const auto others = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ReadOther | QFileDevice::WriteOther;
    QCOMPARE(QFile::permissions(file) & others, QFileDevice::Permissions());
    QVERIFY(QFile::permissions(file) & QFileDevice::ReadOwner);
    // No leftover `.part` file may remain beside the finished backup.
    QVERIFY(!QFile::exists(file + QStringLiteral(".part")));
}

// A program's message of many megabytes reaches the user cut to a few KB.
void TstBackup::longDetailIsCut()
{
    BackupResult r;
    r.failure = BackupResult::Failure::ProgramFailed;
    // The message is about 19 million characters long. The description cuts it to at most 4096 and
    // keeps the beginning.
    r.detail = QStringLiteral("ERROR at line 1: ") + QString(19 * 1024 * 1024, QLatin1Char('x'));
    QVERIFY(r.describe().size() <= 4096);
    QVERIFY(r.describe().startsWith(QStringLiteral("ERROR at line 1")));
    QVERIFY(dbErrorDetail(r.detail).size() <= 4096 + 2);
}

void TstBackup::failedBackupKeepsEarlierFile()
{
    DbParams p;
    test::createOfficeDb(QStringLiteral("office"), &p);
    const QString file = writeFile(QStringLiteral("earlier backup.qod"), m_goodBackup);
    DbParams wrong = p;
    wrong.password = QStringLiteral("not the password");
    // A wrong password makes the dump program fail. The earlier backup at that path must survive
    // byte for byte.
    const BackupResult r = BackupService(wrong).backup(file);
    QCOMPARE(r.failure, BackupResult::Failure::ProgramFailed);
    QVERIFY2(r.detail.contains(QStringLiteral("Access denied")), qPrintable(r.detail));
    QFile f(file);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), m_goodBackup);
    QVERIFY(!QFile::exists(file + QStringLiteral(".part")));

    DbParams missing = p;
    missing.database = QStringLiteral("no_such_office");
    // A database that does not exist also fails in the dump program, and no file is created at the
    // requested path.
    const BackupResult r2 = BackupService(missing).backup(m_dir.filePath(QStringLiteral("never.qod")));
    QCOMPARE(r2.failure, BackupResult::Failure::ProgramFailed);
    QVERIFY2(r2.detail.contains(QStringLiteral("no_such_office")), qPrintable(r2.detail));
    QVERIFY(!QFile::exists(m_dir.filePath(QStringLiteral("never.qod"))));
}

void TstBackup::backupDialogChecks()
{
    DbParams p;
    test::createOfficeDb(QStringLiteral("office"), &p);
    QTemporaryDir cfgDir;
    Config config(cfgDir.path());
    TFData data(config);
    QVERIFY(data.openConnection(p));
    TFSetting w(data);
    const QString file = m_dir.filePath(QStringLiteral("cancelled.qod"));

    test::ScriptedPrompter prompts;
    // An empty file name is refused and the dialog stays open; cancel then ends it.
    prompts.answerDialog([&](QDialog *d) {
        d->findChild<QLineEdit *>(QStringLiteral("sFilenameEdit1"))->clear();
        buttonOf(d, "sButton1")->click();
        if (!d->isVisible() || prompts.lastMessage() != QStringLiteral("ادخل مسار حفظ الملف"))
            return int(QDialog::Accepted);   // the check would then fail below
        d->findChild<QLineEdit *>(QStringLiteral("sFilenameEdit1"))->setText(file);
        buttonOf(d, "sButton2")->click();
        return d->result();
    });
    buttonOf(&w, "sButton5")->click();
    // Exactly one message was shown, and cancelling wrote no file.
    QCOMPARE(prompts.messages(), QStringList{QStringLiteral("ادخل مسار حفظ الملف")});
    QVERIFY(!QFile::exists(file));

    // Browsing puts the chosen name in the field.
    TDLg_back dlg(QStringLiteral("text"));
    prompts.answerFile(file);
    buttonOf(&dlg, "BtnBrowse")->click();
    QCOMPARE(dlg.fileName(), file);
    buttonOf(&dlg, "sButton2")->click();
    QCOMPARE(dlg.result(), int(TDLg_back::Ignore));
}

// A scheduled run writes a dated file, proves it by a restore into the scratch
// database, records it for the dashboard and rotates the folder.
void TstBackup::scheduledBackupVerifiedAndRotated()
{
    DbParams p;
    QSqlDatabase db = test::createOfficeDb(QStringLiteral("office"), &p);
    test::seedOffice(db, 2000);
    const QMap<QString, QString> before = test::snapshot(db);
    QTemporaryDir dir;
    const QDateTime now(QDate(2026, 3, 15), QTime(2, 0, 0));
    // Older runs of the folder: daily for 40 days back.
    for (int d = 1; d <= 40; ++d) {
        QFile old(dir.filePath(backup_rotation::fileName(p.database, now.addDays(-d))));
        QVERIFY(old.open(QIODevice::WriteOnly));
    }
    ScheduledBackup::Options o;
    o.dir = dir.path();
    o.keep = 3;
    const ScheduledBackup::Outcome r = ScheduledBackup(p).run(o, now);
    QVERIFY2(r.verified && r.result.ok(), qPrintable(r.result.describe()));
    // The new file's name is built from the office name and the time passed in as now.
    QCOMPARE(QFileInfo(r.file).fileName(), p.database + QStringLiteral("-20260315-020000.qod"));
    QVERIFY(!r.removed.isEmpty());
    // Sorted by name in reverse, so the newest timestamped file comes first.
    QStringList left = QDir(dir.path()).entryList({QStringLiteral("*.qod")}, QDir::Files, QDir::Name | QDir::Reversed);
    // The new one and the last 3 days; one per week of the 8 (weeks 0..5 hold files); one per month.
    QVERIFY2(left.size() >= 4 && left.size() <= 10, qPrintable(left.join(' ')));
    QCOMPARE(left.first(), QFileInfo(r.file).fileName());
    QVERIFY(!scratchExists(p));
    // The verification restore goes into the scratch database, so the office itself is unchanged
    // apart from the run log.
    QCOMPARE(withoutLog(test::snapshot(db)), before);
    // The run is logged as verified and not as failed, which is what the dashboard reads.
    const BackupStatus st = BackupLog(db).status();
    QVERIFY(st.lastVerified.isValid());
    QVERIFY(!st.lastRunFailed);
    // The run log stays out of the backups, so no restore rewinds it.
    QFile f(r.file);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QVERIFY(!f.readAll().contains("backup_runs"));
}

// The file is altered between the dump and its check (a disk that lies, a
// truncated copy): the restore into the scratch database does not match the
// office, the file is kept aside and the run counts as failed.
void TstBackup::corruptedBackupRefusedByVerification()
{
    DbParams p;
    QSqlDatabase db = test::createOfficeDb(QStringLiteral("office"), &p);
    test::seedOffice(db, 2000);
    QTemporaryDir dir;
    // Between the dump and the check, the hook swaps one seeded client name in the file for
    // another name, so the scratch copy differs from the office in the client table.
    ScheduledBackup::setBeforeVerifyHook([](const QString &file) {
        QFile f(file);
        f.open(QIODevice::ReadOnly);
        QByteArray text = f.readAll();
        f.close();
        text.replace("بن علي", "بن عمر");
        f.open(QIODevice::WriteOnly | QIODevice::Truncate);
        f.write(text);
    });
    ScheduledBackup::Options o;
    o.dir = dir.path();
    const ScheduledBackup::Outcome r = ScheduledBackup(p).run(o, QDateTime(QDate(2026, 3, 15), QTime(2, 0)));
    ScheduledBackup::setBeforeVerifyHook(nullptr);
    QVERIFY(!r.verified);
    QCOMPARE(r.result.failure, BackupResult::Failure::Unverified);
    QVERIFY2(r.result.detail.contains(QStringLiteral("client")), qPrintable(r.result.detail));
    // The altered file no longer lies among the dated backups; it is moved into the failed folder.
    QCOMPARE(QDir(dir.path()).entryList({QStringLiteral("*.qod")}, QDir::Files), QStringList());
    QCOMPARE(QFileInfo(r.file).absolutePath(), QDir(dir.filePath(ScheduledBackup::failedFolder())).absolutePath());
    QVERIFY(QFile::exists(r.file));
    // The run log records a failed run and no verified backup, which the status reports as
    // alarming.
    const BackupStatus st = BackupLog(db).status();
    QVERIFY(st.lastRunFailed);
    QVERIFY(!st.lastVerified.isValid());
    QVERIFY(st.isAlarming(QDateTime::currentDateTime()));
    QVERIFY(!scratchExists(p));

    // The main window's status bar says so, in red.
    QTemporaryDir cfgDir;
    Config config(cfgDir.path());
    TFData data(config);
    QVERIFY(data.openConnection(p));
    QMainWindow window;
    // The label must end up inside the window's status bar, show the no-verified-backup text and
    // carry the alarming property that its styling uses.
    auto *age = new BackupStatusLabel(data, &window);
    age->refresh();
    QCOMPARE(age->text(), QStringLiteral("لا توجد نسخة احتياطية مؤكدة - فشل الحفظ الاخير"));
    QVERIFY(age->property("alarming").toBool());
    QVERIFY(window.statusBar()->isAncestorOf(age));
}

// The second place gets a copy that opens with the pass phrase only; the
// office keeps no secret that opens it.
void TstBackup::encryptedCopyNeedsItsPhrase()
{
    DbParams p;
    QSqlDatabase db = test::createOfficeDb(QStringLiteral("office"), &p);
    const QByteArray doc = test::seedOffice(db, 300000);
    const QMap<QString, QString> saved = test::snapshot(db);
    QTemporaryDir dir, stick;
    ScheduledBackup::Options o;
    o.dir = dir.path();
    // The copy goes into a folder that does not yet exist, under a second temporary directory.
    o.copyDir = stick.filePath(QStringLiteral("maktab"));
    const QString phrase = QStringLiteral("عبارة سرية للمكتب 2026");
    // Only the recipient derived from the phrase is given to the run, and its text must not
    // contain the phrase.
    QVERIFY(BackupCipher::makeRecipient(phrase, o.recipient));
    QVERIFY(!o.recipient.toText().contains(phrase));
    const ScheduledBackup::Outcome r = ScheduledBackup(p).run(o);
    QVERIFY2(r.verified && r.result.ok(), qPrintable(r.result.describe()));
    QVERIFY(QFile::exists(r.copy));
    QFile c(r.copy);
    QVERIFY(c.open(QIODevice::ReadOnly));
    const QByteArray sealed = c.readAll();
    // The sealed copy shows neither SQL statements nor the seeded client name in plain form.
    QVERIFY(!sealed.contains("INSERT INTO"));
    QVERIFY(!sealed.contains(QStringLiteral("بن علي").toUtf8()));

    test::changeOffice(db);
    const QMap<QString, QString> changed = test::snapshot(db);
    BackupService service(p);
    // Both a missing phrase and a wrong phrase give PassPhrase.
    QCOMPARE(service.restore(r.copy).failure, BackupResult::Failure::PassPhrase);
    QCOMPARE(service.restore(r.copy, QStringLiteral("not the phrase")).failure, BackupResult::Failure::PassPhrase);
    QByteArray altered = sealed;
    // Flips the lowest bit of the middle byte, for example byte 500 of a 1000-byte copy. Both this
    // altered copy and one missing its last 100 bytes fail as File.
    altered[altered.size() / 2] = char(altered[altered.size() / 2] ^ 1);
    QCOMPARE(service.restore(writeFile(QStringLiteral("altered.qod.enc"), altered), phrase).failure,
             BackupResult::Failure::File);
    QCOMPARE(service.restore(writeFile(QStringLiteral("cut.qod.enc"), sealed.left(sealed.size() - 100)), phrase).failure,
             BackupResult::Failure::File);
    // None of the four refused attempts touched the changed office.
    QCOMPARE(test::snapshot(db), changed);

    // With the right phrase the copy restores the saved rows and the document bytes exactly.
    const BackupResult ok = service.restore(r.copy, phrase);
    QVERIFY2(ok.ok(), qPrintable(ok.describe()));
    QCOMPARE(withoutLog(test::snapshot(db)), saved);
    QCOMPARE(test::documentBytes(db), doc);
}

// A statement larger than the server's packet limit refuses the file before
// anything is swapped, in Arabic in the window.
void TstBackup::oversizedStatementRefused()
{
    DbParams p;
    QSqlDatabase db = test::createOfficeDb(QStringLiteral("office"), &p);
    test::seedOffice(db, 100);
    const QMap<QString, QString> before = test::snapshot(db);
    // The limit is read from this server, so the statement below always exceeds it by 1024 bytes,
    // whatever the server is configured to allow.
    const qint64 packet = sql::scalar(db, QStringLiteral("SELECT @@max_allowed_packet")).toLongLong();
    QByteArray huge = "INSERT INTO `notes` VALUES ('";
    huge += QByteArray(packet + 1024, 'x');
    huge += "');\n";
    const QByteArray file =
        beforeCompletion(m_goodBackup, "CREATE TABLE `notes` (a LONGTEXT) ENGINE=InnoDB;\n" + huge);
    const BackupResult r = BackupService(p).restore(writeFile(QStringLiteral("huge.qod"), file));
    // The oversized statement refuses the file as TooLarge before any swap, so the office keeps
    // its snapshot and no scratch database remains.
    QCOMPARE(r.failure, BackupResult::Failure::TooLarge);
    QVERIFY(r.officeIntact);
    QCOMPARE(test::snapshot(db), before);
    QVERIFY(!scratchExists(p));
}

// Generates main(), which sets up the application object that the window and dialog cases need
// before running every slot in order.
QTEST_MAIN(TstBackup)
#include "tst_backup.moc"
