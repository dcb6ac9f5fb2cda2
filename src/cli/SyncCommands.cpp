/*
 * Handles "maktabctl sync". `runSync` opens a dedicated named connection to the office database
 * and builds a `TQoSyncClient` on it. It then dispatches register, status or now. Register parses
 * its own options and reads the password, then sets the service URL and optionally creates an
 * account. It then logs in and activates this computer as a device. Status prints the client's
 * stored state, and now runs one synchronisation with progress lines. Any `SyncError` thrown by
 * the client becomes its message and status 1.
 */
#include "cli/SyncCommands.h"

#include "core/DbConnectOptions.h"
#include "sync/TQoSyncClient.h"

#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

namespace maktab::cli {

namespace {

const char *kSyncUsage =
    "usage: maktabctl sync register --url URL --phone PHONE --secret-file F [--new-account --name NAME]\n"
    "       maktabctl sync now\n"
    "       maktabctl sync status\n"
    "       (each with the connection options; --secret-file - reads the password from standard input)\n";

class Connection {
public:
    // The connection is added under a fixed name. "SET NAMES utf8mb4" is sent only once the
    // connection has opened.
    explicit Connection(const DbParams &p)
    {
        m_db = QSqlDatabase::addDatabase(QStringLiteral("QMYSQL"), m_name);
        setOfficeParams(m_db, p, 10);
        if (m_db.open())
            QSqlQuery(m_db).exec(QStringLiteral("SET NAMES utf8mb4"));
    }
    // The handle is closed and dropped before `removeDatabase`. Qt warns, and keeps the
    // connection, while a QSqlDatabase still refers to the name.
    ~Connection()
    {
        m_db.close();
        m_db = QSqlDatabase();
        QSqlDatabase::removeDatabase(m_name);
    }
    QSqlDatabase &db() { return m_db; }

private:
    const QString m_name = QStringLiteral("maktabctl-sync");
    QSqlDatabase m_db;
};

// "-" reads standard input. Only the first line is used, trimmed, so "pw\n" gives "pw". An
// unopenable source returns false.
bool readSecret(const QString &path, QString *secret)
{
    QFile f;
    if (path == QLatin1String("-") ? !f.open(stdin, QIODevice::ReadOnly) : (f.setFileName(path), !f.open(QIODevice::ReadOnly)))
        return false;
    *secret = QString::fromUtf8(f.readLine()).trimmed();
    return true;
}

int registerDevice(sync::TQoSyncClient &client, const QStringList &args, QTextStream &out, QTextStream &err)
{
    QString url, phone, secretFile, name;
    bool newAccount = false;
    for (int i = 0; i < args.size(); ++i) {
        const QString &a = args.at(i);
        // `into` points at the field of a value option. --new-account is a flag. Anything else, or
        // a value option given last, prints the usage.
        QString *into = a == QLatin1String("--url") ? &url : a == QLatin1String("--phone") ? &phone
                       : a == QLatin1String("--secret-file") ? &secretFile : a == QLatin1String("--name") ? &name : nullptr;
        if (a == QLatin1String("--new-account"))
            newAccount = true;
        else if (into && i + 1 < args.size())
            *into = args.at(++i);
        else {
            err << kSyncUsage;
            return 2;
        }
    }
    QString secret;
    // URL, phone and secret file are always required; the name is required only with
    // --new-account.
    if (url.isEmpty() || phone.isEmpty() || secretFile.isEmpty() || (newAccount && name.isEmpty())) {
        err << kSyncUsage;
        return 2;
    }
    if (!readSecret(secretFile, &secret) || secret.isEmpty()) {
        err << "cannot read the password from " << secretFile << '\n';
        return 2;
    }
    client.FBaseURL = url;
    // The result of `Register` is not checked; success is decided by the `Login` that follows.
    if (newAccount)
        client.Register(name, phone, secret);
    if (!client.Login(phone, secret)) {
        err << "the service refused the phone or password\n";
        return 1;
    }
    // Activates this computer under its identifier and name, then prints its device index and the
    // device limit.
    client.ActivateDevice(client.computerIdentifier(), sync::TQoSyncClient::computerName());
    out << "registered as device " << client.FDeviceIndex << " of " << client.FMaxDevices << '\n';
    return 0;
}

} // namespace

int runSync(const QStringList &args, const DbParams &params, QTextStream &out, QTextStream &err)
{
    if (args.isEmpty()) {
        err << kSyncUsage;
        return 2;
    }
    Connection connection(params);
    // The reason comes from the driver's last error.
    if (!connection.db().isOpen()) {
        err << "cannot open the office database: " << connection.db().lastError().text() << '\n';
        return 1;
    }
    try {
        sync::TQoSyncClient client(connection.db());
        const QString command = args.first();
        if (command == QLatin1String("register"))
            return registerDevice(client, args.mid(1), out, err);
        // "status" and "now" take no further arguments; "now x", like any unknown subcommand,
        // prints the usage with status 2.
        if (command == QLatin1String("status") && args.size() == 1) {
            out << "service: " << (client.FBaseURL.isEmpty() ? QStringLiteral("(none)") : client.FBaseURL) << '\n'
                << "account phone: " << client.FOwnerPhone << '\n'
                << "token: " << (client.FToken.isEmpty() ? "none" : "stored") << '\n'
                << "device: " << client.FDeviceIndex << " of " << client.FMaxDevices << " (id " << client.FDeviceId << ")\n"
                << "last synchronisation: " << (client.FLastSyncAt.isEmpty() ? QStringLiteral("never") : client.FLastSyncAt)
                << ' ' << client.FLastSyncStatus << '\n';
            if (client.FLastSyncStatus == QLatin1String("error"))
                out << "last error: " << client.FLastError << '\n';
            out << "push cursor: " << client.FLastPushCursor << "\npull cursor: " << client.FLastPullCursor << '\n';
            for (const QString &notice : client.notices())
                out << notice << '\n';
            // Status 3 tells a script that the office is not registered yet, even though the
            // status was printed.
            return client.isRegistered() ? 0 : 3;
        }
        if (command == QLatin1String("now") && args.size() == 1) {
            client.ApplyAutoIncrement();
            // Only stages with a known total are printed. Each line is flushed so progress shows
            // while the sync runs. The lambda keeps a reference to `out`, which outlives `client`.
            client.FOnProgress = [&out](const QString &stage, int position, int max) {
                if (max > 0) {
                    out << stage << ' ' << position << '/' << max << '\n';
                    out.flush();
                }
            };
            if (client.TrySync()) {
                out << "synchronised at " << client.FLastSyncAt << '\n';
                for (const QString &notice : client.notices())
                    out << notice << '\n';
                return 0;
            }
            // On failure the detail, when present, follows the error in brackets.
            err << "synchronisation failed: " << client.FLastError;
            if (!client.FLastDetail.isEmpty())
                err << " (" << client.FLastDetail << ')';
            err << '\n';
            return 1;
        }
    } catch (const sync::SyncError &e) {
        err << e.message();
        if (!e.detail().isEmpty())
            err << " (" << e.detail() << ')';
        err << '\n';
        return 1;
    }
    err << kSyncUsage;
    return 2;
}

} // namespace maktab::cli
