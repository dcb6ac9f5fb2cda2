// The reference synchronisation service: maktab-syncd --help
#include "Auth.h"
#include "Gate.h"
#include "ServiceDb.h"
#include "SyncServer.h"
#include "sync/Base64Text.h"

#include <QCoreApplication>
#include <QTextStream>
#include <cstdio>
#include <sodium.h>

namespace {

// Printed for --help, for an unknown option and for an option given without its value.
const char kUsage[] =
    "maktab-syncd [--listen ADDRESS] [--port N] [--cert FILE --key FILE]\n"
    "             [--db-host H[:P][,H2[:P2]...]] [--db-port P] [--db-user U] [--db-password-file F] [--db-name D]\n"
    "             [--max-per-address N] [--header-timeout S] [--token-days D]\n"
    "Serves the office synchronisation protocol; HTTPS when --cert and --key are given.\n"
    "A caller address holds at most N connections (32), sends a request's headers\n"
    "within S seconds (10), and a token lasts D days (90) after it was last used.\n"
    "--port 0 takes any free port. The database password may also come from\n"
    "MAKTAB_SYNCD_DB_PASSWORD. Several database nodes (a cluster): tried in turn, moved\n"
    "from when one is lost or not synced. Prints \"listening on PORT\" once ready.\n";

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    maktab::sync::b64::keepLargeBuffersInHeap();
    QTextStream err(stderr);
    // libsodium has to start before any later use of it; a negative result is a failure.
    if (sodium_init() < 0) {
        err << "libsodium failed to start\n";
        return 1;
    }
    QStringList args = QCoreApplication::arguments();
    args.removeFirst();
    syncd::DbSettings db;
    QString error;
    // Takes the database options out of args, so the loop below sees only the server's own
    // options; a bad one exits with 2.
    if (!syncd::takeDbOptions(args, db, &error)) {
        err << error << "\n" << kUsage;
        return 2;
    }
    syncd::ServerOptions options;
    syncd::GateLimits limits;
    for (int i = 0; i < args.size(); ++i) {
        const QString &a = args.at(i);
        // An option in last place has no value and falls to the usage text with exit 2.
        const bool hasValue = i + 1 < args.size();
        if (a == QLatin1String("--listen") && hasValue)
            options.host = args.at(++i).toStdString();
        else if (a == QLatin1String("--port") && hasValue)
            options.port = args.at(++i).toInt();
        else if (a == QLatin1String("--cert") && hasValue)
            options.certFile = args.at(++i).toStdString();
        else if (a == QLatin1String("--key") && hasValue)
            options.keyFile = args.at(++i).toStdString();
        else if (a == QLatin1String("--max-per-address") && hasValue)
            limits.perAddress = std::max(1, args.at(++i).toInt());
        else if (a == QLatin1String("--header-timeout") && hasValue)
            limits.headerSeconds = std::max(1, args.at(++i).toInt());
        else if (a == QLatin1String("--token-days") && hasValue)
            syncd::setTokenLifetimeDays(args.at(++i).toInt());
        else {
            err << kUsage;
            // Exit 0 only for --help; any other unknown argument exits with 2.
            return a == QLatin1String("--help") ? 0 : 2;
        }
    }
    // Must come before the first threadDb() below, which connects with these settings.
    syncd::configure(db);
    try {
        syncd::ensureSchema();
        // The body limits follow the database's own largest statement. A zero result or no row
        // keeps the 64 MiB default.
        QSqlQuery packet = syncd::run(syncd::threadDb(), QStringLiteral("SELECT @@max_allowed_packet"));
        if (packet.next() && packet.value(0).toULongLong() > 0)
            options.maxPacket = packet.value(0).toULongLong();
    } catch (const std::exception &e) {
        err << "cannot prepare the service database: " << e.what() << "\n";
        return 1;
    }
    auto server = syncd::makeServer(options);
    // makeServer gives null only when the certificate or key cannot be loaded.
    if (!server) {
        err << "cannot load the certificate or key\n";
        return 1;
    }
    int port = options.port;
    if (port == 0)
        port = server->bind_to_any_port(options.host);
    else if (!server->bind_to_port(options.host.c_str(), port))
        port = -1;
    // Covers both binding paths: a failed bind_to_port has set port to -1, and a failed
    // bind_to_any_port gives a value of 0 or below.
    if (port <= 0) {
        err << "cannot listen on " << QString::fromStdString(options.host) << "\n";
        return 1;
    }
    std::printf("listening on %d\n", port);
    // Flushed at once, so a process reading standard output sees the line as soon as the port is
    // bound.
    std::fflush(stdout);
    syncd::serveGated(*server, limits, syncd::releaseThreadDb);
    // serveGated returning means serving stopped, which is treated as a failure.
    return 1;
}
