// Accounts, log-in and device slots.
#include "Auth.h"
#include "Reply.h"
#include "ServiceDb.h"
#include "SyncServer.h"

#include <QSqlError>
#include <sodium.h>

namespace syncd {

namespace {

QString hashPassword(const std::string &plain)
{
    char out[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str(out, plain.data(), plain.size(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                          crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0)
        throw std::runtime_error("out of memory while hashing");
    return QString::fromLatin1(out);
}

bool passwordMatches(const QString &stored, const std::string &plain)
{
    const QByteArray s = stored.toLatin1();
    return crypto_pwhash_str_verify(s.constData(), plain.data(), plain.size()) == 0;
}

void registerAccount(const httplib::Request &request, httplib::Response &response)
{
    const auto body = bodyObject(request, response);
    if (!body)
        return;
    const std::string phone = memberText(*body, "phone");
    const std::string password = memberText(*body, "password");
    if (phone.empty() || password.empty() || phone.size() > 40) {
        replyError(response, 400, "phone and password are required");
        return;
    }
    QSqlDatabase db = threadDb();
    QSqlQuery q(db);
    q.prepare(QStringLiteral("INSERT INTO accounts (name, phone, password_hash) VALUES (?, ?, ?)"));
    q.addBindValue(QString::fromStdString(memberText(*body, "name")).left(200));
    q.addBindValue(QString::fromStdString(phone));
    q.addBindValue(hashPassword(password));
    // A phone that has an account already gets the same answer: nobody learns
    // from here who has one (logging in tells the owner whether it worked).
    if (!q.exec() && q.lastError().nativeErrorCode() != QLatin1String("1062"))
        throw DbError(q.lastError().text().toStdString(), q.lastError().nativeErrorCode());
    replyJson(response, Json{{"status", "ok"}});
}

void login(const httplib::Request &request, httplib::Response &response)
{
    const auto body = bodyObject(request, response);
    if (!body)
        return;
    QSqlDatabase db = threadDb();
    QSqlQuery q = run(db, QStringLiteral("SELECT id, password_hash FROM accounts WHERE phone = ?"),
                      {QString::fromStdString(memberText(*body, "phone"))});
    // An unknown phone costs the same hashing as a wrong password, so the time
    // of the answer does not tell them apart.
    static const QString unknown = hashPassword("no account has this password");
    const bool known = q.next();
    const bool matches = passwordMatches(known ? q.value(1).toString() : unknown, memberText(*body, "password"));
    if (!known || !matches) {
        replyError(response, 401, "wrong phone or password");
        return;
    }
    replyJson(response, Json{{"token", issueToken(db, q.value(0).toLongLong()).toStdString()}});
}

// Ends the token that asks, or with {"everywhere": true} every token of the account.
void logout(const httplib::Request &request, httplib::Response &response)
{
    const Json body = parseBounded(request.body);
    const auto everywhere = body.is_object() ? body.find("everywhere") : body.end();
    revokeToken(request, body.is_object() && everywhere != body.end() && *everywhere == true);
    replyJson(response, Json{{"status", "ok"}});
}

// The same computer always gets the same device and slot back; a new one
// takes the lowest free slot.
void activateDevice(const httplib::Request &request, httplib::Response &response, qint64 account)
{
    const auto body = bodyObject(request, response);
    if (!body)
        return;
    const QString serial = QString::fromStdString(memberText(*body, "mac_serial"));
    const QString name = QString::fromStdString(memberText(*body, "name")).left(255);
    if (serial.isEmpty() || serial.size() > 255) {
        replyError(response, 400, "mac_serial is required");
        return;
    }
    QSqlDatabase db = threadDb();
    const int maxDevices = [&] {
        QSqlQuery q = run(db, QStringLiteral("SELECT max_devices FROM accounts WHERE id = ?"), {account});
        return q.next() ? q.value(0).toInt() : 50;
    }();
    for (int attempt = 0; attempt < 5; ++attempt) {
        QSqlQuery known = run(db, QStringLiteral("SELECT id, device_index FROM devices WHERE account_id = ? AND mac_serial = ?"),
                              {account, serial});
        if (known.next()) {
            if (!name.isEmpty())
                run(db, QStringLiteral("UPDATE devices SET name = ? WHERE id = ?"), {name, known.value(0)});
            // A token of the device's own, so the service knows which device sends documents.
            const qint64 device = known.value(0).toLongLong();
            replyJson(response, Json{{"device_id", device},
                                     {"device_index", known.value(1).toInt()},
                                     {"max_devices", maxDevices},
                                     {"token", issueToken(db, account, device).toStdString()}});
            return;
        }
        QSqlQuery used = run(db, QStringLiteral("SELECT device_index FROM devices WHERE account_id = ? ORDER BY device_index"),
                             {account});
        int slot = 1;
        while (used.next() && used.value(0).toInt() == slot)
            ++slot;
        if (slot > maxDevices) {
            replyError(response, 409, "every device slot of this account is taken");
            return;
        }
        QSqlQuery insert(db);
        insert.prepare(QStringLiteral("INSERT INTO devices (account_id, mac_serial, name, device_index) VALUES (?, ?, ?, ?)"));
        insert.addBindValue(account);
        insert.addBindValue(serial);
        insert.addBindValue(name);
        insert.addBindValue(slot);
        if (insert.exec())
            continue; // read it back through the lookup above
        if (insert.lastError().nativeErrorCode() != QLatin1String("1062"))
            throw DbError(insert.lastError().text().toStdString(), insert.lastError().nativeErrorCode());
        // Another activation took the slot or the serial at the same moment: look again.
    }
    replyError(response, 503, "device activation is busy, try again");
}

} // namespace

void registerAccountRoutes(httplib::Server &server)
{
    server.Post("/api/register", registerAccount);
    server.Post("/api/login", login);
    server.Post("/api/logout", [](const httplib::Request &request, httplib::Response &response) {
        withAccount(request, response, [&](qint64) { logout(request, response); });
    });
    server.Post("/api/device/activate", [](const httplib::Request &request, httplib::Response &response) {
        withAccount(request, response, [&](qint64 account) { activateDevice(request, response, account); });
    });
}

} // namespace syncd
