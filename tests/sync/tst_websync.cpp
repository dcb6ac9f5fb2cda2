// The web synchronisation against the reference service, run in this process
// so every upload request can be seen.
#include "cases/HearingFixture.h"
#include "ServiceDb.h"
#include "SyncServer.h"
#include "support/Screenshot.h"
#include "support/ScriptedPrompter.h"
#include "sync/TSync_Web.h"
#include "sync/WebSync.h"
#include "sync/WebSyncClient.h"

#include <QCheckBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QtTest>
#include <httplib.h>
#include <atomic>
#include <mutex>
#include <nlohmann/json.hpp>
#include <thread>

using namespace maktab;
using Json = nlohmann::ordered_json;

namespace {

// The reference service on a loopback port, recording the size of every uploaded batch.
class Service {
public:
    Service()
    {
        const DbParams p = test::serverParams();
        syncd::DbSettings s;
        s.host = p.host;
        s.port = p.port;
        s.user = p.user;
        s.password = p.password;
        // Naming the database after the process id keeps concurrent test processes apart. For
        // example, pid 4321 works in websync_4321 and never sees another run's rows.
        s.database = QStringLiteral("websync_%1").arg(QCoreApplication::applicationPid());
        syncd::configure(s);
        syncd::ensureSchema();
        m_server = syncd::makeServer({"127.0.0.1", 0, {}, {}});
        // Before the answer is written, so the client never runs ahead of the record.
        m_server->set_post_routing_handler([this](const httplib::Request &req, httplib::Response &res) {
            // Only successful replies on the upload route are recorded. Any other path, or a
            // status other than 200, leaves m_batches untouched.
            if (req.path.find("/dbtarvel_sync_up") == std::string::npos || res.status != 200)
                return;
            // The answer may already be compressed for the client.
            std::string body = res.body;
            // The Content-Encoding header picks a gzip or brotli decompressor. With any other
            // value or none, d stays null and the body is parsed as it is.
            const std::string encoding = res.get_header_value("Content-Encoding");
            std::unique_ptr<httplib::detail::decompressor> d;
            if (encoding == "gzip")
                d = std::make_unique<httplib::detail::gzip_decompressor>();
            else if (encoding == "br")
                d = std::make_unique<httplib::detail::brotli_decompressor>();
            // The decompressor hands over the plain text in chunks. Each chunk is appended to
            // body, and returning true lets it go on to the next one.
            if (d) {
                body.clear();
                d->decompress(res.body.data(), res.body.size(), [&body](const char *data, size_t n) {
                    body.append(data, n);
                    return true;
                });
            }
            // Parsing with exceptions off returns a discarded value on malformed JSON, and
            // is_object rejects it. A reply that is not a JSON object is therefore skipped without
            // error.
            const Json reply = Json::parse(body, nullptr, false);
            if (!reply.is_object())
                return;
            std::lock_guard lock(m_mutex);
            // A reply without "table" is stored under an empty name, and one without "count" is
            // stored as -1. Such replies still appear in batches() rather than vanishing.
            m_batches.push_back({reply.value("table", std::string()), reply.value("count", -1)});
        });
        // The port is only known after binding, so baseUrl(), port() and newToken() rely on this
        // line having run.
        m_port = m_server->bind_to_any_port("127.0.0.1");
        // listen_after_bind blocks until stop() is called, so it runs on its own thread. The
        // post-routing handler above therefore runs on that thread, not the test's.
        m_thread = std::thread([this] { m_server->listen_after_bind(); });
    }
    ~Service()
    {
        // stop() is what makes listen_after_bind return. Joining first would wait forever.
        m_server->stop();
        m_thread.join();
    }

    QString baseUrl() const { return QStringLiteral("http://127.0.0.1:%1/api/win_v1").arg(m_port); }
    int port() const { return m_port; }

    // Sizes of the batches uploaded for `table` since the last call.
    QList<int> batches(const std::string &table)
    {
        std::lock_guard lock(m_mutex);
        QList<int> out;
        for (const auto &[t, n] : m_batches)
            if (t == table)
                out << n;
        m_batches.clear();
        return out;
    }

    // A new office account of the service and its bearer token.
    QString newToken()
    {
        // This counter is shared by every call in the process, and it makes each registration's
        // phone unique. For example, pid 4321 on the third call gives 0743213.
        static int n = 0;
        httplib::Client c("127.0.0.1", m_port);
        // Passwords are hashed on purpose slowly: give a busy machine time.
        c.set_read_timeout(120, 0);
        const std::string phone = "07" + std::to_string(QCoreApplication::applicationPid()) + std::to_string(++n);
        const Json account{{"name", "office"}, {"phone", phone}, {"password", "pw-secret"}};
        // The registration reply is not checked. A refused registration shows up as a missing
        // token at login.
        c.Post("/api/register", account.dump(), "application/json");
        const auto r = c.Post("/api/login", Json{{"phone", phone}, {"password", "pw-secret"}}.dump(), "application/json");
        // A failed login request or a reply without a token gives an empty string. qFatal then
        // stops the whole test process, since no test can run without an account.
        const QString token = r ? QString::fromStdString(Json::parse(r->body).value("token", std::string())) : QString();
        if (token.isEmpty())
            qFatal("the service gave no token");
        return token;
    }

private:
    // This pointer is created in the constructor and used from both the test thread and the
    // listening thread.
    std::unique_ptr<httplib::Server> m_server;
    std::thread m_thread;
    int m_port = 0;
    // This mutex guards m_batches between the server thread, which appends in the handler, and the
    // test thread, which reads and clears in batches().
    std::mutex m_mutex;
    // Each entry pairs a web table name with its uploaded row count, in the order the replies were
    // sent.
    std::vector<std::pair<std::string, int>> m_batches;
};

// Run collects every line a sync reports so a test can compare the exact log.
struct Run {
    QStringList log;
    // The callback captures this, so the Run must outlive every WebSync built from its report. The
    // report's other two members are left default.
    WebSyncReport report() { return {[this](const QString &l) { log << l; }, {}, {}}; }
};

} // namespace

class TstWebSync : public QObject {
    Q_OBJECT
private slots:
    // One service, with one database and one port, is shared by every test function of the class.
    void initTestCase() { m_service = std::make_unique<Service>(); }
    void cleanupTestCase() { m_service.reset(); }
    void decodesHex_data();
    void decodesHex();
    void uploadsInBatches_data();
    void uploadsInBatches();
    void downloadWritesRows();
    void recheckResendsEverything();
    void failingRunResetsTriggers_data();
    void failingRunResetsTriggers();
    void scheduledRunsNeverOverlap();
    void nothingRunsUntilConfigured_data();
    void nothingRunsUntilConfigured();
    void failedRunCostsOneRequest();
    void calendarFeedIsPrivate();

private:
    // Splitting the window's log into lines lets the tests look for one exact line with
    // contains().
    QStringList logOf(TSync_Web &w) { return w.logView()->toPlainText().split(QLatin1Char('\n')); }
    std::unique_ptr<Service> m_service;
};

void TstWebSync::decodesHex_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("ok");
    QTest::newRow("uppercase") << QStringLiteral("00FF7A") << QByteArray::fromHex("00ff7a") << true;
    QTest::newRow("lowercase") << QStringLiteral("cafe00ff") << QByteArray::fromHex("cafe00ff") << true;
    QTest::newRow("mixed") << QStringLiteral("aBcD") << QByteArray::fromHex("abcd") << true;
    // An odd number of digits is still accepted. The pair AB becomes one byte, and the trailing
    // lone C is read as 0x0C.
    QTest::newRow("odd last digit") << QStringLiteral("ABC") << QByteArray("\xAB\x0C", 2) << true;
    QTest::newRow("empty") << QString() << QByteArray() << true;
    // A character that is not a hex digit fails the decoding, with an empty result.
    QTest::newRow("not hex") << QStringLiteral("0G") << QByteArray() << false;
}

void TstWebSync::decodesHex()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, bytes);
    QFETCH(bool, ok);
    // The flag starts as the opposite of the expected answer. The comparison below therefore
    // proves xHexToBin wrote it rather than left it alone.
    bool decoded = !ok;
    QCOMPARE(xHexToBin(text, &decoded), bytes);
    QCOMPARE(decoded, ok);
}

void TstWebSync::uploadsInBatches_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<int>("rows");
    QTest::addColumn<QList<int>>("batches");
    // Even with nothing to send, one empty batch is posted. That is why the expected list is {0}
    // and not empty.
    QTest::newRow("no change") << QStringLiteral("client") << 0 << QList<int>{0};
    QTest::newRow("one short of a batch") << QStringLiteral("client") << 99 << QList<int>{99};
    QTest::newRow("exactly one batch") << QStringLiteral("client") << 100 << QList<int>{100};
    // 250 rows at 100 per batch go up as 100, 100 and then the remaining 50.
    QTest::newRow("250 rows") << QStringLiteral("client") << 250 << QList<int>{100, 100, 50};
    // Documents go in batches of two, so 3 rows give 2 then 1.
    QTest::newRow("documents by two") << QStringLiteral("annexe") << 3 << QList<int>{2, 1};
}

void TstWebSync::uploadsInBatches()
{
    QFETCH(QString, table);
    QFETCH(int, rows);
    QFETCH(QList<int>, batches);
    test::Office office;
    // seq_1_to_N is a generated sequence table giving the numbers 1 to N. One statement thus
    // creates exactly `rows` clients named c1, c2 and so on.
    if (rows > 0 && table == QLatin1String("client"))
        sql::exec(office.db, QStringLiteral("INSERT INTO client (Cl_Nom, Cl_Prenom) SELECT CONCAT('c', seq), '' "
                                            "FROM seq_1_to_%1").arg(rows));
    if (rows > 0 && table == QLatin1String("annexe"))
        sql::exec(office.db, QStringLiteral("INSERT INTO annexe (an_aff, an_nom, an_bath, Bfile, Ext) "
                                            "SELECT 1, CONCAT('a', seq), 'p', x'00FF', '.pdf' FROM seq_1_to_%1").arg(rows));
    // One office account of the service for every row of this table.
    static const QString token = m_service->newToken();
    WebSyncClient client(m_service->baseUrl(), token);
    Run run;
    // The batch size follows the table. annexe uses the document batch and every other table uses
    // the data batch, matching the _data rows above.
    const int batch = table == QLatin1String("annexe") ? WebSync::kDocumentBatch : WebSync::kDataBatch;
    // This call drops anything recorded by earlier data rows, so the comparison below sees only
    // this upload.
    m_service->batches({});
    // kZeroTime makes every row count as changed. On failure, the collected log is printed as the
    // test message.
    QVERIFY2(WebSync(office.db, client, run.report())
                 .Sync_table_up(table, WebSync::kZeroTime, batch, WebSync::webTable(table)),
             qPrintable(run.log.join(QLatin1Char('\n'))));
    // Batches are recorded under the web table name that webTable maps the local table to, not
    // under the local name.
    QCOMPARE(m_service->batches(WebSync::webTable(table).toStdString()), batches);
    // The last log line reports the total row count and the local table name, including 0 for the
    // empty case.
    QCOMPARE(run.log.last(), QStringLiteral("تم الإنتهاء من رفع   %1 سجل من الجدول <%2>").arg(rows).arg(table));
}

void TstWebSync::downloadWritesRows()
{
    test::Office office;
    const QString token = m_service->newToken();
    // What another workstation of the office sent: lowercase hexadecimal and a zero date.
    const Json caseRow = {{"af_Id", "777"},           {"af_Num", "9"},       {"af_NumCourt", nullptr},
                          {"af_Class", "0"},          {"af_TypeClient", "مدعي (ة)"}, {"af_Client", "5"},
                          {"af_objectife", "نزاع"},    {"af_DateDossier", "2026-01-05"}, {"af_Contre", "خصم"},
                          {"af_Observation", nullptr}, {"af_Prix", "100"},    {"Af_Lieu", nullptr},
                          {"af_Anne", "2026"},        {"af_Arch", "2"},      {"Af_Nature", "1"},
                          {"af_user", "1"},           {"af_secret", "0"},    {"af_plus1", "0000-00-00"},
                          {"af_date_VERDICT", "not a date"}};
    // The Bfile value is lowercase hexadecimal, which the download has to turn back into bytes.
    const Json docRow = {{"an_id", "4242"}, {"an_nom", "مرفق"}, {"an_bath", "p"}, {"an_aff", "777"},
                         {"Bfile", "cafe00ff"}, {"Ext", ".pdf"}, {"created_at", "2026-01-05 10:00:00"},
                         {"updated_at", "2026-01-05 10:00:00"}, {"deleted", "0"}};
    // Each row is uploaded as a one-element JSON array to its web table, with the same token. It
    // therefore lands in the office data that the download below reads.
    for (const auto &[table, row] : {std::pair{"affaires", caseRow}, std::pair{"annexes", docRow}}) {
        WebSyncClient other(m_service->baseUrl(), token);
        QString error;
        QVERIFY2(other.upload(QString::fromLatin1(table), QByteArray::fromStdString(Json::array({row}).dump()), &error),
                 qPrintable(error));
    }
    WebSyncClient client(m_service->baseUrl(), token);
    Run run;
    WebSync sync(office.db, client, run.report());
    // Sync_table_down is called on its own here, not through a whole run. The session variable a
    // run sets before downloading is therefore set by hand.
    sql::execPlain(office.db, QStringLiteral("SET @disable_triggers = 1"));   // as a run does before downloading
    QVERIFY(sync.Sync_table_down(WebSync::kZeroTime, QStringLiteral("affaire"), QStringLiteral("affaires")));
    QVERIFY(sync.Sync_table_down(WebSync::kZeroTime, QStringLiteral("annexe"), QStringLiteral("annexes")));
    // The zero date comes back as 1899-12-30, and the text that is no date becomes NULL instead of
    // failing the row.
    QCOMPARE(office.value(QStringLiteral("SELECT af_plus1 FROM affaire WHERE af_Id = 777")).toDate(), QDate(1899, 12, 30));
    QVERIFY(office.value(QStringLiteral("SELECT af_date_VERDICT FROM affaire WHERE af_Id = 777")).isNull());
    QCOMPARE(office.value(QStringLiteral("SELECT af_objectife FROM affaire WHERE af_Id = 777")).toString(),
             QStringLiteral("نزاع"));
    // The lowercase hexadecimal from the web is stored as the raw bytes it spells.
    QCOMPARE(office.value(QStringLiteral("SELECT Bfile FROM annexe WHERE an_id = 4242")).toByteArray(),
             QByteArray::fromHex("cafe00ff"));
    // On a clean download, each table adds exactly one line with its row count.
    QCOMPARE(run.log, (QStringList{QStringLiteral("تم تحميل 1 سجل من الجدول <affaire>"),
                                   QStringLiteral("تم تحميل 1 سجل من الجدول <annexe>")}));

    // The same row again edits it; a row the table refuses is logged by its key and skipped.
    Json changed = caseRow;
    changed["af_objectife"] = "نزاع معدل";
    Json broken = caseRow;
    broken["af_Id"] = "778";
    // af_objectife is NOT NULL locally, so this row is refused on writing while the row before it
    // still goes in.
    broken["af_objectife"] = nullptr;   // NOT NULL
    WebSyncClient other(m_service->baseUrl(), token);
    QString error;
    // Both rows go up in one batch, the edited one first.
    QVERIFY(other.upload(QStringLiteral("affaires"), QByteArray::fromStdString(Json::array({changed, broken}).dump()), &error));
    run.log.clear();
    QVERIFY(sync.Sync_table_down(WebSync::kZeroTime, QStringLiteral("affaire"), QStringLiteral("affaires")));
    QCOMPARE(office.value(QStringLiteral("SELECT af_objectife FROM affaire WHERE af_Id = 777")).toString(),
             QStringLiteral("نزاع معدل"));
    // Only 777 exists: 778 was refused and left no row behind.
    QCOMPARE(office.count(QStringLiteral("SELECT COUNT(*) FROM affaire WHERE af_Id IN (777, 778)")), 1);
    // The refused row's line comes before the summary. The count of 2 covers both rows received,
    // including the refused one.
    QCOMPARE(run.log, (QStringList{QStringLiteral("except : ID =778"), QStringLiteral("تم تحميل 2 سجل من الجدول <affaire>")}));
}

void TstWebSync::recheckResendsEverything()
{
    test::Office office;
    sql::exec(office.db, QStringLiteral("INSERT INTO client (Cl_Nom, Cl_Prenom) SELECT CONCAT('c', seq), '' FROM seq_1_to_3"));
    // The window reads its token from bureau, so it is stored there rather than passed to a
    // client.
    sql::exec(office.db, QStringLiteral("UPDATE bureau SET access_token = ? WHERE id = 1"), {m_service->newToken()});
    // Rows written before the run's start are older than the stamps it sets.
    sql::exec(office.db, QStringLiteral("UPDATE client SET updated_at = NOW() - INTERVAL 5 SECOND"));
    // BaseURL is read when the window is built, so it is set before construction.
    office.data->BaseURL = m_service->baseUrl();
    TSync_Web window(*office.data);
    m_service->batches({});
    window.checkUpData()->setChecked(true);
    window.checkDownData()->setChecked(true);
    // Each run clears the log first, so logOf() sees only that run's lines. The start button being
    // enabled again after waitForRun shows the run has ended.
    auto runOnce = [&](bool recheck) {
        window.checkRecheck()->setChecked(recheck);
        window.logView()->clear();
        window.startButton()->click();
        window.waitForRun();
        QVERIFY(window.startButton()->isEnabled());
    };
    // Downloads come before uploads: the first run finds nothing on the web yet.
    runOnce(false);
    // The three clients go up in one batch of 3.
    QCOMPARE(m_service->batches("clients"), QList<int>{3});
    QVERIFY(logOf(window).contains(QStringLiteral("تم تحميل 0 سجل من الجدول <client>")));
    // A completed run stamps last_sync_up, which is what the following runs compare against.
    QVERIFY(!office.value(QStringLiteral("SELECT last_sync_up FROM bureau WHERE id = 1")).isNull());
    // Then only what changed since: nothing goes up, and once the web's copy of
    // the first run is behind the stamps, nothing comes down.
    for (int i = 0; i < 2; ++i) {
        // Waiting just over a second puts the next run's stamps past the previous ones.
        QTest::qWait(1100);   // the stamps have one-second steps
        runOnce(false);
        // Nothing changed, so only the single empty batch is posted.
        QCOMPARE(m_service->batches("clients"), QList<int>{0});
    }
    QVERIFY(logOf(window).contains(QStringLiteral("تم تحميل 0 سجل من الجدول <client>")));

    // With recheck on, the stamps are ignored. All 3 rows go up again and all 3 come back down.
    runOnce(true);
    QCOMPARE(m_service->batches("clients"), QList<int>{3});
    QVERIFY(logOf(window).contains(QStringLiteral("تم تحميل 3 سجل من الجدول <client>")));
    window.show();
    test::screenshot(&window, QStringLiteral("sync_web"));
    // Downloading the three rows back edits them instead of adding copies. LIKE 'c_' matches c1 to
    // c3, so the count stays 3.
    QCOMPARE(office.count(QStringLiteral("SELECT COUNT(*) FROM client WHERE Cl_Nom LIKE 'c_'")), 3);
}

void TstWebSync::failingRunResetsTriggers_data()
{
    QTest::addColumn<bool>("serviceDown");
    QTest::addColumn<QString>("logged");
    // With the service unreachable, the run fails on the first upload, and the log names the web
    // table.
    QTest::newRow("service unreachable") << true << QStringLiteral("خطا في رفع سجلات الجدول <affaires> : ");
    // With a local table dropped, the run fails while updating local data before anything is sent.
    QTest::newRow("table missing") << false << QStringLiteral("خطا في تحديث البيانات(");
}

void TstWebSync::failingRunResetsTriggers()
{
    QFETCH(bool, serviceDown);
    QFETCH(QString, logged);
    test::Office office;
    // The stamp is read before the run, to prove below that a failed run leaves it as it was.
    const QVariant stamped = office.value(QStringLiteral("SELECT last_sync_up FROM bureau WHERE id = 1"));
    // Dropping paiement makes the local side of the run fail while the service stays reachable.
    if (!serviceDown)
        sql::exec(office.db, QStringLiteral("DROP TABLE paiement"));
    // The discard port: nothing answers there.
    const QString base = serviceDown ? QStringLiteral("http://127.0.0.1:9/api/win_v1") : m_service->baseUrl();
    WebSyncClient client(base, m_service->newToken(), 5000);
    Run run;
    // UpDownData on WebSync runs the whole sequence in this thread and returns when it is done.
    WebSync(office.db, client, run.report()).UpDownData();
    QVERIFY2(run.log.join(QLatin1Char('\n')).contains(logged), qPrintable(run.log.join(QLatin1Char('\n'))));
    // Whichever step fails, the run must leave @disable_triggers at 0 in this connection.
    QCOMPARE(office.value(QStringLiteral("SELECT @disable_triggers")).toInt(), 0);
    // Nothing was lost: the next run sends the same rows again.
    QCOMPARE(office.value(QStringLiteral("SELECT last_sync_up FROM bureau WHERE id = 1")), stamped);
}

void TstWebSync::scheduledRunsNeverOverlap()
{
    test::Office office;
    sql::exec(office.db, QStringLiteral("UPDATE bureau SET access_token = ? WHERE id = 1"), {m_service->newToken()});
    office.client(QStringLiteral("بن علي"));
    office.data->BaseURL = m_service->baseUrl();
    TSync_Web window(*office.data);
    m_service->batches({});
    // The first call starts a run in the background and returns true.
    QVERIFY(window.UpDownData());
    QVERIFY(window.isRunning());
    // A second call while a run is active returns false and does not start another.
    QVERIFY(!window.UpDownData());   // a run in progress: the next one waits for the schedule
    window.waitForRun();
    QVERIFY(!window.isRunning());
    // The one client added above goes up as a single batch of 1.
    QCOMPARE(m_service->batches("clients"), QList<int>{1});
    QVERIFY(logOf(window).contains(QStringLiteral("تم تحميل 1 سجل من الجدول <client>")));
    // The finished run stamps last_sync_down as well.
    QVERIFY(!office.value(QStringLiteral("SELECT last_sync_down FROM bureau WHERE id = 1")).isNull());
}

// An office that never set its web server's address or token: the schedule
// reads and sends nothing; the manual run is refused in Arabic.
void TstWebSync::nothingRunsUntilConfigured_data()
{
    QTest::addColumn<bool>("address");
    QTest::addColumn<bool>("token");
    QTest::newRow("neither") << false << false;
    QTest::newRow("address only") << true << false;
    QTest::newRow("token only") << false << true;
}

void TstWebSync::nothingRunsUntilConfigured()
{
    QFETCH(bool, address);
    QFETCH(bool, token);
    test::Office office;
    office.client(QStringLiteral("بن علي"));
    if (token)
        sql::exec(office.db, QStringLiteral("UPDATE bureau SET access_token = ? WHERE id = 1"), {m_service->newToken()});
    // An empty BaseURL counts as no address set.
    office.data->BaseURL = address ? m_service->baseUrl() : QString();
    const QVariant stamped = office.value(QStringLiteral("SELECT last_sync_up FROM bureau WHERE id = 1"));
    TSync_Web window(*office.data);
    m_service->batches({});
    // The scheduled entry point refuses before any request is made.
    QVERIFY(!window.UpDownData());
    QVERIFY(!window.isRunning());
    // The prompter takes the message box the manual run would show, so the test can read its text.
    test::ScriptedPrompter prompter;
    window.checkUpData()->setChecked(true);
    window.startButton()->click();
    window.waitForRun();
    QCOMPARE(prompter.messages(),
             QStringList{QStringLiteral("لم يُضبط عنوان سرفر الويب ورمز الدخول بعد. أدخلهما في صفحة «سرفر الويب» من نافذة الإعدادات.")});
    // The expected list is empty, not {0}: not even the empty batch was posted.
    QVERIFY(m_service->batches("clients").isEmpty());
    QCOMPARE(office.value(QStringLiteral("SELECT last_sync_up FROM bureau WHERE id = 1")), stamped);
}

// A server that refuses every request: a run costs one request and moves no time.
void TstWebSync::failedRunCostsOneRequest()
{
    test::Office office;
    sql::exec(office.db, QStringLiteral("INSERT INTO client (Cl_Nom, Cl_Prenom) SELECT CONCAT('c', seq), '' FROM seq_1_to_250"));
    // Any non-empty token lets the run start. The refusing server never checks it.
    sql::exec(office.db, QStringLiteral("UPDATE bureau SET access_token = 'T' WHERE id = 1"));
    const QVariant up = office.value(QStringLiteral("SELECT last_sync_up FROM bureau WHERE id = 1"));
    const QVariant down = office.value(QStringLiteral("SELECT last_sync_down FROM bureau WHERE id = 1"));
    httplib::Server refusing;
    std::atomic<int> requests{0};
    // Both handlers count every request on any path and answer 500, so any request the run makes
    // is seen.
    refusing.Post(".*", [&](const httplib::Request &, httplib::Response &res) {
        ++requests;
        res.status = 500;
    });
    refusing.Get(".*", [&](const httplib::Request &, httplib::Response &res) {
        ++requests;
        res.status = 500;
    });
    const int port = refusing.bind_to_any_port("127.0.0.1");
    std::thread serving([&] { refusing.listen_after_bind(); });
    office.data->BaseURL = QStringLiteral("http://127.0.0.1:%1/api/win_v1").arg(port);
    {
        TSync_Web window(*office.data);
        QVERIFY(window.UpDownData());
        window.waitForRun();
    }
    refusing.stop();
    serving.join();
    // Only one request is made, even though 250 clients are waiting. The first 500 ends the run.
    QCOMPARE(requests.load(), 1);
    QCOMPARE(office.value(QStringLiteral("SELECT last_sync_up FROM bureau WHERE id = 1")), up);
    QCOMPARE(office.value(QStringLiteral("SELECT last_sync_down FROM bureau WHERE id = 1")), down);
}

void TstWebSync::calendarFeedIsPrivate()
{
    test::Office office;
    const QString token = m_service->newToken();
    const QDate tomorrow = QDate::currentDate().addDays(1);
    const qint64 court = office.court(QStringLiteral("مجلس قضاء البليدة"));
    office.pendingCase(office.client(QStringLiteral("ظاهر")), court, tomorrow);
    const qint64 secret = office.pendingCase(office.client(QStringLiteral("مكتوم")), court, tomorrow);
    // The second case belongs to user 2 and is marked secret, so user 1's feed must not show it.
    sql::exec(office.db, QStringLiteral("UPDATE affaire SET af_user = '2', af_secret = 1 WHERE af_Id = ?"), {secret});
    WebSyncClient client(m_service->baseUrl(), token);
    Run run;
    WebSync sync(office.db, client, run.report());
    // Every scheduled table is uploaded in full, so the service holds the cases, courts and
    // hearings the feed is built from.
    for (const QString &t : WebSync::scheduledUploads())
        QVERIFY(sync.Sync_table_up(t, WebSync::kZeroTime, WebSync::kDataBatch, WebSync::webTable(t)));

    httplib::Client http("127.0.0.1", m_service->port());
    http.set_read_timeout(120, 0);
    const httplib::Headers auth{{"Authorization", "Bearer " + token.toStdString()}};
    // feedFor posts the user number as a form field with the bearer token. It returns the url
    // field, or an empty string on any failure or any status other than 200.
    auto feedFor = [&](int user) {
        const auto r = http.Post("/api/win_v1/calendar_feed", auth, "user=" + std::to_string(user),
                                 "application/x-www-form-urlencoded");
        return r && r->status == 200 ? Json::parse(r->body).value("url", std::string()) : std::string();
    };
    const std::string first = feedFor(1);
    QVERIFY(first.size() > 64);
    // Only a digest is kept: asking again gives a new address and ends the old one.
    const std::string url = feedFor(1);
    QVERIFY(url.size() > 64 && url != first);
    // Asking again ended the first address, which now answers 404.
    QCOMPARE(http.Get(first.c_str())->status, 404);
    // Each user gets their own address.
    QVERIFY(feedFor(2) != url);
    // Without the Authorization header the request is refused with 401.
    QCOMPARE(http.Post("/api/win_v1/calendar_feed", "user=1", "application/x-www-form-urlencoded")->status, 401);

    const auto ics = http.Get(url.c_str());
    QVERIFY(ics);
    QCOMPARE(ics->status, 200);
    // Removing each CRLF followed by a space undoes the folding of long iCalendar lines. Arabic
    // text split across lines can then be searched whole.
    const QString text = QString::fromUtf8(ics->body).remove(QStringLiteral("\r\n "));
    // This finds the hearing of the visible case, the one that is not the secret case, whose id
    // should appear in the event UID.
    const QString reId = office.value(QStringLiteral("SELECT r.Re_id FROM retard r JOIN affaire a ON a.af_Num = r.Pe_afnum "
                                                     "AND a.af_Anne = r.Pe_afanne WHERE a.af_Id <> ?"),
                                      {secret}).toString();
    QVERIFY(text.contains(QStringLiteral("UID:hearing-%1@maktab").arg(reId)));
    QVERIFY(text.contains(QStringLiteral("ظاهر")));
    QVERIFY(text.contains(QStringLiteral("LOCATION:مجلس قضاء البليدة")));
    QVERIFY(!text.contains(QStringLiteral("مكتوم")));
    // User 2's own feed does include the secret case.
    QVERIFY(QString::fromUtf8(http.Get(feedFor(2).c_str())->body).remove(QStringLiteral("\r\n ")).contains(QStringLiteral("مكتوم")));
    QString guessed = QString::fromStdString(url);
    // Changing one character of the address (position 12) to another letter must not lead to any
    // feed.
    guessed[12] = guessed[12] == QLatin1Char('a') ? QLatin1Char('b') : QLatin1Char('a');
    QCOMPARE(http.Get(guessed.toStdString().c_str())->status, 404);
}

QTEST_MAIN(TstWebSync)
#include "tst_websync.moc"
