// Times the cloud synchronisation against the reference service on loopback:
// the first and a later push of 100,000 changed rows and their pull by
// another installation (BENCH_ROWS=N for another number), and the reconciliation of 200 MB of documents (uploaded
// by one installation, downloaded by another).
#include "core/Sql.h"
#include "support/SyncServiceProcess.h"
#include "support/TestDb.h"
#include "sync/TQoSyncClient.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <cstdio>
#include <memory>

using namespace maktab;

namespace {

std::unique_ptr<sync::TQoSyncClient> office(const QString &name, const QString &url, QSqlDatabase *db)
{
    *db = test::createOfficeDb(name);
    sql::exec(*db, QStringLiteral("UPDATE sync_config SET base_url = ? WHERE id = 1"), {url});
    auto client = std::make_unique<sync::TQoSyncClient>(*db);
    try {
        client->Register(QStringLiteral("bench"), QStringLiteral("0999"), QStringLiteral("bench"));
    } catch (const sync::SyncError &) {
    }
    if (!client->Login(QStringLiteral("0999"), QStringLiteral("bench")))
        qFatal("login refused");
    client->ActivateDevice(name, name);
    return client;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    test::SyncServiceProcess service;
    if (!service.start())
        qFatal("service: %s", qPrintable(service.error()));
    QSqlDatabase a, b;
    auto first = office(QStringLiteral("bench_a"), service.baseUrl(), &a);
    auto second = office(QStringLiteral("bench_b"), service.baseUrl(), &b);

    const int kRows = qEnvironmentVariableIsSet("BENCH_ROWS") ? qEnvironmentVariableIntValue("BENCH_ROWS") : 100000;
    sql::exec(a, QStringLiteral("INSERT INTO client (Cl_Nom, Cl_Prenom, Cl_tell, Cl_Email) "
                                "SELECT CONCAT('موكل ', seq), 'الاسم', '0550000000', 'x@example.com' FROM seq_1_to_%1").arg(kRows));
    QElapsedTimer t;
    t.start();
    first->PushAll();
    const double push = t.elapsed() / 1000.0;
    std::printf("push of %d rows: %.1f s, %.0f rows/s\n", kRows, push, kRows / push);
    // A later push compares every candidate with the version last sent.
    sql::exec(a, QStringLiteral("UPDATE client SET Cl_Prenom = 'اسم آخر'"));
    t.restart();
    first->PushAll();
    const double later = t.elapsed() / 1000.0;
    std::printf("later push of %d changed rows: %.1f s, %.0f rows/s\n", kRows, later, kRows / later);
    // The other installation's first pull brings them all, as a reinstalled computer's does.
    sql::exec(b, QStringLiteral("SET @disable_triggers = 1"));
    t.restart();
    second->PullAll();
    const double pull = t.elapsed() / 1000.0;
    std::printf("pull of %d rows: %.1f s, %.0f rows/s\n", kRows, pull, kRows / pull);

    constexpr int kDocuments = 50;
    constexpr int kSize = 4 * 1024 * 1024;
    QByteArray bytes(kSize, Qt::Uninitialized);
    for (int d = 0; d < kDocuments; ++d) {
        for (int i = 0; i < kSize; ++i)
            bytes[i] = char((i * 2654435761u + d * 40503u) >> 13);
        sql::exec(a, QStringLiteral("INSERT INTO report (an_aff, an_nom, an_bath, Bfile) VALUES (1, ?, 'b.docx', ?)"),
                  {QStringLiteral("doc%1").arg(d), bytes});
    }
    first->PushAll();
    const double mb = double(kDocuments) * kSize / 1e6;
    t.restart();
    first->SyncBlobs();
    const double up = t.elapsed() / 1000.0;
    std::printf("upload of %.0f MB: %.1f s, %.1f MB/s\n", mb, up, mb / up);
    second->PullAll();
    t.restart();
    second->SyncBlobs();
    const double down = t.elapsed() / 1000.0;
    std::printf("download of %.0f MB: %.1f s, %.1f MB/s\n", mb, down, mb / down);
    return 0;
}
