/*
 * Exercises the parts of the daily backup that run without a database server: the rotation that
 * picks old backup files to delete, the systemd user service and timer written for the schedule,
 * the settings panel that installs and removes them, the pass-phrase cipher for the copied backup,
 * and the dashboard status text. The two timer tests point XDG_CONFIG_HOME at a temporary folder
 * so that install, read-back and removal all act there, then unset it. Each test passes a fixed
 * clock in, so results do not depend on when the tests run.
 */
#include "admin/BackupCipher.h"
#include "admin/BackupSchedulePanel.h"
#include "admin/BackupStatusLabel.h"
#include "admin/BackupTimer.h"
#include "admin/ScheduledBackup.h"
#include "core/Config.h"
#include "core/TFData.h"
#include "support/ScriptedPrompter.h"

#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QtTest>

using namespace maktab;

// The rules of the daily backup that need no server: which files stay, the
// timer's units, the encrypted copy's format and the dashboard's words.
class TstBackupSchedule : public QObject {
    Q_OBJECT
private slots:
    void rotation_data();
    void rotation();
    void timerUnitsWrittenAndRemoved();
    void timerFromSettings();
    void cipherRoundTrip();
    void statusText_data();
    void statusText();
};

// Day offsets double as file names. In the two-week row, days 0, 1 and 2 are the last three and
// day 7 is the newest of the second week, while day 0 also heads its week and month, so 4 stay.
// The year row adds 8 weekly and 12 monthly picks to the last 3, 23 in all, less two repeats of
// day 0, for 21.
void TstBackupSchedule::rotation_data()
{
    QTest::addColumn<int>("days");      // one backup a day for that many days back (0 = today)
    QTest::addColumn<int>("keep");
    QTest::addColumn<int>("kept");
    QTest::addColumn<QList<int>>("mustStay");   // days back that stay
    QTest::newRow("fewer than keep") << 3 << 7 << 3 << QList<int>{0, 1, 2};
    QTest::newRow("two weeks daily") << 14 << 3 << 4 << QList<int>{0, 1, 2, 7};
    // A year daily: 3 last, 8 weekly (newest of each week), 12 monthly (newest of each month), overlaps counted once.
    QTest::newRow("a year daily") << 400 << 3 << 21 << QList<int>{0, 1, 2, 7, 49, 30, 334};
}

void TstBackupSchedule::rotation()
{
    QFETCH(int, days);
    QFETCH(int, keep);
    QFETCH(int, kept);
    QFETCH(QList<int>, mustStay);
    const QDateTime now(QDate(2026, 6, 30), QTime(2, 0));
    QList<QPair<QString, QDateTime>> files;
    for (int d = 0; d < days; ++d)
        files.append({QString::number(d), now.addDays(-d)});
    const QStringList removed = backup_rotation::toRemove(files, keep, now);
    // toRemove returns only the names to delete, so every file not listed counts as kept.
    QCOMPARE(days - removed.size(), kept);
    for (int d : mustStay)
        QVERIFY2(!removed.contains(QString::number(d)), qPrintable(QString::number(d)));
    // Every week of the last 8 and every month of the last 12 keeps one.
    if (days == 400) {
        // Week w spans days 7w to 7w+6 back from the fixed clock, so w = 1 checks days 7 to 13.
        for (int w = 0; w < 8; ++w) {
            bool any = false;
            for (int d = 7 * w; d < 7 * w + 7; ++d)
                any = any || !removed.contains(QString::number(d));
            QVERIFY(any);
        }
        // Day 399 is more than twelve months back, past every rule that keeps a file.
        QVERIFY(removed.contains(QString::number(399)));
    }
    // A name built by fileName must parse back to exactly now, and a name with another prefix must
    // give an invalid time.
    QCOMPARE(backup_rotation::dateOf(QStringLiteral("dbtarvel"), backup_rotation::fileName(QStringLiteral("dbtarvel"), now)),
             now);
    QVERIFY(!backup_rotation::dateOf(QStringLiteral("dbtarvel"), QStringLiteral("other-20260101-000000.qod")).isValid());
}

// The units land in the user's systemd folder with the folder quoted so that
// systemd reads it back unchanged, and leave it again; whether a user manager
// runs (a container, root in CI) changes neither.
void TstBackupSchedule::timerUnitsWrittenAndRemoved()
{
    QTemporaryDir config;
    qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
    BackupTimer::Plan plan;
    plan.hour = 3;
    plan.keep = 10;
    // The folder mixes Arabic text, double quotes, a percent sign, a dollar sign and a backslash,
    // which systemd would otherwise read as quoting, a specifier, a variable or an escape.
    plan.dir = QStringLiteral("/srv/نسخ \"المكتب\" 100% $HOME\\x");
    plan.maktabctl = QStringLiteral("/opt/maktab/maktabctl");
    plan.params.port = 3307;
    QString error;
    QVERIFY2(BackupTimer::install(plan, &error), qPrintable(error));
    const QString units = config.path() + QStringLiteral("/systemd/user/");
    QFile service(units + BackupTimer::serviceName()), timer(units + BackupTimer::timerName());
    QVERIFY(service.open(QIODevice::ReadOnly));
    QVERIFY(timer.open(QIODevice::ReadOnly));
    const QString s = QString::fromUtf8(service.readAll());
    const QString t = QString::fromUtf8(timer.readAll());
    // Every argument is double-quoted. Inside the quotes, quotes and the backslash get a
    // backslash, % becomes %% and $ becomes $$, so systemd hands the folder to the program
    // unchanged.
    QVERIFY2(s.contains(QStringLiteral("ExecStart=\"/opt/maktab/maktabctl\" \"backup\" \"--dir\" "
                                       "\"/srv/نسخ \\\"المكتب\\\" 100%% $$HOME\\\\x\" \"--keep\" \"10\"")),
             qPrintable(s));
    QVERIFY(s.contains(QStringLiteral("\"--port\" \"3307\"")));
    // The plan carries a port but no password, and the unit must not mention one.
    QVERIFY(!s.contains(QStringLiteral("password")));
    QVERIFY2(t.contains(QStringLiteral("OnCalendar=*-*-* 03:00:00")), qPrintable(t));
    QVERIFY(t.contains(QStringLiteral("Persistent=true")));
    QVERIFY(BackupTimer::isInstalled());
    BackupTimer::Plan back;
    // The plan read back must hold the exact folder that went through the escaping above.
    QVERIFY(BackupTimer::installedPlan(back));
    QCOMPARE(back.dir, plan.dir);
    QCOMPARE(back.hour, 3);
    QCOMPARE(back.keep, 10);

    QVERIFY(BackupTimer::remove(&error));
    QVERIFY(!QFile::exists(units + BackupTimer::serviceName()));
    QVERIFY(!QFile::exists(units + BackupTimer::timerName()));
    QVERIFY(!BackupTimer::isInstalled());
    // Unset so that later tests do not write into a folder the QTemporaryDir has already deleted.
    qunsetenv("XDG_CONFIG_HOME");
}

// The settings page installs the timer with what was typed, a copy folder
// needing its pass phrase first, and removes it again.
void TstBackupSchedule::timerFromSettings()
{
    QTemporaryDir config, cfgRoot, dir;
    qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
    Config cfg(cfgRoot.path());
    TFData data(cfg);
    BackupSchedulePanel panel(data);
    panel.findChild<QLineEdit *>(QStringLiteral("EditBackupDir"))->setText(dir.path());
    panel.findChild<QSpinBox *>(QStringLiteral("SpinBackupHour"))->setValue(22);
    panel.findChild<QLineEdit *>(QStringLiteral("EditCopyDir"))->setText(dir.filePath(QStringLiteral("usb")));
    {
        test::ScriptedPrompter prompts;
        // The scripted answer types the same phrase into both fields and presses OK. Returning
        // d->result() hands the caller whatever the OK button set on the dialog.
        prompts.answerDialog([](QDialog *d) {
            d->findChild<QLineEdit *>(QStringLiteral("EditPhrase"))->setText(QStringLiteral("phrase-of-office"));
            d->findChild<QLineEdit *>(QStringLiteral("EditPhraseAgain"))->setText(QStringLiteral("phrase-of-office"));
            d->findChild<QPushButton *>(QStringLiteral("BtnOk"))->click();
            return d->result();
        });
        panel.findChild<QPushButton *>(QStringLiteral("BtnInstallTimer"))->click();
        // The last message after installing must name the chosen hour, 22:00 from the spin box
        // value 22. All messages are printed if it does not.
        QVERIFY2(prompts.lastMessage().contains(QStringLiteral("22:00")), qPrintable(prompts.messages().join('\n')));
    }
    // Config keeps only a recipient made from the phrase. matches checks the phrase against it,
    // and the stored text must not contain the phrase itself.
    const BackupCipher::Recipient r = BackupCipher::Recipient::fromText(cfg.value(QStringLiteral("backup/recipient")).toString());
    QVERIFY(r.isValid());
    QVERIFY(BackupCipher::matches(QStringLiteral("phrase-of-office"), r));
    QVERIFY(!cfg.value(QStringLiteral("backup/recipient")).toString().contains(QStringLiteral("phrase-of-office")));
    BackupTimer::Plan plan;
    QVERIFY(BackupTimer::installedPlan(plan));
    QCOMPARE(plan.hour, 22);
    QCOMPARE(plan.dir, dir.path());
    {
        test::ScriptedPrompter prompts;
        panel.findChild<QPushButton *>(QStringLiteral("BtnRemoveTimer"))->click();
        QCOMPARE(prompts.lastMessage(), QStringLiteral("تم ايقاف الحفظ اليومي"));
    }
    QVERIFY(!BackupTimer::isInstalled());
    qunsetenv("XDG_CONFIG_HOME");
}

void TstBackupSchedule::cipherRoundTrip()
{
    QTemporaryDir dir;
    const QString plain = dir.filePath(QStringLiteral("b.qod"));
    QByteArray body;
    // About 6 MB of generated INSERT lines, read back at the end and compared byte for byte.
    for (int i = 0; i < 200000; ++i)
        body += "INSERT INTO `t` VALUES (" + QByteArray::number(i) + ");\n";
    {
        QFile f(plain);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(body);
    }
    BackupCipher::Recipient r;
    QVERIFY(BackupCipher::makeRecipient(QStringLiteral("correct horse"), r));
    const QString sealed = dir.filePath(QStringLiteral("b.qod.enc"));
    QCOMPARE(BackupCipher::encryptFile(plain, sealed, r), BackupCipher::Outcome::Done);
    QVERIFY(BackupCipher::isEncrypted(sealed));
    QVERIFY(!BackupCipher::isEncrypted(plain));
    const QString out = dir.filePath(QStringLiteral("out.qod"));
    // A wrong phrase is reported as WrongPhrase and must leave no output file behind.
    QCOMPARE(BackupCipher::decryptFile(sealed, out, QStringLiteral("wrong horse")), BackupCipher::Outcome::WrongPhrase);
    QVERIFY(!QFile::exists(out));
    // A header changed to ask for other work factors fails too.
    QFile s(sealed);
    QVERIFY(s.open(QIODevice::ReadWrite));
    QByteArray all = s.readAll();
    // The sealed file is changed in place, then its original bytes are written back so that the
    // final decrypt reads the untouched file.
    QByteArray forged = all;
    forged[21 + 16] = char(forged[21 + 16] + 1);   // the first byte of the ops limit
    s.seek(0);
    s.write(forged);
    s.flush();
    QVERIFY(BackupCipher::decryptFile(sealed, out, QStringLiteral("correct horse")) != BackupCipher::Outcome::Done);
    s.seek(0);
    s.write(all);
    s.close();
    QCOMPARE(BackupCipher::decryptFile(sealed, out, QStringLiteral("correct horse")), BackupCipher::Outcome::Done);
    QFile o(out);
    QVERIFY(o.open(QIODevice::ReadOnly));
    QCOMPARE(o.readAll(), body);
}

void TstBackupSchedule::statusText_data()
{
    // Rows at 6 and 8 days place the alarm limit after six days and no later than eight. A failed
    // last run raises the alarm even when the last verified copy is from yesterday. Day counts
    // appear in Arabic-Indic digits.
    QTest::addColumn<int>("daysAgo");   // -1: never
    QTest::addColumn<bool>("failed");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("alarming");
    QTest::newRow("never") << -1 << false << QStringLiteral("لا توجد نسخة احتياطية مؤكدة") << true;
    QTest::newRow("today") << 0 << false << QStringLiteral("آخر نسخة احتياطية مؤكدة : اليوم") << false;
    QTest::newRow("six days") << 6 << false << QStringLiteral("آخر نسخة احتياطية مؤكدة : منذ ٦ يوم") << false;
    QTest::newRow("eight days") << 8 << false << QStringLiteral("آخر نسخة احتياطية مؤكدة : منذ ٨ يوم") << true;
    QTest::newRow("yesterday, then a failed run")
        << 1 << true << QStringLiteral("آخر نسخة احتياطية مؤكدة : امس - فشل الحفظ الاخير") << true;
}

void TstBackupSchedule::statusText()
{
    QFETCH(int, daysAgo);
    QFETCH(bool, failed);
    QFETCH(QString, text);
    QFETCH(bool, alarming);
    // The clock reads 9:00 and lastVerified is six hours earlier on the chosen day, so 0 days back
    // gives 03:00 the same day and 1 day back gives 03:00 the day before.
    const QDateTime now(QDate(2026, 6, 30), QTime(9, 0));
    BackupStatus s;
    // With daysAgo at -1, lastVerified keeps its default, the state with no verified backup.
    if (daysAgo >= 0)
        s.lastVerified = now.addDays(-daysAgo).addSecs(-3600 * 6);
    s.lastRunFailed = failed;
    QCOMPARE(BackupStatusLabel::textFor(s, now), text);
    QCOMPARE(s.isAlarming(now), alarming);
}

QTEST_MAIN(TstBackupSchedule)
#include "tst_backupschedule.moc"
