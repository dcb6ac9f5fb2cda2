/*
 * Talks to the sync service over HTTP and keeps this installation's sync state in the sync_config
 * row with id 1. LoadConfig and SaveConfig move the F fields to and from that row; Login and
 * ActivateDevice save after updating them. Every request passes through transfer, which enforces
 * https away from this computer, a size cap per route, same-origin redirects and retries of 503
 * replies. objectOf then accepts only a JSON object. SyncNow pushes, then pulls and syncs
 * documents with triggers off, and TrySync records and saves the outcome.
 */
#include "sync/TQoSyncClient.h"

#include "sync/Base64Text.h"
#include "sync/SyncRows.h"
#include "sync/SyncTables.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QHostAddress>
#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>
#include <QSysInfo>
#include <QUrl>
#include <chrono>
#include <cstdlib>
#include <thread>
#include <httplib.h>
#include <openssl/ssl.h>


namespace maktab::sync {

using namespace detail;

TQoSyncClient::TQoSyncClient(const QSqlDatabase &db) : m_db(db)
{
    // This default is kept when LoadConfig finds no configuration row.
    FMaxDevices = 50;
    LoadConfig();
}

void TQoSyncClient::LoadConfig()
{
    QSqlQuery q(m_db);
    // A failed query or a missing row leaves every field as it was.
    if (!q.exec(QStringLiteral("SELECT * FROM sync_config WHERE id = 1")) || !q.next())
        return;
    FBaseURL = q.value(QStringLiteral("base_url")).toString();
    FToken = q.value(QStringLiteral("token")).toString();
    FOwnerPhone = q.value(QStringLiteral("owner_phone")).toString();
    FDeviceId = q.value(QStringLiteral("device_id")).toLongLong();
    FDeviceIndex = q.value(QStringLiteral("device_index")).toInt();
    FMaxDevices = q.value(QStringLiteral("max_devices")).toInt();
    // Through timeText, a stored kNever comes back as an empty cursor.
    FLastPushCursor = timeText(q.value(QStringLiteral("last_push_cursor")));
    FLastPullCursor = timeText(q.value(QStringLiteral("last_pull_cursor")));
    FLastSyncAt = timeText(q.value(QStringLiteral("last_sync_at")));
    FLastSyncStatus = q.value(QStringLiteral("last_sync_status")).toString();
    FLastError = q.value(QStringLiteral("last_sync_error")).toString();
}

void TQoSyncClient::SaveConfig()
{
    QSqlQuery q(m_db);
    // Writes into the row with id 1. Empty times are stored as kNever through timeValue, and the
    // error text is cut to 255 characters.
    must(q, q.prepare(QStringLiteral(
                "UPDATE sync_config SET base_url = :b, token = :t, owner_phone = :p, device_id = :d, device_index = :i,"
                " max_devices = :m, last_push_cursor = :pu, last_pull_cursor = :pl, last_sync_at = :lsa,"
                " last_sync_status = :lss, last_sync_error = :lse WHERE id = 1")));
    q.bindValue(QStringLiteral(":b"), FBaseURL);
    q.bindValue(QStringLiteral(":t"), FToken);
    q.bindValue(QStringLiteral(":p"), FOwnerPhone);
    q.bindValue(QStringLiteral(":d"), FDeviceId);
    q.bindValue(QStringLiteral(":i"), FDeviceIndex);
    q.bindValue(QStringLiteral(":m"), FMaxDevices);
    q.bindValue(QStringLiteral(":pu"), timeValue(FLastPushCursor));
    q.bindValue(QStringLiteral(":pl"), timeValue(FLastPullCursor));
    q.bindValue(QStringLiteral(":lsa"), timeValue(FLastSyncAt));
    q.bindValue(QStringLiteral(":lss"), FLastSyncStatus);
    q.bindValue(QStringLiteral(":lse"), FLastError.left(255));
    must(q, q.exec());
}

std::string TQoSyncClient::toWire(const Json &value)
{
    return value.dump(-1, ' ', true);
}

QByteArray TQoSyncClient::base64Lines(const QByteArray &bytes)
{
    std::string out;
    b64::append(out, bytes.constData(), size_t(bytes.size()), "\r\n");
    return QByteArray::fromStdString(out);
}

Json TQoSyncClient::HttpJson(const QString &method, const QString &path, const Json *body)
{
    // A GET, or a call without a body, passes an empty body, and transfer then posts "{}" for a
    // non-GET.
    if (method.compare(QLatin1String("GET"), Qt::CaseInsensitive) == 0 || !body)
        return HttpJsonStr(method, path, {});
    return HttpJsonStr(method, path, QByteArray::fromStdString(toWire(*body)));
}

Json TQoSyncClient::HttpJsonStr(const QString &method, const QString &path, const QByteArray &body)
{
    const Reply reply = transfer(method, path, std::string_view(body.constData(), size_t(body.size())));
    return objectOf(reply, method, path);
}

namespace {

// The most a reply of each route may hold; a larger one ends the request.
size_t replyCap(const QString &path)
{
    // The cap is chosen by path prefix, e.g. a "/api/sync/pull" reply may reach 512 MiB while a
    // login reply is held to 4 MiB.
    constexpr size_t MiB = size_t(1) << 20;
    if (path.startsWith(QLatin1String("/api/sync/pull")))
        return 512 * MiB;
    if (path.startsWith(QLatin1String("/api/blob/download")))
        return 160 * MiB; // a 64 MiB document in Base64 lines
    if (path.startsWith(QLatin1String("/api/blob/manifest")))
        return 64 * MiB;
    return 4 * MiB;
}

bool isLoopback(const QString &host)
{
    return host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0 || QHostAddress(host).isLoopback();
}

QString originOf(const QUrl &url)
{
    const bool tls = url.scheme() == QLatin1String("https");
    // The port is always spelled out, so a host with no port and the same host with :443 give the
    // same https origin.
    return url.scheme() + QStringLiteral("://") + url.host() + QLatin1Char(':') + QString::number(url.port(tls ? 443 : 80));
}

} // namespace

TQoSyncClient::Reply TQoSyncClient::transfer(const QString &method, const QString &path, std::string_view body)
{
    const QUrl base(FBaseURL);
    // Only an http or https address with a host is used.
    if (!base.isValid() || base.host().isEmpty()
        || (base.scheme() != QLatin1String("http") && base.scheme() != QLatin1String("https")))
        throw SyncError(QStringLiteral("عنوان خادم المزامنة غير صالح: %1").arg(snippet(FBaseURL)));
    const bool tls = base.scheme() == QLatin1String("https");
    // The token and the password travel in clear over http: only to this computer.
    if (!tls && !isLoopback(base.host()))
        throw SyncError(QStringLiteral("لا يُقبل عنوان http غير مشفّر لخادم المزامنة إلا على هذا الجهاز؛ استعمل عنواناً يبدأ بـ https: %1")
                            .arg(snippet(FBaseURL)));
    const QString origin = originOf(base);
    httplib::Client client(origin.toStdString());
    if (tls) {
        // Certificates are checked against the system's authorities (or the
        // file in MAKTAB_SYNC_CA_FILE); nothing older than TLS 1.2 is spoken.
        client.enable_server_certificate_verification(true);
        const QString caFile = qEnvironmentVariable("MAKTAB_SYNC_CA_FILE");
        if (!caFile.isEmpty())
            client.set_ca_cert_path(caFile.toStdString());
        // Applied to the client's own TLS context, when one exists.
        if (SSL_CTX *ctx = client.ssl_context())
            SSL_CTX_set_min_proto_version(ctx, TLS1_2_VERSION);
    }
    // Redirects are followed here, and only within the service's own origin.
    client.set_follow_location(false);
    client.set_connection_timeout(15);
    // Idle limits: a service that stops sending or reading for this long is given up.
    client.set_read_timeout(30);
    client.set_write_timeout(60);
    // A base path is kept as a prefix, e.g. base path /svc/ plus /api/login targets
    // /svc/api/login.
    QString basePath = base.path(QUrl::FullyEncoded);
    if (basePath.endsWith(QLatin1Char('/')))
        basePath.chop(1);
    std::string target = (basePath + path).toStdString();
    const bool isGet = method.compare(QLatin1String("GET"), Qt::CaseInsensitive) == 0;
    // Any method other than GET is sent as POST.
    const QString verb = isGet ? QStringLiteral("GET") : QStringLiteral("POST");
    const size_t cap = replyCap(path);
    // A POST without a body sends an empty JSON object.
    const std::string_view sent = body.empty() ? std::string_view("{}") : body;
    constexpr int kRedirects = 5, kRetries = 4;
    int redirects = 0, retries = 0;
    for (;;) {
        Reply reply;
        bool tooLarge = false;
        httplib::Request request;
        request.method = verb.toStdString();
        request.path = target;
        request.headers = {{"Accept", "application/json"}};
        if (!FToken.isEmpty())
            request.headers.emplace("Authorization", "Bearer " + FToken.toStdString());
        if (!isGet) {
            request.headers.emplace("Content-Type", "application/json");
            request.body.assign(sent.data(), sent.size());
        }
        // A Content-Length above the cap ends the request before the body is read. A missing
        // header reads as 0, which leaves the limit to the receiver below.
        request.response_handler = [&](const httplib::Response &response) {
            // A document's reply is several megabytes: read into one buffer of its announced size.
            const size_t announced = size_t(std::strtoull(response.get_header_value("Content-Length").c_str(), nullptr, 10));
            if (announced > cap) {
                tooLarge = true;
                return false;
            }
            reply.body.clear();
            reply.body.reserve(announced);
            return true;
        };
        // Checks every chunk, so a reply without a length, or with a wrong one, is still stopped
        // at the cap.
        request.content_receiver = [&](const char *data, size_t size, uint64_t, uint64_t) {
            if (reply.body.size() + size > cap) {
                tooLarge = true;
                return false;
            }
            reply.body.append(data, size);
            return true;
        };
        httplib::Result result = client.send(request);
        if (tooLarge)
            throw SyncError(QStringLiteral("ردّ خادم المزامنة أكبر من المسموح به لهذا الطلب [%1 %2]").arg(verb, snippet(path)));
        if (!result)
            throw SyncError(QStringLiteral("تعذّر الاتصال بخادم المزامنة [%1 %2]: %3")
                                .arg(verb, snippet(path), QString::fromStdString(httplib::to_string(result.error()))));
        reply.status = result->status;
        // The target is resolved against the current URL and must keep the same origin. A sixth
        // redirect within one call raises an error.
        if (reply.status == 301 || reply.status == 302 || reply.status == 303 || reply.status == 307 || reply.status == 308) {
            const QUrl here(origin + QString::fromStdString(target));
            const QUrl there = here.resolved(QUrl(QString::fromStdString(result->get_header_value("Location"))));
            if (!there.isValid() || there.host().isEmpty() || originOf(there) != origin)
                throw SyncError(QStringLiteral("أعاد خادم المزامنة توجيه الطلب إلى عنوان آخر (%1)، فلم يُتبع التوجيه حفاظاً على كلمة السر ورمز الدخول [%2 %3]")
                                    .arg(snippet(there.isValid() ? originOf(there) : QStringLiteral("?")), verb, snippet(path)));
            if (++redirects > kRedirects)
                throw SyncError(QStringLiteral("توجيهات متكررة من خادم المزامنة [%1 %2]").arg(verb, snippet(path)));
            // Only the path and query are kept, since the origin is unchanged.
            target = there.toString(QUrl::RemoveScheme | QUrl::RemoveAuthority | QUrl::FullyEncoded).toStdString();
            continue;
        }
        // The service answers 503 for a conflict it could not settle now: the same request again, a little later.
        if (reply.status == 503 && retries < kRetries) {
            // The wait doubles from 250 ms (250, 500, 1000, 2000). A positive Retry-After in
            // seconds replaces it, capped at 5 s. A fifth 503 falls through to the error below.
            int wait = 250 << retries;
            const int after = QString::fromStdString(result->get_header_value("Retry-After")).toInt();
            if (after > 0)
                wait = std::min(after, 5) * 1000;
            ++retries;
            std::this_thread::sleep_for(std::chrono::milliseconds(wait));
            continue;
        }
        // The message begins with "HTTP <status>", which TFSyncRegister reads to recognise a 401.
        if (reply.status < 200 || reply.status > 299)
            throw SyncError(QStringLiteral("HTTP %1 [%2 %3]: %4").arg(QString::number(reply.status), verb, snippet(path), snippet(reply.text())));
        return reply;
    }
}

Json TQoSyncClient::objectOf(const Reply &reply, const QString &method, const QString &path)
{
    const QString verb = method.compare(QLatin1String("GET"), Qt::CaseInsensitive) == 0 ? QStringLiteral("GET") : QStringLiteral("POST");
    // Parsed without throwing. Arrays and scalars are treated here like text that fails to parse.
    Json parsed = Json::parse(reply.body, nullptr, false);
    if (!parsed.is_discarded() && parsed.is_object())
        return parsed;
    const QString text = reply.text();
    if (!text.trimmed().isEmpty())
        throw SyncError(QStringLiteral("استجابة ليست JSON [%1 %2] HTTP %3: %4").arg(verb, snippet(path), QString::number(reply.status), snippet(text)));
    throw SyncError(QStringLiteral("استجابة فارغة [%1 %2] HTTP %3").arg(verb, snippet(path), QString::number(reply.status)));
}

bool TQoSyncClient::Login(const QString &phone, const QString &password)
{
    const Json body{{"phone", phone.toStdString()}, {"password", password.toStdString()}};
    const Json reply = HttpJson(QStringLiteral("POST"), QStringLiteral("/api/login"), &body);
    // The token is stored even when empty and saved with the phone and address, so a reply without
    // a token clears the saved one.
    FToken = jsonStr(reply, "token");
    FOwnerPhone = phone;
    SaveConfig();
    return !FToken.isEmpty();
}

void TQoSyncClient::Register(const QString &name, const QString &phone, const QString &password)
{
    const Json body{{"name", name.toStdString()}, {"phone", phone.toStdString()}, {"password", password.toStdString()}};
    // The reply is not read; a failure arrives only as a SyncError from transfer.
    HttpJson(QStringLiteral("POST"), QStringLiteral("/api/register"), &body);
}

void TQoSyncClient::ActivateDevice(const QString &computerId, const QString &computerName)
{
    const Json body{{"mac_serial", computerId.toStdString()}, {"name", computerName.toStdString()}};
    const Json reply = HttpJson(QStringLiteral("POST"), QStringLiteral("/api/device/activate"), &body);
    // Missing members read as 0, and a token in the reply replaces the current one.
    FDeviceId = jsonInt(reply, "device_id");
    FDeviceIndex = int(jsonInt(reply, "device_index"));
    FMaxDevices = int(jsonInt(reply, "max_devices"));
    const QString token = jsonStr(reply, "token");
    if (!token.isEmpty())
        FToken = token;
    SaveConfig();
    ApplyAutoIncrement();
}

void TQoSyncClient::ApplyAutoIncrement()
{
    // Skipped until activation has given a positive index and maximum.
    if (FDeviceIndex <= 0 || FMaxDevices <= 0)
        return;
    QSqlQuery q(m_db);
    // Session settings step this connection's new auto keys by the device count, starting at this
    // device's index. For example, with 50 and 3 they run 3, 53, 103, so each index gets its own
    // keys.
    must(q, q.exec(QStringLiteral("SET SESSION auto_increment_increment = %1").arg(FMaxDevices)));
    must(q, q.exec(QStringLiteral("SET SESSION auto_increment_offset = %1").arg(FDeviceIndex)));
}

QString TQoSyncClient::computerIdentifier() const
{
    const QByteArray machine = QSysInfo::machineUniqueId();
    // Hashes the machine id (or the host name when there is none), the database host and the
    // database name. The same computer with another database therefore gets another identifier, 40
    // hex digits long.
    const QByteArray source = (machine.isEmpty() ? QSysInfo::machineHostName().toUtf8() : machine) + '|'
                              + m_db.hostName().toUtf8() + '|' + m_db.databaseName().toUtf8();
    return QString::fromLatin1(QCryptographicHash::hash(source, QCryptographicHash::Sha1).toHex());
}

QString TQoSyncClient::computerName()
{
    // Uses COMPUTERNAME when the environment has it, otherwise the host name.
    const QString name = qEnvironmentVariable("COMPUTERNAME");
    return name.isEmpty() ? QSysInfo::machineHostName() : name;
}

void TQoSyncClient::DoProgress(const QString &stage, int position, int max)
{
    // Without a callback, progress reports are dropped.
    if (FOnProgress)
        FOnProgress(stage, position, max);
}

namespace {


// Pulled rows are written with the key and stamp triggers off, so they keep
// their keys and times and are not sent back as local changes; the previous
// value of the switch comes back afterwards.
class TriggersOff {
public:
    explicit TriggersOff(const QSqlDatabase &db) : m_db(db)
    {
        QSqlQuery q(m_db);
        // Saves the previous switch and sets it in one statement. User variables belong to the
        // connection, so only writes through this connection see the change.
        q.exec(QStringLiteral("SET @maktab_sync_saved_switch = @disable_triggers, @disable_triggers = 1"));
    }
    ~TriggersOff()
    {
        QSqlQuery q(m_db);
        // Restores whatever value was saved, including an unset one.
        q.exec(QStringLiteral("SET @disable_triggers = @maktab_sync_saved_switch"));
    }

private:
    QSqlDatabase m_db;
};

} // namespace

void TQoSyncClient::SyncNow()
{
    if (!isRegistered())
        throw SyncError(QStringLiteral("يجب تسجيل هذا الجهاز في حساب المزامنة أولاً."));
    struct Finish {
        TQoSyncClient *c;
        // Runs on every exit, including a throw, and reports a zero maximum so that a progress
        // display can close.
        ~Finish() { c->DoProgress(QString(), 0, 0); }
    } finish{this};
    // The push runs with the triggers as they were. Only the pull and the documents run with them
    // off, until SyncNow returns or throws.
    PushAll();
    TriggersOff off(m_db);
    PullAll();
    SyncBlobs();
}

bool TQoSyncClient::TrySync()
{
    // Cleared first, so a success leaves no earlier error behind.
    FLastError.clear();
    FLastDetail.clear();
    bool ok = false;
    try {
        SyncNow();
        FLastSyncStatus = QStringLiteral("ok");
        // Stamped from this computer's clock, not the database's.
        FLastSyncAt = QDateTime::currentDateTime().toString(kTimeFormat);
        ok = true;
    } catch (const SyncError &e) {
        FLastSyncStatus = QStringLiteral("error");
        FLastError = e.message();
        FLastDetail = e.detail();
    } catch (const std::exception &e) {
        FLastSyncStatus = QStringLiteral("error");
        FLastError = QString::fromUtf8(e.what());
    }
    try {
        SaveConfig();
    } catch (const SyncError &) {
        // The outcome is still returned; only its record is lost.
    }
    return ok;
}

} // namespace maktab::sync
