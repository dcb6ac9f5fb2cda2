// Load test of the office network: one main workstation's own server serving
// the network, client workstations as separate processes, each connecting from
// its own loopback address through the application's connection code (TLS,
// recorded certificate), doing a lawyer's day; then the office's invariants.
//   officeload serve BASE            set up and start the main workstation's server
//   officeload restart BASE | stop BASE
//   officeload trust BASE HOST       record the main server's certificate for HOST
//   officeload client BASE HOST SECONDS LOG [--stall]
//   officeload check BASE LOG...     invariants and the latency table
#include "agenda/AlertStore.h"
#include "cases/CaseStore.h"
#include "cases/HearingStore.h"
#include "clients/ClientStore.h"
#include "clients/PaymentStore.h"
#include "core/Config.h"
#include "core/DbConnectOptions.h"
#include "core/DbError.h"
#include "core/Sql.h"
#include "db/SchemaRunner.h"
#include "documents/DocumentStore.h"
#include "provisioning/ServerCertificate.h"
#include "provisioning/TMySQLServiceManager.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QFile>
#include <QMap>
#include <QRandomGenerator>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTextStream>
#include <QThread>
#include <algorithm>
#include <cstdio>

using namespace maktab;

namespace {

// These streams are shared by every command, and main flushes both before returning.
QTextStream out(stdout);
QTextStream err(stderr);

// Reads the connection settings from BASE/settings and replaces only the host with the given one.
DbParams paramsFor(const QString &base, const QString &host)
{
    Config c(base + QStringLiteral("/settings"));
    DbParams p = c.dbParams();
    p.host = host;
    return p;
}

// A scoped first manager turns on office-network serving and stops the server. A second manager
// then initializes again, and its server must be running. The office database is then created,
// with failure only on CreateOutcome::Failed, and the port is printed for the calling script.
int serve(const QString &base)
{
    Config config(base + QStringLiteral("/settings"));
    // The database name is set before either manager reads the configuration.
    config.setDatabaseName(QStringLiteral("office_load"));
    {
        TMySQLServiceManager m(config, base);
        m.Initialize();
        m.setServesOfficeNetwork(true);
        m.stopServer();
    }
    TMySQLServiceManager m(config, base);
    m.Initialize();
    if (!m.isRunning()) {
        err << m.GetLogs().join(QLatin1Char('\n')) << '\n';
        return 1;
    }
    QString message;
    if (db::createOfficeDatabase(config.dbParams(), &message) == db::CreateOutcome::Failed) {
        err << "cannot create the office: " << message << '\n';
        return 1;
    }
    out << "port " << m.port() << '\n';
    return 0;
}

// The server is always stopped first; restart then starts it again. A failed stop skips the start,
// and `why` carries the reason to stderr.
int restartOrStop(const QString &base, bool restart)
{
    Config config(base + QStringLiteral("/settings"));
    TMySQLServiceManager m(config, base);
    QString why;
    if (!m.stopServer(&why) || (restart && !m.startServer(&why))) {
        err << why << '\n';
        return 1;
    }
    return 0;
}

// Reads the main server's certificate from its TLS folder and records it for HOST and the
// configured port; status 1 if the file cannot be read or recording fails.
int trust(const QString &base, const QString &host)
{
    Config config(base + QStringLiteral("/settings"));
    TMySQLServiceManager m(config, base);
    QFile f(ServerCertificate(m.tlsFolder()).certificateFile());
    if (!f.open(QIODevice::ReadOnly) || !recordCertificate(host, config.port(), f.readAll()))
        return 1;
    return 0;
}

// One workstation's database connection and its log; connect() replaces the named connection
// "load" each time it is called.
class Client {
public:
    Client(const DbParams &p, QFile &log) : m_params(p), m_log(log) {}

    bool connect()
    {
        // The previous connection under the same name is removed before a new one is added, which
        // is how a reconnect after a failure starts clean.
        if (QSqlDatabase::contains(kName))
            QSqlDatabase::removeDatabase(kName);
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QMYSQL"), kName);
        setOfficeParams(db, m_params, 10);
        if (!db.open()) {
            err << "connect: " << db.lastError().text() << '\n';
            return false;
        }
        QSqlQuery q(db);
        q.exec(QStringLiteral("SET NAMES utf8mb4"));
        // An empty Ssl_cipher means the session is not encrypted, and the connection is refused.
        q.exec(QStringLiteral("SHOW SESSION STATUS LIKE 'Ssl_cipher'"));
        if (!q.next() || q.value(1).toString().isEmpty()) {
            err << "not encrypted\n";
            return false;
        }
        return true;
    }
    // Passing false returns the existing connection without opening it.
    QSqlDatabase db() const { return QSqlDatabase::database(kName, false); }

    // Each line is flushed at once, so the log is complete up to the moment the process is killed.
    void note(const QByteArray &line)
    {
        m_log.write(line + '\n');
        m_log.flush();
    }

    // One operation, timed; a failure reconnects and is counted, never logged as done.
    template <typename F> void timed(const char *op, F &&f)
    {
        QElapsedTimer t;
        t.start();
        // The "op" line is written only after f returns. A throw writes a "fail" line instead,
        // with the message cut to 200 bytes and newlines replaced so each record stays on one
        // line. The loop then retries connect every 500 ms until it succeeds.
        try {
            f();
            note(QByteArray("op ") + op + ' ' + QByteArray::number(t.nsecsElapsed() / 1e6, 'f', 3));
        } catch (const std::exception &e) {
            note(QByteArray("fail ") + op + ' ' + QByteArray(e.what()).left(200).replace('\n', ' '));
            while (!connect())
                QThread::msleep(500);
        }
    }

    DbParams m_params;
    // A reference: the QFile is owned by client(), which outlives this object.
    QFile &m_log;
    static inline const QString kName = QStringLiteral("load");
};

// Stands in for DbError's text where the store throws it.
struct Failed : std::exception {
    // The text is owned here, so the pointer from what() stays valid as long as the exception
    // does.
    QByteArray text;
    explicit Failed(const QString &t) : text(t.toUtf8()) {}
    const char *what() const noexcept override { return text.constData(); }
};

// Rethrows DbError as Failed so timed() catches it as std::exception and logs it; other exceptions
// pass through unchanged.
template <typename F> void guarded(F &&f)
{
    try {
        f();
    } catch (const DbError &e) {
        throw Failed(e.message());
    }
}

// Returns 2 when the log cannot be opened for appending and 1 when the first connection fails.
int client(const QString &base, const QString &host, int seconds, const QString &logPath, bool stall)
{
    QFile log(logPath);
    if (!log.open(QIODevice::Append))
        return 2;
    Client c(paramsFor(base, host), log);
    if (!c.connect())
        return 1;
    auto *rng = QRandomGenerator::global();
    qint64 clientId = -1;
    QList<qint64> cases;
    // Both setup steps are logged as "client", which check() leaves out of the table and the
    // total.
    c.timed("client", [&] {
        guarded([&] {
            ClientRecord r;
            r.nom = QStringLiteral("موكل ") + host;
            clientId = ClientStore(c.db()).insert(r);
        });
    });
    QVariant natureId;
    c.timed("client", [&] {
        guarded([&] {
            // The lowest nature id is used for every new case; it is NULL when the table is empty.
            natureId = sql::scalar(c.db(), QStringLiteral("SELECT MIN(Na_id) FROM nature"));
        });
    });
    QElapsedTimer clock;
    clock.start();
    const QDate today = QDate::currentDate();
    int round = 0;
    // 1000LL keeps seconds * 1000 in 64 bits for long runs.
    while (clock.elapsed() < seconds * 1000LL) {
        ++round;
        if (stall && round == 20) {
            // Killed here by the script: a transaction and the case-number lock held.
            QSqlDatabase db = c.db();
            // The transaction is never committed and the lock never released. The 600-second sleep
            // lasts until the process is killed, and check() then requires that the payment with
            // Pai_Affaire -7 is gone and the lock is free.
            db.transaction();
            CaseNumberLock lock(db);
            sql::exec(db, QStringLiteral("INSERT INTO paiement (Pai_Client, Pai_Date, Pai_Prix, Pai_Affaire) VALUES (?, CURDATE(), 1, -7)"),
                      {clientId});
            c.note("stalled");
            QThread::sleep(600);
        }
        // Until a case exists pick is 0, so the first operation always opens a case and the later
        // branches can index cases. After that the mix is 15% open, 25% postpone, 10% verdict, 20%
        // payment, 10% appointment, 5% pleading and 15% search.
        const int pick = cases.isEmpty() ? 0 : rng->bounded(100);
        if (pick < 15) {
            c.timed("open_case", [&] {
                guarded([&] {
                    CaseStore store(c.db());
                    CaseRecord rec;
                    rec.afClass = 0;
                    rec.natureId = natureId;
                    rec.clientId = clientId;
                    rec.objectif = QStringLiteral("مطالبة");
                    rec.contre = QStringLiteral("الخصم");
                    rec.dateDossier = today;
                    // The proposed number feeds insertCase, and the first hearing falls a week
                    // ahead; the new id joins this workstation's own cases.
                    const NewCaseResult r = store.insertCase(rec, store.proposeNumber(),
                                                             FirstHearing{today.addDays(7), QStringLiteral("أول جلسة")});
                    cases << r.afId;
                    c.note("case " + QByteArray::number(r.afId));
                });
            });
        } else if (pick < 40) {
            // The case is chosen before timing starts, so the timing covers only the store call.
            const qint64 af = cases.at(rng->bounded(int(cases.size())));
            c.timed("postpone", [&] {
                guarded([&] {
                    HearingStore(c.db()).postpone(af, Postponement{today.addDays(1 + rng->bounded(90)), QStringLiteral("تأجيل"), false});
                });
            });
        } else if (pick < 50) {
            const qint64 af = cases.at(rng->bounded(int(cases.size())));
            c.timed("verdict", [&] { guarded([&] { HearingStore(c.db()).setVerdict(af, QStringLiteral("حكم ابتدائي"), today); }); });
        } else if (pick < 70) {
            const qint64 af = cases.at(rng->bounded(int(cases.size())));
            // Amounts run from 100 to 5099, and each amount is logged with its payment id for
            // check().
            const int amount = 100 + rng->bounded(5000);
            c.timed("payment", [&] {
                guarded([&] {
                    const qint64 id = PaymentStore(c.db()).addPayment(clientId, af, amount);
                    c.note("pay " + QByteArray::number(id) + ' ' + QByteArray::number(amount));
                });
            });
        } else if (pick < 80) {
            c.timed("appointment", [&] {
                guarded([&] {
                    AlertRecord a;
                    a.topic = QStringLiteral("موعد");
                    a.date = today.addDays(rng->bounded(30));
                    // Appointments fall at a full hour from 9 to 16.
                    a.time = QTime(9 + rng->bounded(8), 0);
                    a.client = QStringLiteral("موكل");
                    a.subject = QStringLiteral("استشارة");
                    AlertStore(c.db()).save(a);
                });
            });
        } else if (pick < 85) {
            const qint64 af = cases.at(rng->bounded(int(cases.size())));
            // Size is 1 to 5 MiB less 0 to 999 bytes; for example, 3 gives 3,145,728 bytes less up
            // to 999. The random fill happens before timing starts.
            QByteArray bytes((1 + rng->bounded(5)) * 1024 * 1024 - rng->bounded(1000), Qt::Uninitialized);
            rng->fillRange(reinterpret_cast<quint32 *>(bytes.data()), bytes.size() / 4);
            c.timed("pleading", [&] {
                guarded([&] {
                    const qint64 id = DocumentStore(c.db()).addPleading(af, QStringLiteral("مذكرة"), bytes);
                    // The SHA-256 hex is logged so check() can compare it with SHA2(Bfile, 256),
                    // which is also lowercase hex.
                    c.note("doc " + QByteArray::number(id) + ' '
                           + QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
                });
            });
        } else {
            c.timed("search", [&] {
                guarded([&] {
                    QSqlQuery q = CaseStore::quickSearchQuery(c.db(), QStringLiteral("موكل"), 1).run(c.db());
                    // Every row is fetched, so the time includes the transfer of the results.
                    while (q.next()) {
                    }
                });
            });
        }
    }
    return 0;
}

// Nearest rank on a sorted copy: index round(p × (n − 1)), capped at n − 1. With 20 values and p =
// 0.95, 0.95 × 19 + 0.5 = 18.55, which gives index 18. An empty list gives 0.
double percentile(QList<double> v, double p)
{
    if (v.isEmpty())
        return 0;
    std::sort(v.begin(), v.end());
    return v.at(std::min<qsizetype>(v.size() - 1, qsizetype(p * (v.size() - 1) + 0.5)));
}

int check(const QString &base, const QStringList &logs, double seconds)
{
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QMYSQL"), QStringLiteral("check"));
    setOfficeParams(db, paramsFor(base, QStringLiteral("127.0.0.1")), 10);
    if (!db.open()) {
        err << "check: " << db.lastError().text() << '\n';
        return 1;
    }
    QMap<QString, QList<double>> lat;
    QMap<QString, int> failures;
    QMap<qint64, int> payments;
    QMap<qint64, QByteArray> docs;
    for (const QString &path : logs) {
        QFile f(path);
        f.open(QIODevice::ReadOnly);
        for (const QByteArray &line : f.readAll().split('\n')) {
            const QList<QByteArray> w = line.split(' ');
            // Lines that do not match one of the four forms, such as "case" and "stalled", are
            // ignored.
            if (w.size() >= 3 && w[0] == "op")
                lat[QString::fromLatin1(w[1])] << w[2].toDouble();
            else if (w.size() >= 2 && w[0] == "fail")
                ++failures[QString::fromLatin1(w[1])];
            else if (w.size() == 3 && w[0] == "pay")
                payments[w[1].toLongLong()] = w[2].toInt();
            else if (w.size() == 3 && w[0] == "doc")
                docs[w[1].toLongLong()] = w[2];
        }
    }
    int bad = 0;
    auto fail = [&](const QString &what) {
        ++bad;
        out << "INVARIANT BROKEN: " << what << '\n';
    };
    QSqlQuery q(db);
    // Any year and number pair held by more than one case means two workstations obtained the same
    // case number.
    q.exec(QStringLiteral("SELECT af_Anne, af_Num, COUNT(*) FROM affaire GROUP BY af_Anne, af_Num HAVING COUNT(*) > 1"));
    while (q.next())
        fail(QStringLiteral("office number %1/%2 used %3 times").arg(q.value(1).toString(), q.value(0).toString(), q.value(2).toString()));
    for (auto it = payments.cbegin(); it != payments.cend(); ++it) {
        // Each logged payment must exist exactly once, not deleted, with the logged amount; the
        // stored price is truncated to int before the comparison.
        QSqlQuery p = sql::exec(db, QStringLiteral("SELECT COUNT(*), MIN(Pai_Prix) FROM paiement WHERE Pai_id = ? AND deleted = 0"), {it.key()});
        p.next();
        if (p.value(0).toInt() != 1 || int(p.value(1).toDouble()) != it.value())
            fail(QStringLiteral("payment %1 present %2 times").arg(it.key()).arg(p.value(0).toInt()));
    }
    // Each case's retard2 row must agree with its non-deleted retard rows on the latest date and
    // the count. <=> treats two NULLs as equal, and IFNULL makes a missing count equal to 0.
    q.exec(QStringLiteral(
        "SELECT a.af_Id, r2.ReDate, r2.nbr_retard, h.latest, h.n FROM affaire a "
        "LEFT JOIN retard2 r2 ON r2.Re_affaire = a.af_Id "
        "LEFT JOIN (SELECT Pe_afnum, Pe_afanne, MAX(ReDate) AS latest, COUNT(*) AS n FROM retard WHERE deleted = 0 "
        "           GROUP BY Pe_afnum, Pe_afanne) h ON h.Pe_afnum = a.af_Num AND h.Pe_afanne = a.af_Anne "
        "WHERE NOT (r2.ReDate <=> h.latest) OR NOT (IFNULL(r2.nbr_retard, 0) <=> IFNULL(h.n, 0))"));
    while (q.next())
        fail(QStringLiteral("retard2 of case %1 says %2 (%3), hearings say %4 (%5)")
                 .arg(q.value(0).toString(), q.value(1).toString(), q.value(2).toString(), q.value(3).toString(),
                      q.value(4).toString()));
    for (auto it = docs.cbegin(); it != docs.cend(); ++it) {
        QSqlQuery d = sql::exec(db, QStringLiteral("SELECT SHA2(Bfile, 256) FROM report WHERE an_id = ?"), {it.key()});
        if (!d.next() || d.value(0).toByteArray() != it.value())
            fail(QStringLiteral("document %1 differs").arg(it.key()));
    }
    // IS_FREE_LOCK returns 1 only when no session holds the named lock built from the database
    // name.
    q.exec(QStringLiteral("SELECT IS_FREE_LOCK(CONCAT('maktab.', DATABASE(), '.case_number'))"));
    if (!q.next() || q.value(0).toInt() != 1)
        fail(QStringLiteral("the case-number lock is still held"));
    // Any InnoDB transaction still open on the server counts as broken, whichever session holds
    // it.
    q.exec(QStringLiteral("SELECT COUNT(*) FROM information_schema.INNODB_TRX"));
    if (q.next() && q.value(0).toInt() > 0)
        fail(QStringLiteral("%1 transactions still open").arg(q.value(0).toInt()));
    // Only the stalled client writes Pai_Affaire -7, inside a transaction it never commits.
    q.exec(QStringLiteral("SELECT COUNT(*) FROM paiement WHERE Pai_Affaire = -7"));
    if (q.next() && q.value(0).toInt() > 0)
        fail(QStringLiteral("the killed workstation's uncommitted payment was kept"));

    // A negative field width left-aligns the operation name; the other columns are right-aligned.
    out << QStringLiteral("%1 | %2 | %3 | %4 | %5 | %6\n").arg(QStringLiteral("operation"), -12).arg(QStringLiteral("count"), 6)
               .arg(QStringLiteral("ops/s"), 7).arg(QStringLiteral("p50 ms"), 8).arg(QStringLiteral("p95 ms"), 8).arg(QStringLiteral("p99 ms"), 8);
    int total = 0;
    for (auto it = lat.cbegin(); it != lat.cend(); ++it) {
        // Setup operations are left out of both the table and the total.
        if (it.key() == QLatin1String("client"))
            continue;
        total += int(it.value().size());
        // ops/s divides the count by the SECONDS given on the command line, not by the times found
        // in the logs.
        out << QStringLiteral("%1 | %2 | %3 | %4 | %5 | %6\n")
                   .arg(it.key(), -12)
                   .arg(it.value().size(), 6)
                   .arg(it.value().size() / seconds, 7, 'f', 1)
                   .arg(percentile(it.value(), 0.50), 8, 'f', 1)
                   .arg(percentile(it.value(), 0.95), 8, 'f', 1)
                   .arg(percentile(it.value(), 0.99), 8, 'f', 1);
    }
    out << QStringLiteral("all          | %1 | %2\n").arg(total, 6).arg(total / seconds, 7, 'f', 1);
    for (auto it = failures.cbegin(); it != failures.cend(); ++it)
        out << "failed " << it.key() << ": " << it.value() << '\n';
    out << "payments checked: " << payments.size() << ", documents checked: " << docs.size() << '\n';
    out << (bad ? "INVARIANTS BROKEN\n" : "invariants hold\n");
    // Only broken invariants set status 1; failed operations are printed but do not change the
    // status.
    return bad ? 1 : 0;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // The check command takes BASE, SECONDS and then the log paths, so its logs start at a.mid(3).
    // Any unrecognised command line leaves status 2.
    const QStringList a = app.arguments().mid(1);
    int status = 2;
    if (a.size() == 2 && a[0] == QLatin1String("serve"))
        status = serve(a[1]);
    else if (a.size() == 2 && (a[0] == QLatin1String("restart") || a[0] == QLatin1String("stop")))
        status = restartOrStop(a[1], a[0] == QLatin1String("restart"));
    else if (a.size() == 3 && a[0] == QLatin1String("trust"))
        status = trust(a[1], a[2]);
    else if (a.size() >= 5 && a[0] == QLatin1String("client"))
        status = client(a[1], a[2], a[3].toInt(), a[4], a.contains(QStringLiteral("--stall")));
    else if (a.size() >= 4 && a[0] == QLatin1String("check"))
        status = check(a[1], a.mid(3), a[2].toDouble());
    else
        err << "usage: officeload serve|restart|stop BASE | trust BASE HOST | client BASE HOST SECONDS LOG [--stall]"
               " | check BASE SECONDS LOG...\n";
    out.flush();
    err.flush();
    return status;
}
