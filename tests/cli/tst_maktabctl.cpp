/*
 * Runs the maktabctl binary from MAKTAB_BIN_DIR as a child process against a test database server
 * and checks what its commands leave behind. The slots cover creating a database, backup and
 * restore round trips, the daily backup with its encrypted copy, a truncated backup, the check
 * command rebuilding dropped objects, and restores killed partway through. ctl is the single
 * runner and connectionArgs supplies connection options, passing the password through a file in
 * m_dir. Results are judged from exit codes, output text, direct SQL reads, test::snapshot
 * comparisons and db::missingBaseObjects.
 */
#include "admin/BackupCipher.h"
#include "admin/OfficeFixture.h"
#include "core/Config.h"
#include "core/Sql.h"
#include "db/OfficeRepair.h"
#include "db/SchemaRunner.h"
#include "support/TestDb.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QRandomGenerator>
#include <QThread>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

using namespace maktab;

class TstMaktabctl : public QObject {
    Q_OBJECT
private slots:
    void createTwice();
    void badConnectionFails();
    void backupRestoreRoundTrip();
    void dailyBackupAndEncryptedCopy();
    void brokenRestoreLeavesDatabase();
    void checkMakesMissingObjects();
    void restoreKilledAtEachStep_data();
    void restoreKilledAtEachStep();
    void restoreKilledAtRandomPoints();

private:
    QStringList connectionArgs(const DbParams &p);
    int ctl(const QStringList &args, QString *out = nullptr, QString *err = nullptr,
            const QStringList &env = {});
    // The directory lasts as long as the test object, so password, phrase and backup files stay in
    // one place across slots.
    QTemporaryDir m_dir;
};

// Returns the exit code, or −1 when the process runs past 120 s or ends by crash or kill; stdout
// and stderr are read only after it finishes.
int TstMaktabctl::ctl(const QStringList &args, QString *out, QString *err, const QStringList &env)
{
    QProcess p;
    if (!env.isEmpty())
        p.setEnvironment(QProcess::systemEnvironment() + env);
    p.start(qEnvironmentVariable("MAKTAB_BIN_DIR") + QStringLiteral("/maktabctl"), args);
    // Nothing is typed: a question on standard input reads its end.
    p.closeWriteChannel();
    if (!p.waitForFinished(120000))
        return -1;
    if (out)
        *out = QString::fromUtf8(p.readAllStandardOutput());
    if (err)
        *err = QString::fromUtf8(p.readAllStandardError());
    // A killed child gives −1 here, which restoreKilledAtEachStep expects.
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

void TstMaktabctl::createTwice()
{
    const DbParams server = test::serverParams();
    // The process id in the name keeps concurrent test runs from creating the same database.
    const QString name = QStringLiteral("ctl_%1").arg(QCoreApplication::applicationPid());
    const QString pwFile = m_dir.filePath(QStringLiteral("pw"));
    QFile f(pwFile);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(server.password.toUtf8() + "\n");
    f.close();
    const QStringList args{QStringLiteral("db"), QStringLiteral("create"), QStringLiteral("--host"), server.host,
                           QStringLiteral("--port"), QString::number(server.port), QStringLiteral("--user"),
                           server.user, QStringLiteral("--password-file"), pwFile, QStringLiteral("--database"), name};
    QString out, err;
    QCOMPARE(ctl(args, &out, &err), 0);

    DbParams p = server;
    p.database = name;
    QSqlDatabase db = test::openConnection(p, QStringLiteral("ctl"));
    // The marker row shows afterwards whether the second create touched the existing database.
    sql::exec(db, QStringLiteral("INSERT INTO client (Cl_Nom, Cl_Prenom) VALUES ('marker', '')"));

    QVERIFY(ctl(args, &out, &err) != 0);
    QVERIFY2(err.contains(QStringLiteral("already exists")), qPrintable(err));
    // The second run left the database untouched.
    QCOMPARE(sql::scalar(db, QStringLiteral("SELECT COUNT(*) FROM client WHERE Cl_Nom = 'marker'")).toInt(), 1);
}

void TstMaktabctl::badConnectionFails()
{
    const DbParams server = test::serverParams();
    const QString pwFile = m_dir.filePath(QStringLiteral("wrong"));
    QFile f(pwFile);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("not-the-password");
    f.close();
    QString out, err;
    // A wrong password must fail, and the server's "Access denied" text must reach stderr.
    const int status = ctl({QStringLiteral("db"), QStringLiteral("create"), QStringLiteral("--port"),
                            QString::number(server.port), QStringLiteral("--password-file"), pwFile,
                            QStringLiteral("--database"), QStringLiteral("never_made")},
                           &out, &err);
    QVERIFY(status != 0);
    QVERIFY2(err.contains(QStringLiteral("Access denied")), qPrintable(err));
    // A database name containing a backtick exits with 2, the same status as a restore given no
    // file.
    QCOMPARE(ctl({QStringLiteral("db"), QStringLiteral("create"), QStringLiteral("--database"),
                  QStringLiteral("bad`name")}, &out, &err), 2);
}

// Rewrites the same password file on each call, since WriteOnly truncates it; the file name
// contains a space, so the path has to survive as one argument.
QStringList TstMaktabctl::connectionArgs(const DbParams &p)
{
    const QString pwFile = m_dir.filePath(QStringLiteral("server password"));
    QFile f(pwFile);
    if (!f.open(QIODevice::WriteOnly))
        qFatal("cannot write the password file");
    f.write(p.password.toUtf8() + "\n");
    return {QStringLiteral("--host"), p.host, QStringLiteral("--port"), QString::number(p.port),
            QStringLiteral("--user"), p.user, QStringLiteral("--password-file"), pwFile,
            QStringLiteral("--database"), p.database};
}

void TstMaktabctl::backupRestoreRoundTrip()
{
    DbParams p;
    QSqlDatabase db = test::createOfficeDb(QStringLiteral("office"), &p);
    sql::exec(db, QStringLiteral("INSERT INTO client (Cl_Nom, Cl_Prenom) VALUES (?, ?)"),
              {QStringLiteral("زبون قديم"), QStringLiteral("أحمد")});
    // 300000 zero bytes followed by CR LF, quotes, a backslash, a semicolon and 0x1A, bytes a
    // textual SQL dump has to escape, so the restored blob must match exactly.
    const QByteArray doc = QByteArray(300000, '\0') + QByteArray("\r\n'\"\\;\x1a end");
    sql::exec(db, QStringLiteral("INSERT INTO report (an_aff, an_nom, an_bath, Bfile) VALUES (1, 'doc', 'doc.docx', ?)"),
              {doc});
    // The backup path has a non-ASCII folder and a space in the file name.
    const QString file = m_dir.filePath(QStringLiteral("نسخة ليلية/office backup.qod"));
    QVERIFY(QDir().mkpath(QFileInfo(file).absolutePath()));

    QString out, err;
    QCOMPARE(ctl(QStringList{QStringLiteral("backup"), file} + connectionArgs(p), &out, &err), 0);
    QVERIFY2(out.contains(QStringLiteral("backup written")), qPrintable(out + err));

    // The office is changed after the backup, so the restore has to bring the old values back.
    sql::exec(db, QStringLiteral("UPDATE client SET Cl_Nom = 'changed'"));
    sql::exec(db, QStringLiteral("DELETE FROM report"));

    QCOMPARE(ctl(QStringList{QStringLiteral("restore"), file} + connectionArgs(p), &out, &err), 0);
    QCOMPARE(sql::scalar(db, QStringLiteral("SELECT Cl_Nom FROM client")).toString(), QStringLiteral("زبون قديم"));
    QCOMPARE(sql::scalar(db, QStringLiteral("SELECT Bfile FROM report")).toByteArray(), doc);

    // Onto a server without the office database: it is created, then filled.
    DbParams fresh = p;
    // The `_new` database does not exist yet; reading through the vclients view shows that views
    // are made as well as tables filled.
    fresh.database = p.database + QStringLiteral("_new");
    QCOMPARE(ctl(QStringList{QStringLiteral("restore"), file} + connectionArgs(fresh), &out, &err), 0);
    QSqlDatabase other = test::openConnection(fresh, QStringLiteral("fresh"));
    QCOMPARE(sql::scalar(other, QStringLiteral("SELECT Cl_Nom FROM vclients")).toString(), QStringLiteral("زبون قديم"));
}

// The timer's command: a verified dated backup, its encrypted copy in the
// second place set in the settings, and a restore of that copy that asks for
// the pass phrase and refuses without it.
void TstMaktabctl::dailyBackupAndEncryptedCopy()
{
    DbParams p;
    QSqlDatabase db = test::createOfficeDb(QStringLiteral("office"), &p);
    sql::exec(db, QStringLiteral("INSERT INTO client (Cl_Nom, Cl_Prenom) VALUES ('زبون', 'الليل')"));
    // stick stands for the second place that receives the encrypted copy.
    QTemporaryDir dir, stick;
    const QString phrase = QStringLiteral("عبارة مرور طويلة");
    BackupCipher::Recipient recipient;
    QVERIFY(BackupCipher::makeRecipient(phrase, recipient));
    {
        // Each Config sits in its own scope, so it is destroyed before maktabctl runs and reads
        // the settings.
        Config config;
        config.setValue(QStringLiteral("backup/copyDir"), stick.path());
        config.setValue(QStringLiteral("backup/recipient"), recipient.toText());
    }
    QString out, err;
    // Backs up into the dated folder with --keep 2, connecting with the same options as the other
    // commands.
    const int status = ctl(QStringList{QStringLiteral("backup"), QStringLiteral("--dir"), dir.path(), QStringLiteral("--keep"),
                                       QStringLiteral("2")} + connectionArgs(p),
                           &out, &err);
    {
        Config config;
        // copyDir is cleared straight after, so backups in later slots make no encrypted copy; the
        // recipient stays set.
        config.setValue(QStringLiteral("backup/copyDir"), QString());
    }
    QCOMPARE(status, 0);
    QVERIFY2(out.contains(QStringLiteral("verified")), qPrintable(out + err));
    const QStringList copies = QDir(stick.path()).entryList({QStringLiteral("*.qod.enc")}, QDir::Files);
    // Exactly one encrypted copy, matched by *.qod.enc.
    QCOMPARE(copies.size(), 1);
    const QString copy = stick.filePath(copies.first());

    sql::exec(db, QStringLiteral("UPDATE client SET Cl_Nom = 'changed'"));
    // Without --phrase-file the prompt reads the closed stdin, and the restore exits 1 naming the
    // pass phrase.
    QCOMPARE(ctl(QStringList{QStringLiteral("restore"), copy} + connectionArgs(p), &out, &err), 1);
    QVERIFY2(err.contains(QStringLiteral("pass phrase")), qPrintable(err));
    const QString wrong = m_dir.filePath(QStringLiteral("wrong-phrase"));
    {
        QFile f(wrong);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("not it\n");
    }
    QCOMPARE(ctl(QStringList{QStringLiteral("restore"), copy, QStringLiteral("--phrase-file"), wrong} + connectionArgs(p), &out, &err), 1);
    // A wrong phrase also exits 1 and leaves the changed row as it was.
    QCOMPARE(sql::scalar(db, QStringLiteral("SELECT Cl_Nom FROM client")).toString(), QStringLiteral("changed"));
    const QString right = m_dir.filePath(QStringLiteral("phrase"));
    {
        QFile f(right);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(phrase.toUtf8() + "\n");
    }
    QCOMPARE(ctl(QStringList{QStringLiteral("restore"), copy, QStringLiteral("--phrase-file"), right} + connectionArgs(p), &out, &err), 0);
    QCOMPARE(sql::scalar(db, QStringLiteral("SELECT Cl_Nom FROM client")).toString(), QStringLiteral("زبون"));
}

void TstMaktabctl::brokenRestoreLeavesDatabase()
{
    DbParams p;
    QSqlDatabase db = test::createOfficeDb(QStringLiteral("office"), &p);
    const QString file = m_dir.filePath(QStringLiteral("base.qod"));
    QString out, err;
    QCOMPARE(ctl(QStringList{QStringLiteral("backup"), file} + connectionArgs(p), &out, &err), 0);
    QFile f(file);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray whole = f.readAll();
    f.close();
    // Cut inside the statement that fills the accounts.
    const QString cut = m_dir.filePath(QStringLiteral("cut.qod"));
    QFile c(cut);
    QVERIFY(c.open(QIODevice::WriteOnly));
    // Keeps the dump up to 40 bytes past the start of the accounts insert, so the file ends
    // partway through that statement.
    c.write(whole.left(whole.indexOf("INSERT INTO `user`") + 40));
    c.close();
    sql::exec(db, QStringLiteral("UPDATE `user` SET Us_Nom = 'kept'"));

    QCOMPARE(ctl(QStringList{QStringLiteral("restore"), cut} + connectionArgs(p), &out, &err), 1);
    QVERIFY2(err.contains(QStringLiteral("left as it was")) && err.contains(QStringLiteral("incomplete")), qPrintable(err));
    // The UPDATE set every account row to 'kept', and both rows still carry it after the failed
    // restore.
    QCOMPARE(sql::scalar(db, QStringLiteral("SELECT COUNT(*) FROM `user` WHERE Us_Nom = 'kept'")).toInt(), 2);
    // restore with no file is a usage error, status 2.
    QCOMPARE(ctl({QStringLiteral("restore")}, &out, &err), 2);
}

// Every start of the command line checks the office and makes what is missing.
void TstMaktabctl::checkMakesMissingObjects()
{
    DbParams p;
    QSqlDatabase db = test::createOfficeDb(QStringLiteral("office"), &p);
    // Drops one stored function and one trigger so that check has something to rebuild.
    test::mustExec(db, QStringLiteral("DROP FUNCTION GetNumNewAffaire"));
    test::mustExec(db, QStringLiteral("DROP TRIGGER tclient_binsert"));
    QString out, err;
    QCOMPARE(ctl(QStringList{QStringLiteral("db"), QStringLiteral("check")} + connectionArgs(p), &out, &err), 0);
    // The first check names each object it made.
    QVERIFY2(out.contains(QStringLiteral("FUNCTION GetNumNewAffaire")) && out.contains(QStringLiteral("TRIGGER tclient_binsert")),
             qPrintable(out + err));
    QCOMPARE(db::missingBaseObjects(db), QStringList());
    QCOMPARE(ctl(QStringList{QStringLiteral("db"), QStringLiteral("check")} + connectionArgs(p), &out, &err), 0);
    // A second check finds nothing to make and prints only this exact line.
    QCOMPARE(out, QStringLiteral("the office database is complete\n"));
}

namespace {
// Fills the office, backs it up through the command line, and returns its snapshot.
QMap<QString, QString> seedAndSnapshot(const QSqlDatabase &db)
{
    // Only seeds and snapshots; each caller runs the backup itself.
    test::seedOffice(db, 20000);
    return test::snapshot(db);
}
} // namespace

// The restore is killed (-9) at each step of the swap; the next start finds
// the previous or the restored office, complete.
void TstMaktabctl::restoreKilledAtEachStep_data()
{
    // step is passed as MAKTAB_RESTORE_STOP_AT; restored says which snapshot must survive; report
    // is text the next check must print.
    QTest::addColumn<QString>("step");
    QTest::addColumn<bool>("restored");
    QTest::addColumn<QString>("report");
    // Kills before swapped must leave the previous office, and kills from swapped on must leave
    // the restored one.
    QTest::newRow("locked") << "locked" << false << "complete";
    QTest::newRow("loaded") << "loaded" << false << "undone";
    QTest::newRow("triggers dropped") << "triggers-dropped" << false << "undone";
    QTest::newRow("swapped") << "swapped" << true << "finished";
    QTest::newRow("objects made") << "objects-made" << true << "finished";
    QTest::newRow("done") << "done" << true << "complete";
}

void TstMaktabctl::restoreKilledAtEachStep()
{
    QFETCH(QString, step);
    QFETCH(bool, restored);
    QFETCH(QString, report);
    DbParams p;
    QSqlDatabase db = test::createOfficeDb(QStringLiteral("office"), &p);
    const QMap<QString, QString> saved = seedAndSnapshot(db);
    const QString file = m_dir.filePath(QStringLiteral("step.qod"));
    QString out, err;
    QCOMPARE(ctl(QStringList{QStringLiteral("backup"), file} + connectionArgs(p), &out, &err), 0);
    // saved is the office in the backup file and previous is the changed office, so the two
    // snapshots differ.
    test::changeOffice(db);
    const QMap<QString, QString> previous = test::snapshot(db);

    // The stop step makes the restore die instead of exiting normally, so ctl returns −1.
    QCOMPARE(ctl(QStringList{QStringLiteral("restore"), file} + connectionArgs(p), &out, &err,
                 {QStringLiteral("MAKTAB_RESTORE_STOP_AT=") + step}),
             -1);   // killed
    QCOMPARE(ctl(QStringList{QStringLiteral("db"), QStringLiteral("check")} + connectionArgs(p), &out, &err), 0);
    QVERIFY2(out.contains(report), qPrintable(out + err));
    // Whatever the step, the office equals exactly one of the two snapshots.
    QCOMPARE(test::snapshot(db), restored ? saved : previous);
    QCOMPARE(db::missingBaseObjects(db), QStringList());
    // The scratch schema that the restore works in must not survive the next check.
    QCOMPARE(sql::scalar(db, QStringLiteral("SELECT COUNT(*) FROM information_schema.SCHEMATA WHERE SCHEMA_NAME = ?"),
                         {db::restoreScratchName(p.database)}).toInt(), 0);
}

// kill -9 of `maktabctl restore` at random moments, many runs: after the next
// start every office is one of the two backed-up offices, complete. Runs:
// MAKTAB_KILL_RUNS (default 8; longer runs by hand need QTEST_FUNCTION_TIMEOUT).
void TstMaktabctl::restoreKilledAtRandomPoints()
{
    DbParams p;
    QSqlDatabase db = test::createOfficeDb(QStringLiteral("office"), &p);
    const QMap<QString, QString> first = seedAndSnapshot(db);
    const QString fileA = m_dir.filePath(QStringLiteral("a.qod"));
    const QString fileB = m_dir.filePath(QStringLiteral("b.qod"));
    QString out, err;
    QCOMPARE(ctl(QStringList{QStringLiteral("backup"), fileA} + connectionArgs(p), &out, &err), 0);
    test::changeOffice(db);
    const QMap<QString, QString> second = test::snapshot(db);
    QCOMPARE(ctl(QStringList{QStringLiteral("backup"), fileB} + connectionArgs(p), &out, &err), 0);

    // Pauses at each step widen the swap so that kills land inside it too.
    const QStringList slow{QStringLiteral("MAKTAB_RESTORE_STEP_DELAY_MS=40")};
    QElapsedTimer t;
    t.start();
    QCOMPARE(ctl(QStringList{QStringLiteral("restore"), fileA} + connectionArgs(p), &out, &err, slow), 0);
    // The duration of one whole slow restore sets the range of the kill times below.
    const qint64 whole = t.elapsed();
    QCOMPARE(test::snapshot(db), first);

    // Runs default to 8 unless MAKTAB_KILL_RUNS is set.
    const int runs = qEnvironmentVariableIsSet("MAKTAB_KILL_RUNS") ? qEnvironmentVariableIntValue("MAKTAB_KILL_RUNS") : 8;
    int kills = 0, complete = 0, previousOffice = 0, restoredOffice = 0;
    // A fixed seed gives the same sequence of sleep times on every run of the test.
    QRandomGenerator random(20261213);
    for (int run = 0; run < runs; ++run) {
        const QMap<QString, QString> before = test::snapshot(db);
        // Each run restores the backup the office does not hold now, so a finished restore always
        // changes the office.
        const bool toB = before == first;
        // QProcess is used directly because the child must be killed while running, which ctl
        // cannot do since it waits for the end.
        QProcess restore;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("MAKTAB_RESTORE_STEP_DELAY_MS"), QStringLiteral("40"));
        restore.setProcessEnvironment(env);
        restore.start(qEnvironmentVariable("MAKTAB_BIN_DIR") + QStringLiteral("/maktabctl"),
                      QStringList{QStringLiteral("restore"), toB ? fileB : fileA} + connectionArgs(p));
        QVERIFY(restore.waitForStarted());
        // bounded(n) returns 0 to n−1; with whole = 2000 ms that is bounded(2201), a sleep of 0 to
        // 2200 ms, so some runs end before the kill.
        QThread::msleep(ulong(random.bounded(int(whole * 11 / 10) + 1)));
        // Only a process still running counts as killed; one that finished is left alone.
        if (restore.state() == QProcess::Running) {
            restore.kill();
            ++kills;
        }
        restore.waitForFinished(60000);
        // The server may end the killed client's statement first (it holds the lock until then).
        int check = 3;
        // check is repeated up to 10 times while it returns 3, giving the server time to end the
        // killed client's statement.
        for (int attempt = 0; attempt < 10 && check == 3; ++attempt)
            check = ctl(QStringList{QStringLiteral("db"), QStringLiteral("check")} + connectionArgs(p), &out, &err);
        QCOMPARE(check, 0);
        const QMap<QString, QString> after = test::snapshot(db);
        const bool intact = (after == first || after == second) && db::missingBaseObjects(db).isEmpty()
                           && sql::scalar(db, QStringLiteral("SELECT COUNT(*) FROM information_schema.SCHEMATA "
                                                             "WHERE SCHEMA_NAME = ?"),
                                          {db::restoreScratchName(p.database)}).toInt() == 0;
        complete += intact ? 1 : 0;
        (after == before ? previousOffice : restoredOffice) += 1;
    }
    qInfo("restore kill experiment: %d runs, %d kills, %d complete offices (%d previous, %d restored); "
          "a whole restore took %lld ms",
          runs, kills, complete, previousOffice, restoredOffice, whole);
    // Every run, killed or not, must leave a complete office.
    QCOMPARE(complete, runs);
}

QTEST_MAIN(TstMaktabctl)
#include "tst_maktabctl.moc"
