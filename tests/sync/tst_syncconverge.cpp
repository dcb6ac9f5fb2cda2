// Installations synchronising through the reference service: they converge,
// survive a run cut off in the middle, and speak TLS with certificate checks.
#include "SyncFixture.h"

#include "core/Sql.h"
#include "support/SyncServiceProcess.h"
#include "support/TestDb.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

using namespace maktab;
using maktab::test::Installation;
using maktab::test::SyncServiceProcess;

namespace {

// Builds a payload that depends only on its arguments: byte i is seed + 31·i + i/7, truncated to a
// char. Two calls with the same seed and size therefore compare equal, and a different seed gives
// different bytes. For example, with seed 'a' the byte at i = 7 is 'a' + 217 + 1, wrapped into a
// char.
QByteArray documentBytes(char seed, int size)
{
    // Zero-filling is skipped because the loop below writes every byte.
    QByteArray b(size, Qt::Uninitialized);
    for (int i = 0; i < size; ++i)
        b[i] = char(seed + i * 31 + i / 7);
    return b;
}

// Case ids are given out by each installation, so a test reads the id from the database that holds
// the case instead of carrying one value from another installation.
qint64 caseId(const QSqlDatabase &db, int number)
{
    return sql::scalar(db, QStringLiteral("SELECT af_Id FROM affaire WHERE af_Num = ?"), {number}).toLongLong();
}

// Inserts a live case with this number in year 2024 and fixed other columns. Two installations
// calling it with the same number therefore create cases with the same number and year.
void addCase(const QSqlDatabase &db, int number, qint64 client)
{
    sql::exec(db, QStringLiteral("INSERT INTO affaire (af_Num, af_Class, af_TypeClient, af_Client, af_objectife, af_DateDossier, "
                                 "af_Contre, af_Anne, Af_Nature) VALUES (?, 0, 'مدعي', ?, 'نزاع', '2024-01-10', 'خصم', 2024, 1)"),
              {number, client});
}

// Runs every installation once per round until all hold the same rows (at most `rounds`).
bool syncUntilQuiet(std::vector<Installation *> offices, int rounds = 4)
{
    // Success needs matching snapshots after a later round (r > 0). Every office then runs at
    // least twice, so rows pushed by a later office in the first round have been pulled by the
    // earlier ones.
    for (int r = 0; r < rounds; ++r) {
        // A failed run is only logged, so later rounds can make it good; the caller's QVERIFY
        // judges the result by convergence alone.
        for (Installation *o : offices)
            if (!o->client->TrySync())
                qWarning("sync failed: %s %s", qPrintable(o->client->FLastError), qPrintable(o->client->FLastDetail));
        // QStringList equality compares the lists element by element in order, so offices agree
        // only when their snapshots list the same rows in the same order.
        const QStringList first = test::snapshot(offices.front()->db);
        bool same = true;
        for (Installation *o : offices)
            same = same && test::snapshot(o->db) == first;
        if (same && r > 0)
            return true;
    }
    // Tell what still differs.
    const QStringList first = test::snapshot(offices.front()->db);
    // Reached only when the rounds run out. Rows found at an office but not at the first one, and
    // rows at the first but missing here, are printed with the database name. The first office
    // compares with itself and prints nothing.
    for (Installation *o : offices) {
        const QStringList here = test::snapshot(o->db);
        for (const QString &row : here)
            if (!first.contains(row))
                qWarning("%s only at %s", qPrintable(row), qPrintable(o->params.database));
        for (const QString &row : first)
            if (!here.contains(row))
                qWarning("%s missing at %s", qPrintable(row), qPrintable(o->params.database));
    }
    // Callers wrap the result in QVERIFY, so a false here fails the test after the differences
    // above have been printed.
    return false;
}

// An assertion form of the check above. QCOMPARE returns from this helper only, so the calling
// test marks a failure but goes on to its next statement.
void compareAll(const std::vector<Installation *> &offices)
{
    const QStringList first = test::snapshot(offices.front()->db);
    for (Installation *o : offices)
        QCOMPARE(test::snapshot(o->db), first);
}

} // namespace

// Shares one reference service among most tests. Each test registers its own installations under
// its own phone number, so the accounts and their rows stay apart. Tests that stop, kill or
// reconfigure a service start their own.
class TestSyncConverge : public QObject {
    Q_OBJECT
private slots:
    // The shared service is started once for all test functions; a failed start reports the
    // process's error text.
    void initTestCase() { QVERIFY2(m_service.start(), qPrintable(m_service.error())); }

    // All three installations register with the same phone and so join one account.
    void threeInstallationsConverge()
    {
        const QString url = m_service.baseUrl();
        Installation a = Installation::registered(QStringLiteral("conv_a"), url, QStringLiteral("0661000001"));
        Installation b = Installation::registered(QStringLiteral("conv_b"), url, QStringLiteral("0661000001"));
        Installation c = Installation::registered(QStringLiteral("conv_c"), url, QStringLiteral("0661000001"));
        // Device indexes 1, 2 and 3 follow the order of registration.
        QCOMPARE(QList<int>({a.client->FDeviceIndex, b.client->FDeviceIndex, c.client->FDeviceIndex}), QList<int>({1, 2, 3}));

        // Each creates its own rows and documents.
        sql::exec(a.db, QStringLiteral("INSERT INTO client (Cl_Nom, Cl_Prenom) VALUES ('أحمد', 'علي')"));
        // The client id read from a is reused for b's case, so b's case points at a row that
        // exists only at a until the offices synchronise.
        const qint64 client = sql::scalar(a.db, QStringLiteral("SELECT Cl_Id FROM client")).toLongLong();
        addCase(a.db, 1, client);
        // The 70000-byte blob is the largest payload here and is compared byte for byte at c after
        // the sync.
        sql::exec(a.db, QStringLiteral("INSERT INTO report (an_aff, an_nom, an_bath, Bfile) VALUES (?, 'مذكرة', 'm.docx', ?)"),
                  {caseId(a.db, 1), documentBytes('a', 70000)});
        sql::exec(a.db, QStringLiteral("INSERT INTO charge (Fac_id, Fac_num, Fac_Date, Fac_desc, Fac_TVA) VALUES (0, '1', '2024-02-01', 'كراء', 19.5)"));
        addCase(b.db, 2, client);
        sql::exec(b.db, QStringLiteral("INSERT INTO annexe (an_aff, an_nom, an_bath, Bfile, Ext) VALUES (?, 'صورة', 's.pdf', ?, '.pdf')"),
                  {caseId(b.db, 2), documentBytes('b', 5000)});
        sql::exec(b.db, QStringLiteral("INSERT INTO court (Co_Nom, co_class, Co_wilaya, Co_Tell, Co_fax, Co_Email) "
                                       "VALUES ('محكمة', 0, 'الجزائر', '1', '2', 'c@x')"));
        sql::exec(c.db, QStringLiteral("INSERT INTO deadlines (id, uuid, case_title, base_date, deadline_date) VALUES (0, '', 'أجل', '2024-03-01', '2024-04-01')"));
        sql::exec(c.db, QStringLiteral("INSERT INTO retard (Pe_afnum, ReDate, Pe_afanne, Re_Cause) VALUES (1, '2024-05-02', 2024, 'تأجيل')"));

        std::vector<Installation *> all{&a, &b, &c};
        // Convergence must come within the default four rounds; compareAll then asserts the final
        // equality so a mismatch shows the two lists.
        QVERIFY(syncUntilQuiet(all));
        compareAll(all);
        // c created no case itself, so both cases, numbers 1 and 2, came from a and b.
        QCOMPARE(sql::scalar(c.db, QStringLiteral("SELECT COUNT(*) FROM affaire")).toInt(), 2);
        QCOMPARE(sql::scalar(c.db, QStringLiteral("SELECT Bfile FROM report")).toByteArray(), documentBytes('a', 70000));
        QCOMPARE(sql::scalar(a.db, QStringLiteral("SELECT Bfile FROM annexe")).toByteArray(), documentBytes('b', 5000));

        // Each edits, replaces or deletes what another made, most likely within
        // the second of the versions just exchanged.
        sql::exec(a.db, QStringLiteral("UPDATE affaire SET af_objectife = 'نزاع عقاري' WHERE af_Num = 2"));
        sql::exec(b.db, QStringLiteral("UPDATE report SET Bfile = ?"), {documentBytes('z', 40000)});
        // A row removed with DELETE has no row left to send, so it has to travel to the other
        // installations as a deletion.
        sql::exec(c.db, QStringLiteral("DELETE FROM charge"));
        // A soft delete is an ordinary update of the deleted column, and every installation must
        // keep the row with deleted = 1.
        sql::exec(c.db, QStringLiteral("UPDATE annexe SET deleted = 1"));
        QVERIFY(syncUntilQuiet(all));
        compareAll(all);
        // All three installations are checked, c included, so the winning versions reached the
        // installations that made neither the row nor the change.
        for (Installation *o : all) {
            QCOMPARE(sql::scalar(o->db, QStringLiteral("SELECT af_objectife FROM affaire WHERE af_Num = 2")).toString(),
                     QStringLiteral("نزاع عقاري"));
            QCOMPARE(sql::scalar(o->db, QStringLiteral("SELECT Bfile FROM report")).toByteArray(), documentBytes('z', 40000));
            QCOMPARE(sql::scalar(o->db, QStringLiteral("SELECT COUNT(*) FROM charge")).toInt(), 0);
            QCOMPARE(sql::scalar(o->db, QStringLiteral("SELECT deleted FROM annexe")).toInt(), 1);
        }
    }

    // An edit never loses to an older copy of its row: not to a copy sent
    // again after an edit made within the same second, not when made while a
    // push runs, not when made between a run's push and its pull.
    void editsNeverLoseToAnOlderCopy_data()
    {
        QTest::addColumn<QString>("when");
        QTest::addColumn<int>("age"); // of the row's version both hold, in seconds
        // The court row is stamped now (age 0), so a copy of it sent again falls in the same
        // second as b's edit.
        QTest::newRow("in the second of the copy sent again") << "same second" << 0;
        // The held version is 3600 seconds old. The edit made during the push is backdated only 60
        // seconds, so it is still about 3540 seconds newer than that version.
        QTest::newRow("while a push runs") << "during push" << 3600;
        // Age 0 again: here the edit comes after a's push and before its pull brings b's version.
        QTest::newRow("between push and pull") << "before pull" << 0;
    }
    void editsNeverLoseToAnOlderCopy()
    {
        QFETCH(QString, when);
        QFETCH(int, age);
        // The counter gives each data row a fresh account: 0665000001, 0665000002, 0665000003.
        // Court rows from earlier rows then never reach this row's installations.
        static int account = 0;
        const QString phone = QStringLiteral("066500000%1").arg(++account);
        Installation a = Installation::registered(QStringLiteral("edit_a"), m_service.baseUrl(), phone);
        Installation b = Installation::registered(QStringLiteral("edit_b"), m_service.baseUrl(), phone);
        // The court row's updated_at is set age seconds in the past; after the next sync both a
        // and b hold this version.
        sql::exec(a.db, QStringLiteral("INSERT INTO court (Co_Nom, co_class, Co_wilaya, Co_Tell, Co_fax, Co_Email, updated_at) "
                                       "VALUES ('محكمة', 0, 'الجزائر', '1', '2', 'c@x', NOW() - INTERVAL ? SECOND)"),
                  {age});
        QVERIFY(syncUntilQuiet({&a, &b}));
        // The lawyer's own connection to a's office.
        QSqlDatabase user = test::openConnection(a.params, QStringLiteral("edit_user"));
        test::mustExec(user, QStringLiteral("SET @disable_triggers = 0"));
        // Renames every court row; each account here has exactly one.
        auto rename = [](const QSqlDatabase &db, const QString &name) {
            sql::exec(db, QStringLiteral("UPDATE court SET Co_Nom = ?"), {name});
        };
        const QString byA = QStringLiteral("محكمة أ"), byB = QStringLiteral("محكمة ب");
        // a's edit is expected to win unless the case below decides otherwise.
        QString expected = byA;
        if (when == QLatin1String("same second")) {
            // a's last push ended within the second of the row's stamp, as a run
            // right after the save leaves it; b's edit comes in that same second.
            sql::exec(a.db, QStringLiteral("UPDATE sync_config SET last_push_cursor = "
                                           "(SELECT updated_at - INTERVAL 1 SECOND FROM court) WHERE id = 1"));
            // The cursor was changed in the database directly, so a's client reloads to see it.
            a.reload();
            // Only b's rename runs with @disable_triggers at 1; the value goes back to 0 right
            // after, so later statements on b.db run as before.
            test::mustExec(b.db, QStringLiteral("SET @disable_triggers = 1"));
            rename(b.db, byB);
            test::mustExec(b.db, QStringLiteral("SET @disable_triggers = 0"));
            // b's edit reaches the service first, then a's run sends the old copy from the same
            // second. b's name must survive that at both installations.
            QVERIFY(b.client->TrySync());
            QVERIFY(a.client->TrySync());
            expected = byB;
        } else if (when == QLatin1String("during push")) {
            // Saved while the push is at a later table, a minute before that push
            // ends (a long push, or a save committed late).
            a.client->FOnProgress = [&](const QString &stage, int position, int) {
                if (stage == QLatin1String("push") && position == 6) {
                    test::mustExec(user, QStringLiteral("SET timestamp = UNIX_TIMESTAMP() - 60"));
                    rename(user, byA);
                    test::mustExec(user, QStringLiteral("SET timestamp = DEFAULT"));
                }
            };
            QVERIFY(a.client->TrySync());
        } else {
            // b's edit is pushed first. a then pushes, and at its pull's first step the user
            // renames the court, so the pull brings b's older version after a's newer local edit.
            rename(b.db, byB);
            QVERIFY(b.client->TrySync());
            a.client->FOnProgress = [&](const QString &stage, int position, int) {
                if (stage == QLatin1String("pull") && position == 1)
                    rename(user, byA);
            };
            QVERIFY(a.client->TrySync());
        }
        // Cleared so the runs below do not repeat the edit.
        a.client->FOnProgress = nullptr;
        QVERIFY(syncUntilQuiet({&a, &b}));
        // Both installations must end with the expected name, not only the one that made the edit.
        for (Installation *o : {&a, &b})
            QCOMPARE(sql::scalar(o->db, QStringLiteral("SELECT Co_Nom FROM court")).toString(), expected);
    }

    // A service stopped in the middle of a push, or a client run cut off in
    // the middle of a pull: the next runs lose and duplicate nothing.
    void runCutOffInTheMiddleIsMadeGood_data()
    {
        // One row kills the service during a push; the other throws from the client during a pull.
        QTest::addColumn<bool>("killService");
        QTest::newRow("service killed while pushing") << true;
        QTest::newRow("client cut off while pulling") << false;
    }
    void runCutOffInTheMiddleIsMadeGood()
    {
        QFETCH(bool, killService);
        // A private service, so killing and restarting it leaves the shared service untouched.
        SyncServiceProcess service;
        QVERIFY(service.start());
        // Each data row uses its own phone and so its own account.
        const QString phone = killService ? QStringLiteral("0662000001") : QStringLiteral("0662000002");
        Installation a = Installation::registered(QStringLiteral("cut_a"), service.baseUrl(), phone);
        Installation b = Installation::registered(QStringLiteral("cut_b"), service.baseUrl(), phone);
        // Uses the database's sequence tables to create 1000 charges, 700 clients and 400
        // payments, so the run lasts long enough to be stopped part way through.
        sql::exec(a.db, QStringLiteral("INSERT INTO charge (Fac_id, Fac_num, Fac_Date) SELECT 0, seq, '2024-01-01' FROM seq_1_to_1000"));
        sql::exec(a.db, QStringLiteral("INSERT INTO client (Cl_Nom, Cl_Prenom) SELECT CONCAT('c', seq), 'p' FROM seq_1_to_700"));
        sql::exec(a.db, QStringLiteral("INSERT INTO paiement (Pai_Client, Pai_Affaire, Pai_Date, Pai_Prix) "
                                       "SELECT seq, 1, '2024-01-01', seq FROM seq_1_to_400"));
        // When the service is killed, a is stopped while pushing its own rows. Otherwise a first
        // pushes everything, and b is cut off while pulling it.
        Installation &victim = killService ? a : b;
        if (!killService)
            QVERIFY(a.client->TrySync());
        // Either the service is killed at push step 6, or an exception is thrown from the callback
        // at pull step 6. In both cases TrySync must report failure, not pass the exception on.
        victim.client->FOnProgress = [&](const QString &stage, int position, int) {
            if (killService && stage == QLatin1String("push") && position == 6)
                service.kill();
            if (!killService && stage == QLatin1String("pull") && position == 6)
                throw std::runtime_error("cut off");
        };
        QVERIFY(!victim.client->TrySync());
        victim.client->FOnProgress = nullptr;
        // The restarted service's address is read again, and each installation stores it in its
        // saved configuration before the next runs.
        if (killService) {
            QVERIFY(service.start());
            for (Installation *o : {&a, &b}) {
                o->client->FBaseURL = service.baseUrl();
                o->client->SaveConfig();
            }
        }
        QVERIFY(syncUntilQuiet({&a, &b}));
        compareAll({&a, &b});
        QCOMPARE(sql::scalar(b.db, QStringLiteral("SELECT COUNT(*) FROM charge")).toInt(), 1000);
        // 700 distinct names and 700 rows mean no client was stored twice under a second id after
        // the interrupted run.
        QCOMPARE(sql::scalar(b.db, QStringLiteral("SELECT COUNT(DISTINCT Cl_Nom) FROM client")).toInt(), 700);
        QCOMPARE(sql::scalar(b.db, QStringLiteral("SELECT COUNT(*) FROM client")).toInt(), 700);
        QCOMPARE(sql::scalar(b.db, QStringLiteral("SELECT COUNT(*) FROM paiement")).toInt(), 400);
    }

    // Two installations each open live case 1/2024: both cases survive
    // everywhere, identically, with what points at them; the lawyer is told;
    // a renumbering travels like any edit and ends the sharing.
    void sameCaseNumberOnTwoInstallationsKeepsBoth()
    {
        const QString phone = QStringLiteral("0668000001");
        Installation a = Installation::registered(QStringLiteral("num_a"), m_service.baseUrl(), phone);
        Installation b = Installation::registered(QStringLiteral("num_b"), m_service.baseUrl(), phone);
        addCase(a.db, 1, 0);
        addCase(b.db, 1, 0);
        // The two cases must have different ids; otherwise this would be one row, not two cases
        // sharing a number.
        const qint64 caseA = caseId(a.db, 1), caseB = caseId(b.db, 1);
        QVERIFY(caseA != caseB);
        sql::exec(a.db, QStringLiteral("INSERT INTO paiement (Pai_Client, Pai_Affaire, Pai_Date, Pai_Prix) VALUES (0, ?, '2024-01-01', 10)"),
                  {caseA});
        sql::exec(b.db, QStringLiteral("INSERT INTO paiement (Pai_Client, Pai_Affaire, Pai_Date, Pai_Prix) VALUES (0, ?, '2024-01-01', 20)"),
                  {caseB});
        QVERIFY(syncUntilQuiet({&a, &b}));
        compareAll({&a, &b});
        // The case with the smaller id keeps the number plainly (af_num_shared 0); the larger id
        // is marked shared (1) at both installations.
        const qint64 keeper = std::min(caseA, caseB), other = std::max(caseA, caseB);
        for (Installation *o : {&a, &b}) {
            QCOMPARE(sql::scalar(o->db, QStringLiteral("SELECT COUNT(*) FROM affaire WHERE af_Num = 1 AND af_Anne = 2024 AND deleted = 0"))
                         .toInt(),
                     2);
            QCOMPARE(sql::scalar(o->db, QStringLiteral("SELECT af_num_shared FROM affaire WHERE af_Id = ?"), {other}).toInt(), 1);
            QCOMPARE(sql::scalar(o->db, QStringLiteral("SELECT af_num_shared FROM affaire WHERE af_Id = ?"), {keeper}).toInt(), 0);
            // Both payments still join to an existing case, so what points at each case kept its
            // target.
            QCOMPARE(sql::scalar(o->db, QStringLiteral("SELECT COUNT(*) FROM paiement p JOIN affaire c ON c.af_Id = p.Pai_Affaire")).toInt(), 2);
            // Each installation shows exactly one notice, naming the number as 2024/1 with the
            // suffix (2).
            const QStringList notices = o->client->notices();
            QCOMPARE(notices.size(), 1);
            QVERIFY2(notices.first().contains(QStringLiteral("2024/1 (2)")), qPrintable(notices.first()));
        }
        // The lawyer at b renumbers the case standing beside the other.
        QSqlDatabase user = test::openConnection(b.params, QStringLiteral("num_user"));
        test::mustExec(user, QStringLiteral("SET @disable_triggers = 0"));
        sql::exec(user, QStringLiteral("UPDATE affaire SET af_Num = 2 WHERE af_Id = ?"), {other});
        QVERIFY(syncUntilQuiet({&a, &b}));
        compareAll({&a, &b});
        for (Installation *o : {&a, &b}) {
            QCOMPARE(sql::scalar(o->db, QStringLiteral("SELECT af_Num FROM affaire WHERE af_Id = ?"), {other}).toInt(), 2);
            // Once the numbers differ, no case is marked shared and the notice is gone at both
            // installations.
            QCOMPARE(sql::scalar(o->db, QStringLiteral("SELECT SUM(af_num_shared) FROM affaire")).toInt(), 0);
            QCOMPARE(o->client->notices(), QStringList());
        }
    }

    // A pulled row whose values this office's table refuses is kept aside with
    // its reason; the rows after it are applied and the cursor moves on.
    void refusedPulledRowIsKeptAside()
    {
        const QString phone = QStringLiteral("0668000002");
        Installation a = Installation::registered(QStringLiteral("ref_a"), m_service.baseUrl(), phone);
        Installation b = Installation::registered(QStringLiteral("ref_b"), m_service.baseUrl(), phone);
        // A first round registers both devices with the service before the hand-made push.
        QVERIFY(syncUntilQuiet({&a, &b}));
        // b's service receives a row no office can store (another version's data, say).
        const std::string body = "{\"device_id\":" + std::to_string(b.client->FDeviceId)
                                 + ",\"tables\":{\"charge\":{\"rows\":["
                                   "{\"Fac_id\":\"901\",\"Fac_num\":\"1\",\"Fac_Date\":\"2024-01-01 00:00:00\",\"updated_at\":\"2024-05-01 10:00:00\"},"
                                   "{\"Fac_id\":\"902\",\"Fac_num\":\"2\",\"Fac_Date\":\"not a date\",\"updated_at\":\"2024-05-01 10:00:00\"},"
                                   "{\"Fac_id\":\"903\",\"Fac_num\":\"3\",\"Fac_Date\":\"2024-01-03 00:00:00\",\"updated_at\":\"2024-05-01 10:00:00\"}],"
                                   "\"deletions\":[]}}}";
        // Sent straight through b's HTTP helper, so the service holds rows that were never in b's
        // tables. Rows 901 and 903 are valid; row 902's Fac_Date is "not a date".
        b.client->HttpJsonStr(QStringLiteral("POST"), QStringLiteral("/api/sync/push"), QByteArray::fromStdString(body));
        // a's run must succeed despite the refused row and apply the rows on either side of it.
        QVERIFY2(a.client->TrySync(), qPrintable(a.client->FLastError + a.client->FLastDetail));
        QCOMPARE(sql::scalar(a.db, QStringLiteral("SELECT GROUP_CONCAT(Fac_id ORDER BY Fac_id) FROM charge")).toString(),
                 QStringLiteral("901,903"));
        // The refused row is recorded by table and key with a reason that is not empty, and the
        // notice counts one refused charge row.
        QCOMPARE(sql::scalar(a.db, QStringLiteral("SELECT CONCAT(table_name, ':', row_key) FROM sync_refused")).toString(),
                 QStringLiteral("charge:902"));
        QVERIFY(!sql::scalar(a.db, QStringLiteral("SELECT reason FROM sync_refused")).toString().isEmpty());
        const QStringList notices = a.client->notices();
        QCOMPARE(notices.size(), 1);
        QVERIFY2(notices.first().contains(QStringLiteral("charge: 1")), qPrintable(notices.first()));
        // A later pull goes past it; a version that fits replaces it.
        const std::string fixed = "{\"device_id\":" + std::to_string(b.client->FDeviceId)
                                  + ",\"tables\":{\"charge\":{\"rows\":["
                                    "{\"Fac_id\":\"902\",\"Fac_num\":\"2\",\"Fac_Date\":\"2024-01-02 00:00:00\",\"updated_at\":\"2024-05-02 10:00:00\"}],"
                                    "\"deletions\":[]}}}";
        b.client->HttpJsonStr(QStringLiteral("POST"), QStringLiteral("/api/sync/push"), QByteArray::fromStdString(fixed));
        // After this pull a holds all three charges and shows no notice.
        QVERIFY(a.client->TrySync());
        QCOMPARE(sql::scalar(a.db, QStringLiteral("SELECT COUNT(*) FROM charge")).toInt(), 3);
        QCOMPARE(a.client->notices(), QStringList());
    }

    // A deletion is marked sent only once the service acknowledged it: not
    // when the service is down, not when it was recorded while a push ran.
    void deletionsAreMarkedSentOnlyWhenAcknowledged_data()
    {
        QTest::addColumn<bool>("serviceDown");
        QTest::newRow("service down") << true;
        QTest::newRow("recorded while a push runs") << false;
    }
    void deletionsAreMarkedSentOnlyWhenAcknowledged()
    {
        QFETCH(bool, serviceDown);
        // A private service, since one case stops it.
        SyncServiceProcess service;
        QVERIFY(service.start());
        const QString phone = serviceDown ? QStringLiteral("0667000001") : QStringLiteral("0667000002");
        Installation a = Installation::registered(QStringLiteral("del_a"), service.baseUrl(), phone);
        Installation b = Installation::registered(QStringLiteral("del_b"), service.baseUrl(), phone);
        // Three charges are synced to b before a deletion is made.
        sql::exec(a.db, QStringLiteral("INSERT INTO charge (Fac_id, Fac_num, Fac_Date) SELECT 0, seq, '2024-01-01' FROM seq_1_to_3"));
        QVERIFY(syncUntilQuiet({&a, &b}));
        QCOMPARE(sql::scalar(b.db, QStringLiteral("SELECT COUNT(*) FROM charge")).toInt(), 3);
        if (serviceDown) {
            // The deletion is recorded while the service is stopped, so a's run fails and nothing
            // can acknowledge it.
            sql::exec(a.db, QStringLiteral("DELETE FROM charge WHERE Fac_num = '1'"));
            service.stop();
            QVERIFY(!a.client->TrySync());
            // The restarted service's address is stored at both installations, as in the cut-off
            // test.
            QVERIFY(service.start());
            for (Installation *o : {&a, &b}) {
                o->client->FBaseURL = service.baseUrl();
                o->client->SaveConfig();
            }
        } else {
            // The deletion is made at push step 12, while a's run is pushing. The run then
            // succeeds, but the new deletion was not part of what the service acknowledged.
            a.client->FOnProgress = [&](const QString &stage, int position, int) {
                if (stage == QLatin1String("push") && position == 12)
                    sql::exec(a.db, QStringLiteral("DELETE FROM charge WHERE Fac_num = '1'"));
            };
            QVERIFY(a.client->TrySync());
            a.client->FOnProgress = nullptr;
        }
        // In both cases exactly one deletion is still waiting.
        QCOMPARE(sql::scalar(a.db, QStringLiteral("SELECT COUNT(*) FROM sync_deletions WHERE synced = 0")).toInt(), 1);
        QVERIFY(syncUntilQuiet({&a, &b}));
        // After syncing, no deletion waits and b holds 2 of the 3 charges.
        QCOMPARE(sql::scalar(a.db, QStringLiteral("SELECT COUNT(*) FROM sync_deletions WHERE synced = 0")).toInt(), 0);
        QCOMPARE(sql::scalar(b.db, QStringLiteral("SELECT COUNT(*) FROM charge")).toInt(), 2);
        compareAll({&a, &b});
    }

    // maktabctl: register, synchronise, show the state without the token; a
    // run killed in the middle of its push is made good by the next one.
    void commandLineSynchronisesAndSurvivesAKill()
    {
        QTemporaryDir dir;
        Installation a = Installation::registered(QStringLiteral("cli_a"), m_service.baseUrl(), QStringLiteral("0664000001"));
        // b starts with no service address and no device; maktabctl registers it below.
        Installation b = Installation::stored(QStringLiteral("cli_b"), QString(), 0, 0, QString());
        auto writeFile = [&](const QString &name, const QByteArray &text) {
            QFile f(dir.filePath(name));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(text);
        };
        // The database password and the account secret reach maktabctl through files, not on its
        // command line.
        writeFile(QStringLiteral("db"), b.params.password.toUtf8());
        writeFile(QStringLiteral("secret"), "secret\n");
        const QStringList connection{QStringLiteral("--host"), b.params.host, QStringLiteral("--port"), QString::number(b.params.port),
                                     QStringLiteral("--user"), b.params.user, QStringLiteral("--password-file"), dir.filePath(QStringLiteral("db")),
                                     QStringLiteral("--database"), b.params.database};
        // The connection options are appended after each command's own arguments; args is a copy,
        // so the caller's list is unchanged.
        auto ctl = [&](QStringList args, QProcess &p) {
            p.setProcessChannelMode(QProcess::SeparateChannels);
            p.start(qEnvironmentVariable("MAKTAB_BIN_DIR") + QStringLiteral("/maktabctl"), args << connection);
        };
        QProcess reg;
        ctl({QStringLiteral("sync"), QStringLiteral("register"), QStringLiteral("--url"), m_service.baseUrl(), QStringLiteral("--phone"),
             QStringLiteral("0664000001"), QStringLiteral("--secret-file"), dir.filePath(QStringLiteral("secret"))}, reg);
        QVERIFY(reg.waitForFinished(60000));
        QVERIFY2(reg.exitCode() == 0, reg.readAllStandardError().constData());
        // b is the account's second device, a being the first.
        QVERIFY(reg.readAllStandardOutput().startsWith("registered as device 2 of 50"));

        // a pushes 3000 charges and b then holds 6000 clients of its own, so b's run has a long
        // push and a long pull.
        sql::exec(a.db, QStringLiteral("INSERT INTO charge (Fac_id, Fac_num, Fac_Date) SELECT 0, seq, '2024-01-01' FROM seq_1_to_3000"));
        QVERIFY(a.client->TrySync());
        sql::exec(b.db, QStringLiteral("INSERT INTO client (Cl_Nom, Cl_Prenom) SELECT CONCAT('c', seq), 'p' FROM seq_1_to_6000"));
        QProcess killed;
        ctl({QStringLiteral("sync"), QStringLiteral("now")}, killed);
        QByteArray seen;
        // stdout is read until the progress line "push 4/12" appears, or until 30 seconds pass
        // with no output.
        while (!seen.contains("push 4/12") && killed.waitForReadyRead(30000))
            seen += killed.readAllStandardOutput();
        QVERIFY(seen.contains("push 4/12"));
        // The run is killed while it is pushing, with no chance to finish its current step.
        killed.kill();
        killed.waitForFinished(10000);

        // A second run must make good the killed one and exit with code 0 within 120 seconds.
        QProcess now;
        ctl({QStringLiteral("sync"), QStringLiteral("now")}, now);
        QVERIFY(now.waitForFinished(120000));
        QVERIFY2(now.exitCode() == 0, now.readAllStandardError().constData());
        // The command-line runs changed b's stored state, so b reloads before syncing in-process.
        b.reload();
        QVERIFY(syncUntilQuiet({&a, &b}));
        compareAll({&a, &b});
        // Each side holds every row the other made: 6000 clients at a and 3000 charges at b.
        QCOMPARE(sql::scalar(a.db, QStringLiteral("SELECT COUNT(*) FROM client")).toInt(), 6000);
        QCOMPARE(sql::scalar(b.db, QStringLiteral("SELECT COUNT(*) FROM charge")).toInt(), 3000);

        QProcess status;
        ctl({QStringLiteral("sync"), QStringLiteral("status")}, status);
        QVERIFY(status.waitForFinished(60000));
        const QString text = QString::fromUtf8(status.readAllStandardOutput());
        // The status output must report the token as stored without printing the token itself.
        QVERIFY2(text.contains(QStringLiteral("token: stored")) && text.contains(QStringLiteral(" ok")), qPrintable(text));
        QVERIFY(!text.contains(b.client->FToken));
    }

    void httpsNeedsATrustedCertificate()
    {
        QTemporaryDir dir;
        const QString cert = dir.filePath(QStringLiteral("cert.pem")), key = dir.filePath(QStringLiteral("key.pem"));
        QProcess openssl;
        openssl.start(QStringLiteral("openssl"),
                      {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"), QStringLiteral("rsa:2048"),
                       QStringLiteral("-nodes"), QStringLiteral("-days"), QStringLiteral("2"), QStringLiteral("-subj"),
                       QStringLiteral("/CN=127.0.0.1"), QStringLiteral("-addext"), QStringLiteral("subjectAltName=IP:127.0.0.1"),
                       QStringLiteral("-keyout"), key, QStringLiteral("-out"), cert});
        QVERIFY(openssl.waitForFinished(60000) && openssl.exitCode() == 0);
        SyncServiceProcess service;
        // Started with a certificate and key, the service must give an https base address.
        QVERIFY2(service.start(cert, key), qPrintable(service.error()));
        QVERIFY(service.baseUrl().startsWith(QLatin1String("https://")));
        Installation office = Installation::stored(QStringLiteral("tls"), service.baseUrl());
        // With no CA file named, the certificate is not trusted, so registering must throw
        // SyncError.
        qunsetenv("MAKTAB_SYNC_CA_FILE");
        QVERIFY_THROWS_EXCEPTION(sync::SyncError, office.client->Register(QStringLiteral("n"), QStringLiteral("0663"), QStringLiteral("pw")));
        // Naming the certificate itself as the CA file lets registration and login succeed; the
        // variable is cleared afterwards so later tests in this process do not see it.
        qputenv("MAKTAB_SYNC_CA_FILE", cert.toUtf8());
        office.client->Register(QStringLiteral("n"), QStringLiteral("0663"), QStringLiteral("pw"));
        QVERIFY(office.client->Login(QStringLiteral("0663"), QStringLiteral("pw")));
        qunsetenv("MAKTAB_SYNC_CA_FILE");
    }

private:
    // The service shared by the tests that use its base address; it runs for the whole test class.
    SyncServiceProcess m_service;
};

// Creates a QCoreApplication with no GUI and runs every private slot of the class as a test.
QTEST_GUILESS_MAIN(TestSyncConverge)
#include "tst_syncconverge.moc"
