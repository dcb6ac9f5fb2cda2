/*
 * Serves per-lawyer iCalendar feeds built from the office rows stored in websync_rows. createFeed
 * mints a random secret and stores only its digest, bound to the account, the lawyer's user id and
 * the digest of the bearer token that asked. serveFeed finds the key by the secret's digest and
 * answers only while that token is unexpired, so an expired or revoked token also ends its
 * addresses. feed reads cases, clients and courts, then turns hearings, appointments and deadlines
 * from one year back into events sorted by date and time.
 */
#include "CalendarRoutes.h"

#include "Reply.h"
#include "ServiceDb.h"
#include "calendar/ICalendar.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QHash>
#include <QRandomGenerator>

namespace syncd {

namespace {

using Rows = QHash<QString, Json>;

QString text(const Json &row, const char *name) { return QString::fromStdString(memberText(row, name)).trimmed(); }

// Only the first ten characters are read, so a date with a time after it still parses; anything
// else gives a null date.
QDate date(const Json &row, const char *name) { return QDate::fromString(text(row, name).left(10), Qt::ISODate); }

QDateTime modified(const Json &row)
{
    // Any other layout gives an invalid time stamp.
    return QDateTime::fromString(text(row, "updated_at"), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

// Only the exact text "1" marks a row deleted.
bool deleted(const Json &row) { return text(row, "deleted") == QLatin1String("1"); }

// The rows of one web table the office sent, by their key.
Rows rowsOf(const QSqlDatabase &db, qint64 account, const QString &table)
{
    Rows out;
    QSqlQuery q = run(db, QStringLiteral("SELECT row_key, row_json FROM websync_rows WHERE account_id = ? AND table_name = ?"),
                      {account, table});
    while (q.next()) {
        Json row = parseBounded(q.value(1).toString().toStdString());
        // Rows whose stored JSON is not an object are dropped.
        if (row.is_object())
            out.insert(q.value(0).toString(), std::move(row));
    }
    return out;
}

QByteArray feed(qint64 account, qint64 user, const QDate &since)
{
    QSqlDatabase db = threadDb();
    const Rows cases = rowsOf(db, account, QStringLiteral("affaires"));
    const Rows clients = rowsOf(db, account, QStringLiteral("clients"));
    const Rows courts = rowsOf(db, account, QStringLiteral("courts"));
    // A secret case only for its owner, as in the office.
    auto visible = [user](const Json &c) {
        const qint64 owner = text(c, "af_user").toLongLong();
        // A case needs a positive owner to show at all; a case not marked secret shows to every
        // lawyer of the account, and a secret one only to its owner.
        return !deleted(c) && owner > 0 && (owner == user || text(c, "af_secret") != QLatin1String("1"));
    };
    // Hearings name their case by year and number, so live cases are indexed as "year/number"; of
    // two live cases with one number, only one is kept, depending on hash order. The pointers stay
    // valid because cases is not changed while feed runs.
    QHash<QString, const Json *> byNumber;
    for (const Json &c : cases)
        if (!deleted(c))
            byNumber.insert(text(c, "af_Anne") + QLatin1Char('/') + text(c, "af_Num"), &c);
    auto clientOf = [&clients](const Json &c) {
        const auto it = clients.find(text(c, "af_Client"));
        return it == clients.end() ? QString() : (text(*it, "Cl_Nom") + QLatin1Char(' ') + text(*it, "Cl_Prenom")).trimmed();
    };
    auto courtOf = [&courts](const Json &c) {
        const auto it = courts.find(text(c, "Af_Lieu"));
        return it == courts.end() ? QString() : text(*it, "Co_Nom");
    };

    QList<maktab::ical::Event> events;
    for (const Json &r : rowsOf(db, account, QStringLiteral("retards"))) {
        const QString number = text(r, "Pe_afanne") + QLatin1Char('/') + text(r, "Pe_afnum");
        const Json *c = byNumber.value(number);
        // A hearing is left out when it or its case is deleted, when its case is hidden from this
        // lawyer, or when it lies before since.
        if (deleted(r) || !c || !visible(*c) || date(r, "ReDate") < since)
            continue;
        events << maktab::ical::hearingEvent({text(r, "Re_id"), date(r, "ReDate"), text(r, "Re_Cause"), number,
                                              text(*c, "af_NumCourt"), clientOf(*c), text(*c, "af_Contre"), courtOf(*c),
                                              modified(r)});
    }
    for (const Json &a : rowsOf(db, account, QStringLiteral("alerts"))) {
        // Appointments belong to no case, so no visibility check applies; either deletion mark
        // hides one.
        if (deleted(a) || !text(a, "deleted_at").isEmpty() || date(a, "dt_appointment") < since)
            continue;
        events << maktab::ical::appointmentEvent({text(a, "id"), date(a, "dt_appointment"),
                                                  QTime::fromString(text(a, "time_appointment"), QStringLiteral("HH:mm:ss")),
                                                  text(a, "topic"), text(a, "client"), text(a, "Subject"), modified(a)});
    }
    for (const Json &d : rowsOf(db, account, QStringLiteral("deadlines"))) {
        if (!text(d, "deleted_at").isEmpty() || text(d, "done") == QLatin1String("1") || date(d, "deadline_date") < since)
            continue;
        const QString caseKey = text(d, "affaire");
        const Json *c = nullptr;
        // A deadline with no case key, or key 0, is listed without client and court, under its own
        // case_number; one whose case is unknown or hidden is dropped.
        if (!caseKey.isEmpty() && caseKey != QLatin1String("0")) {
            const auto it = cases.find(caseKey);
            if (it == cases.end() || !visible(*it))
                continue;
            c = &*it;
        }
        events << maktab::ical::deadlineEvent(
            {text(d, "uuid"), date(d, "deadline_date"), text(d, "type_label"), text(d, "case_title"),
             c ? text(*c, "af_Anne") + QLatin1Char('/') + text(*c, "af_Num") : text(d, "case_number"),
             c ? clientOf(*c) : QString(), c ? courtOf(*c) : QString(), text(d, "note"), modified(d)});
    }
    // Stable, so events with equal date and time keep the order hearings, appointments, deadlines.
    std::stable_sort(events.begin(), events.end(), [](const auto &a, const auto &b) {
        return std::tie(a.date, a.time) < std::tie(b.date, b.time);
    });
    return maktab::ical::calendar(events, QStringLiteral("مواعيد المكتب"));
}

QString digestOf(const QByteArray &text)
{
    return QString::fromLatin1(QCryptographicHash::hash(text, QCryptographicHash::Sha256).toHex());
}

// The lawyer's account number from the query or the form body; 0 when missing.
qint64 userOf(const httplib::Request &request)
{
    httplib::Params form;
    httplib::detail::parse_query_text(request.body, form);
    // The query parameter wins over the form body. Text that is not a whole number, or a number of
    // 0 or less, gives 0: "12" gives 12, while "-3" and "12a" give 0.
    std::string userText = request.get_param_value("user");
    if (userText.empty() && form.count("user"))
        userText = form.find("user")->second;
    bool ok = false;
    const qint64 user = QString::fromStdString(userText).toLongLong(&ok);
    return ok && user > 0 ? user : 0;
}

QByteArray bearerDigest(const httplib::Request &request)
{
    const std::string header = request.get_header_value("Authorization");
    // The first seven characters are dropped without checking them, so for a "Bearer " header
    // holding an issued token this is the same digest the tokens table keys on, which the JOIN in
    // serveFeed relies on.
    return digestOf(QByteArray::fromStdString(header.substr(std::min<size_t>(header.size(), 7))).trimmed()).toLatin1();
}

// A new address each time: only its digest is kept, so an address once given
// cannot be given again. It replaces the one this token had for the lawyer.
void createFeed(const httplib::Request &request, httplib::Response &response)
{
    withAccount(request, response, [&](qint64 account) {
        const qint64 user = userOf(request);
        if (user == 0) {
            replyError(response, 400, "user is required");
            return;
        }
        // 256 bits from the system's random source: the address is the only key.
        QByteArray bytes(32, Qt::Uninitialized);
        QRandomGenerator::system()->generate(reinterpret_cast<quint32 *>(bytes.data()),
                                             reinterpret_cast<quint32 *>(bytes.data() + bytes.size()));
        // 64 lowercase hex characters, the form the route pattern accepts.
        const QByteArray secret = bytes.toHex();
        const QString token = QString::fromLatin1(bearerDigest(request));
        QSqlDatabase db = threadDb();
        // Delete and insert together: the lawyer's earlier address under this token stops working,
        // while addresses made under other tokens stay.
        inTransaction(db, [&] {
            run(db, QStringLiteral("DELETE FROM calendar_feed_keys WHERE account_id = ? AND user_id = ? AND token_hash = ?"),
                {account, user, token});
            run(db, QStringLiteral("INSERT INTO calendar_feed_keys (secret_hash, account_id, user_id, token_hash) VALUES (?, ?, ?, ?)"),
                {digestOf(secret), account, user, token});
        });
        replyJson(response, Json{{"url", "/calendar/" + secret.toStdString() + ".ics"}});
    });
}

// Ends every address of the lawyer's calendar.
void revokeFeeds(const httplib::Request &request, httplib::Response &response)
{
    withAccount(request, response, [&](qint64 account) {
        const qint64 user = userOf(request);
        if (user == 0) {
            replyError(response, 400, "user is required");
            return;
        }
        QSqlQuery q = run(threadDb(), QStringLiteral("DELETE FROM calendar_feed_keys WHERE account_id = ? AND user_id = ?"),
                          {account, user});
        // Counts the addresses ended, 0 when there were none.
        replyJson(response, Json{{"revoked", q.numRowsAffected()}});
    });
}

void serveFeed(const httplib::Request &request, httplib::Response &response)
{
    const QByteArray secret = QByteArray::fromStdString(request.matches[1].str());
    QSqlQuery q = run(threadDb(), QStringLiteral("SELECT f.account_id, f.user_id FROM calendar_feed_keys f "
                                                 "JOIN tokens t ON t.token_hash = f.token_hash AND t.expires_at > NOW() "
                                                 "WHERE f.secret_hash = ?"),
                      {digestOf(secret)});
    // An unknown address, and one whose token has expired or been deleted, both get 404.
    if (!q.next()) {
        replyError(response, 404, "not found");
        return;
    }
    // Only events from one year before today onward are served.
    const QByteArray ics = feed(q.value(0).toLongLong(), q.value(1).toLongLong(), QDate::currentDate().addYears(-1));
    // Shared caches may not keep the feed; a client may reuse it for five minutes.
    response.set_header("Cache-Control", "private, max-age=300");
    response.set_content(ics.toStdString(), "text/calendar; charset=utf-8");
}

} // namespace

void registerCalendarRoutes(httplib::Server &server)
{
    server.Post("/api/win_v1/calendar_feed", createFeed);
    server.Post("/api/win_v1/calendar_feed/revoke", revokeFeeds);
    server.Get(R"(/calendar/([0-9a-f]{64})\.ics)", serveFeed);
}

} // namespace syncd
