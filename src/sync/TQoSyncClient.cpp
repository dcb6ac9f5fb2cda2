#include "sync/TQoSyncClient.h"

#include "sync/Base64Text.h"
#include "sync/SyncTables.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>
#include <QSysInfo>
#include <QUrl>
#include <cstdlib>
#include <httplib.h>
#include <openssl/ssl.h>

namespace maktab::sync {

namespace {

const QString kTimeFormat = QStringLiteral("yyyy-MM-dd HH:mm:ss");
const QString kNever = QStringLiteral("1970-01-01 00:00:00");

QString quoted(const QString &name) { return QLatin1Char('`') + name + QLatin1Char('`'); }

// A configuration date-time as text; null, unreadable or before 1970-01-02 reads as empty.
QString timeText(const QVariant &value)
{
    if (value.isNull())
        return {};
    const QDateTime t = value.toDateTime();
    if (!t.isValid() || t < QDateTime(QDate(1970, 1, 2), QTime(0, 0)))
        return {};
    return t.toString(kTimeFormat);
}

QVariant timeValue(const QString &text) { return text.isEmpty() ? kNever : text; }

QString jsonStr(const Json &object, const char *name)
{
    if (!object.is_object())
        return {};
    const auto it = object.find(name);
    if (it == object.end() || it->is_null())
        return {};
    if (it->is_string())
        return QString::fromStdString(it->get<std::string>());
    return QString::fromStdString(it->dump());
}

qint64 jsonInt(const Json &object, const char *name)
{
    bool ok = false;
    const qint64 v = jsonStr(object, name).toLongLong(&ok);
    return ok ? v : 0;
}

// Carriage returns and line feeds as blanks, cut to 200 characters with "...".
QString snippet(const QString &body)
{
    QString s = body;
    s.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
    if (s.size() > 200)
        s = s.left(200) + QStringLiteral("...");
    return s;
}

// The text a pulled value is bound as.
QVariant boundText(const Json &value)
{
    if (value.is_null())
        return QVariant(QMetaType(QMetaType::QString));
    if (value.is_string())
        return QString::fromStdString(value.get<std::string>());
    if (value.is_boolean())
        return value.get<bool>() ? QStringLiteral("1") : QStringLiteral("0");
    return QString::fromStdString(value.dump());
}

void must(QSqlQuery &q, bool ok)
{
    if (!ok)
        throw SyncError(QStringLiteral("تعذّر العمل على قاعدة البيانات المحلية أثناء المزامنة."), q.lastError().text().trimmed());
}

} // namespace

TQoSyncClient::TQoSyncClient(const QSqlDatabase &db) : m_db(db)
{
    FMaxDevices = 50;
    LoadConfig();
}

void TQoSyncClient::LoadConfig()
{
    QSqlQuery q(m_db);
    if (!q.exec(QStringLiteral("SELECT * FROM sync_config WHERE id = 1")) || !q.next())
        return;
    FBaseURL = q.value(QStringLiteral("base_url")).toString();
    FToken = q.value(QStringLiteral("token")).toString();
    FOwnerPhone = q.value(QStringLiteral("owner_phone")).toString();
    FDeviceId = q.value(QStringLiteral("device_id")).toLongLong();
    FDeviceIndex = q.value(QStringLiteral("device_index")).toInt();
    FMaxDevices = q.value(QStringLiteral("max_devices")).toInt();
    FLastPushCursor = timeText(q.value(QStringLiteral("last_push_cursor")));
    FLastPullCursor = timeText(q.value(QStringLiteral("last_pull_cursor")));
    FLastSyncAt = timeText(q.value(QStringLiteral("last_sync_at")));
    FLastSyncStatus = q.value(QStringLiteral("last_sync_status")).toString();
    FLastError = q.value(QStringLiteral("last_sync_error")).toString();
}

void TQoSyncClient::SaveConfig()
{
    QSqlQuery q(m_db);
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
    if (method.compare(QLatin1String("GET"), Qt::CaseInsensitive) == 0 || !body)
        return HttpJsonStr(method, path, {});
    return HttpJsonStr(method, path, QByteArray::fromStdString(toWire(*body)));
}

Json TQoSyncClient::HttpJsonStr(const QString &method, const QString &path, const QByteArray &body)
{
    const Reply reply = transfer(method, path, std::string_view(body.constData(), size_t(body.size())));
    return objectOf(reply, method, path);
}

TQoSyncClient::Reply TQoSyncClient::transfer(const QString &method, const QString &path, std::string_view body)
{
    const QUrl base(FBaseURL);
    if (!base.isValid() || base.host().isEmpty()
        || (base.scheme() != QLatin1String("http") && base.scheme() != QLatin1String("https")))
        throw SyncError(QStringLiteral("عنوان خادم المزامنة غير صالح: %1").arg(FBaseURL));
    const bool tls = base.scheme() == QLatin1String("https");
    const std::string origin = QStringLiteral("%1://%2:%3")
                                   .arg(base.scheme(), base.host())
                                   .arg(base.port(tls ? 443 : 80))
                                   .toStdString();
    httplib::Client client(origin);
    if (tls) {
        // Certificates are checked against the system's authorities (or the
        // file in MAKTAB_SYNC_CA_FILE); nothing older than TLS 1.2 is spoken.
        client.enable_server_certificate_verification(true);
        const QString caFile = qEnvironmentVariable("MAKTAB_SYNC_CA_FILE");
        if (!caFile.isEmpty())
            client.set_ca_cert_path(caFile.toStdString());
        if (SSL_CTX *ctx = client.ssl_context())
            SSL_CTX_set_min_proto_version(ctx, TLS1_2_VERSION);
    }
    client.set_follow_location(true);
    client.set_connection_timeout(30);
    // Large documents take the service a while; a request has no time limit of its own.
    client.set_read_timeout(3600);
    client.set_write_timeout(3600);
    httplib::Headers headers{{"Accept", "application/json"}};
    if (!FToken.isEmpty())
        headers.emplace("Authorization", "Bearer " + FToken.toStdString());
    QString basePath = base.path(QUrl::FullyEncoded);
    if (basePath.endsWith(QLatin1Char('/')))
        basePath.chop(1);
    const std::string target = (basePath + path).toStdString();
    const bool isGet = method.compare(QLatin1String("GET"), Qt::CaseInsensitive) == 0;
    const QString verb = isGet ? QStringLiteral("GET") : QStringLiteral("POST");
    Reply reply;
    httplib::Result result{nullptr, httplib::Error::Unknown};
    if (isGet) {
        // A document's reply is several megabytes: read into one buffer of its announced size.
        result = client.Get(
            target.c_str(), headers,
            [&](const httplib::Response &response) {
                const size_t announced = size_t(std::strtoull(response.get_header_value("Content-Length").c_str(), nullptr, 10));
                reply.body.clear();
                reply.body.reserve(std::min<size_t>(announced, size_t(1) << 30));
                return true;
            },
            [&](const char *data, size_t size) {
                reply.body.append(data, size);
                return true;
            });
    } else {
        const std::string_view sent = body.empty() ? std::string_view("{}") : body;
        result = client.Post(target.c_str(), headers, sent.data(), sent.size(), "application/json");
        if (result)
            reply.body = std::move(result->body);
    }
    if (!result)
        throw SyncError(QStringLiteral("تعذّر الاتصال بخادم المزامنة [%1 %2]: %3")
                            .arg(verb, path, QString::fromStdString(httplib::to_string(result.error()))));
    reply.status = result->status;
    if (reply.status < 200 || reply.status > 299)
        throw SyncError(QStringLiteral("HTTP %1 [%2 %3]: %4").arg(reply.status).arg(verb, path, snippet(reply.text())));
    return reply;
}

Json TQoSyncClient::objectOf(const Reply &reply, const QString &method, const QString &path)
{
    const QString verb = method.compare(QLatin1String("GET"), Qt::CaseInsensitive) == 0 ? QStringLiteral("GET") : QStringLiteral("POST");
    Json parsed = Json::parse(reply.body, nullptr, false);
    if (!parsed.is_discarded() && parsed.is_object())
        return parsed;
    const QString text = reply.text();
    if (!text.trimmed().isEmpty())
        throw SyncError(QStringLiteral("استجابة ليست JSON [%1 %2] HTTP %3: %4").arg(verb, path).arg(reply.status).arg(snippet(text)));
    throw SyncError(QStringLiteral("استجابة فارغة [%1 %2] HTTP %3").arg(verb, path).arg(reply.status));
}

bool TQoSyncClient::Login(const QString &phone, const QString &password)
{
    const Json body{{"phone", phone.toStdString()}, {"password", password.toStdString()}};
    const Json reply = HttpJson(QStringLiteral("POST"), QStringLiteral("/api/login"), &body);
    FToken = jsonStr(reply, "token");
    FOwnerPhone = phone;
    SaveConfig();
    return !FToken.isEmpty();
}

void TQoSyncClient::Register(const QString &name, const QString &phone, const QString &password)
{
    const Json body{{"name", name.toStdString()}, {"phone", phone.toStdString()}, {"password", password.toStdString()}};
    HttpJson(QStringLiteral("POST"), QStringLiteral("/api/register"), &body);
}

void TQoSyncClient::ActivateDevice(const QString &computerId, const QString &computerName)
{
    const Json body{{"mac_serial", computerId.toStdString()}, {"name", computerName.toStdString()}};
    const Json reply = HttpJson(QStringLiteral("POST"), QStringLiteral("/api/device/activate"), &body);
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
    if (FDeviceIndex <= 0 || FMaxDevices <= 0)
        return;
    QSqlQuery q(m_db);
    must(q, q.exec(QStringLiteral("SET SESSION auto_increment_increment = %1").arg(FMaxDevices)));
    must(q, q.exec(QStringLiteral("SET SESSION auto_increment_offset = %1").arg(FDeviceIndex)));
}

QString TQoSyncClient::computerIdentifier() const
{
    const QByteArray machine = QSysInfo::machineUniqueId();
    const QByteArray source = (machine.isEmpty() ? QSysInfo::machineHostName().toUtf8() : machine) + '|'
                              + m_db.hostName().toUtf8() + '|' + m_db.databaseName().toUtf8();
    return QString::fromLatin1(QCryptographicHash::hash(source, QCryptographicHash::Sha1).toHex());
}

QString TQoSyncClient::computerName()
{
    const QString name = qEnvironmentVariable("COMPUTERNAME");
    return name.isEmpty() ? QSysInfo::machineHostName() : name;
}

void TQoSyncClient::DoProgress(const QString &stage, int position, int max)
{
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
        q.exec(QStringLiteral("SET @maktab_sync_saved_switch = @disable_triggers, @disable_triggers = 1"));
    }
    ~TriggersOff()
    {
        QSqlQuery q(m_db);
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
        ~Finish() { c->DoProgress(QString(), 0, 0); }
    } finish{this};
    PushAll();
    TriggersOff off(m_db);
    PullAll();
    SyncBlobs();
}

bool TQoSyncClient::TrySync()
{
    FLastError.clear();
    FLastDetail.clear();
    bool ok = false;
    try {
        SyncNow();
        FLastSyncStatus = QStringLiteral("ok");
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

namespace {

// What a column's values turn into on the wire.
struct ColumnShape {
    std::string name;
    int type = 0;
    bool autoValue = false;
};

std::vector<ColumnShape> shapeOf(const QSqlRecord &record)
{
    std::vector<ColumnShape> shape;
    for (int i = 0; i < record.count(); ++i) {
        const QSqlField field = record.field(i);
        shape.push_back({field.name().toStdString(), field.metaType().id(), field.isAutoValue()});
    }
    return shape;
}

void addValue(Json &row, const ColumnShape &c, const QVariant &v)
{
    if (c.type == QMetaType::QByteArray)
        return; // documents travel in the blob pass
    if (v.isNull()) {
        row[c.name] = nullptr;
        return;
    }
    switch (c.type) {
    case QMetaType::Bool:
        row[c.name] = v.toBool() ? 1 : 0;
        break;
    case QMetaType::Int: case QMetaType::UInt: case QMetaType::LongLong: case QMetaType::ULongLong:
    case QMetaType::Short: case QMetaType::UShort: case QMetaType::Char: case QMetaType::SChar:
    case QMetaType::UChar: case QMetaType::Long: case QMetaType::ULong:
        if (c.autoValue)
            row[c.name] = v.toString().toStdString();
        else if (c.type == QMetaType::ULongLong || c.type == QMetaType::ULong)
            row[c.name] = v.toULongLong();
        else
            row[c.name] = v.toLongLong();
        break;
    case QMetaType::Double: case QMetaType::Float:
        row[c.name] = v.toDouble();
        break;
    case QMetaType::QDate:
        row[c.name] = v.toDate().startOfDay().toString(kTimeFormat).toStdString();
        break;
    case QMetaType::QTime:
        row[c.name] = QDateTime(QDate(1899, 12, 30), v.toTime()).toString(kTimeFormat).toStdString();
        break;
    case QMetaType::QDateTime:
        row[c.name] = v.toDateTime().toString(kTimeFormat).toStdString();
        break;
    default:
        row[c.name] = v.toString().toStdString();
    }
}

QByteArray sha1(const char *data, size_t size)
{
    return QCryptographicHash::hash(QByteArrayView(data, qsizetype(size)), QCryptographicHash::Sha1);
}

// A row as this installation holds it: key, stamp, wire text and digests.
struct LocalRow {
    QString key;
    std::string updatedAt;
    std::string text;     // the row's JSON as the push writes it
    QByteArray rowDigest; // SHA-1 of text (its updated_at included)
    QByteArray docDigest; // SHA-1 of its document; null without one
};

// Where a table's key, stamp and document sit among its selected columns.
struct TableShape {
    std::vector<ColumnShape> columns;
    int key = -1;
    int stamp = -1;
    int document = -1;
};

TableShape tableShape(const QString &table, const QSqlRecord &record)
{
    TableShape s;
    s.columns = shapeOf(record);
    const std::string name = table.toStdString();
    const std::string_view k = keyOf(name);
    const QString key = QString::fromLatin1(k.data(), qsizetype(k.size()));
    for (int i = 0; i < record.count(); ++i) {
        const QString column = record.fieldName(i);
        if (column.compare(key, Qt::CaseInsensitive) == 0)
            s.key = i;
        else if (column.compare(QLatin1String("updated_at"), Qt::CaseInsensitive) == 0)
            s.stamp = i;
        else if (isBlobColumn(name, column.toStdString()))
            s.document = i;
    }
    return s;
}

LocalRow readRow(const TableShape &s, const QSqlQuery &q)
{
    Json row = Json::object();
    for (size_t i = 0; i < s.columns.size(); ++i)
        addValue(row, s.columns[i], q.value(int(i)));
    LocalRow r;
    if (s.key >= 0)
        r.key = q.value(s.key).toString();
    if (s.stamp >= 0) {
        const auto it = row.find(s.columns[size_t(s.stamp)].name);
        if (it != row.end() && it->is_string())
            r.updatedAt = it->get<std::string>();
    }
    r.text = TQoSyncClient::toWire(row);
    r.rowDigest = sha1(r.text.data(), r.text.size());
    if (s.document >= 0 && !q.isNull(s.document)) {
        const QByteArray bytes = q.value(s.document).toByteArray();
        r.docDigest = sha1(bytes.constData(), size_t(bytes.size()));
    }
    return r;
}

QString marks(qsizetype count)
{
    QString m;
    m.reserve(count * 2);
    for (qsizetype i = 0; i < count; ++i)
        m += i ? QStringLiteral(",?") : QStringLiteral("?");
    return m;
}

// The rows of `table` with these keys, by key.
QHash<QString, LocalRow> localRows(const QSqlDatabase &db, const QString &table, const QStringList &keys)
{
    QHash<QString, LocalRow> out;
    if (keys.isEmpty())
        return out;
    const std::string_view k = keyOf(table.toStdString());
    QSqlQuery q(db);
    q.setForwardOnly(true);
    must(q, q.prepare(QStringLiteral("SELECT * FROM ") + quoted(table) + QStringLiteral(" WHERE ")
                      + quoted(QString::fromLatin1(k.data(), qsizetype(k.size()))) + QStringLiteral(" IN (")
                      + marks(keys.size()) + QLatin1Char(')')));
    for (const QString &key : keys)
        q.addBindValue(key);
    must(q, q.exec());
    const TableShape shape = tableShape(table, q.record());
    while (q.next()) {
        LocalRow row = readRow(shape, q);
        out.insert(row.key, std::move(row));
    }
    return out;
}

// What was last sent or received of these rows: key -> (row digest, document digest).
using Remembered = QHash<QString, std::pair<QByteArray, QByteArray>>;

Remembered rememberedVersions(const QSqlDatabase &db, const QString &table, const QStringList &keys)
{
    Remembered out;
    if (keys.isEmpty())
        return out;
    QSqlQuery q(db);
    q.setForwardOnly(true);
    must(q, q.prepare(QStringLiteral("SELECT row_key, row_digest, doc_digest FROM sync_versions WHERE table_name = ? AND row_key IN (")
                      + marks(keys.size()) + QLatin1Char(')')));
    q.addBindValue(table);
    for (const QString &key : keys)
        q.addBindValue(key);
    must(q, q.exec());
    while (q.next())
        out.insert(q.value(0).toString(), {q.value(1).toByteArray(), q.value(2).toByteArray()});
    return out;
}

bool sameAsRemembered(const Remembered &remembered, const LocalRow &row)
{
    const auto it = remembered.find(row.key);
    return it != remembered.end() && it->first == row.rowDigest && it->second == row.docDigest;
}

// Remembers these rows as sent or received, in multi-row statements.
template <typename Rows>
void rememberVersions(const QSqlDatabase &db, const QString &table, const Rows &rows)
{
    constexpr qsizetype kSlice = 300;
    std::vector<const LocalRow *> keyed;
    for (const LocalRow &row : rows)
        if (!row.key.isEmpty())
            keyed.push_back(&row);
    for (size_t from = 0; from < keyed.size(); from += kSlice) {
        const size_t to = std::min(keyed.size(), from + size_t(kSlice));
        QString statement = QStringLiteral("INSERT INTO sync_versions (table_name, row_key, row_digest, doc_digest) VALUES ");
        for (size_t i = from; i < to; ++i)
            statement += i == from ? QStringLiteral("(?,?,?,?)") : QStringLiteral(",(?,?,?,?)");
        statement += QStringLiteral(" ON DUPLICATE KEY UPDATE row_digest = VALUES(row_digest), doc_digest = VALUES(doc_digest)");
        QSqlQuery q(db);
        must(q, q.prepare(statement));
        for (size_t i = from; i < to; ++i) {
            q.addBindValue(table);
            q.addBindValue(keyed[i]->key);
            q.addBindValue(keyed[i]->rowDigest);
            q.addBindValue(keyed[i]->docDigest.isNull() ? QVariant(QMetaType(QMetaType::QByteArray)) : QVariant(keyed[i]->docDigest));
        }
        must(q, q.exec());
    }
}

QString localNow(const QSqlDatabase &db)
{
    QSqlQuery q(db);
    must(q, q.exec(QStringLiteral("SELECT NOW()")));
    return q.next() ? q.value(0).toDateTime().toString(kTimeFormat) : QString();
}

} // namespace

Json TQoSyncClient::RowToJson(const QSqlRecord &record) const
{
    Json row = Json::object();
    const std::vector<ColumnShape> shape = shapeOf(record);
    for (int i = 0; i < record.count(); ++i)
        addValue(row, shape[size_t(i)], record.value(i));
    return row;
}

QString TQoSyncClient::PushChunk(const QString &table, const Json &rows, const Json &deletions)
{
    Json content = Json::object();
    content["rows"] = rows;
    content["deletions"] = deletions;
    Json tables = Json::object();
    tables[table.toStdString()] = std::move(content);
    Json body = Json::object();
    body["device_id"] = FDeviceId;
    body["tables"] = std::move(tables);
    return jsonStr(HttpJson(QStringLiteral("POST"), QStringLiteral("/api/sync/push"), &body), "server_time");
}

QString TQoSyncClient::pushRows(const QString &table, const std::vector<std::string> &rows)
{
    // The body PushChunk would write, put together from the rows' own texts.
    std::string body = "{\"device_id\":" + std::to_string(FDeviceId) + ",\"tables\":{" + toWire(table.toStdString())
                       + ":{\"rows\":[";
    size_t size = body.size() + 32;
    for (const std::string &row : rows)
        size += row.size() + 1;
    body.reserve(size);
    for (size_t i = 0; i < rows.size(); ++i) {
        if (i)
            body += ',';
        body += rows[i];
    }
    body += "],\"deletions\":[]}}}";
    return jsonStr(HttpJsonStr(QStringLiteral("POST"), QStringLiteral("/api/sync/push"), QByteArray::fromStdString(body)),
                   "server_time");
}

void TQoSyncClient::PushAll()
{
    QString newCursor;
    // The window of candidates is taken on the office's own clock, from the
    // start of the previous complete push: an edit made while a push runs is
    // a candidate next time. A candidate goes only when it differs from what
    // was last sent or received, so the window may be generous.
    const QString startedAt = localNow(m_db);
    const bool firstPush = FLastPushCursor.isEmpty();
    QString from;
    if (!firstPush) {
        QSqlQuery m(m_db);
        must(m, m.exec(QStringLiteral("SELECT local_push_mark FROM sync_config WHERE id = 1")));
        if (m.next()) {
            const QString mark = timeText(m.value(0));
            if (!mark.isEmpty())
                from = QDateTime::fromString(mark, kTimeFormat).addSecs(-kPushMarginSeconds).toString(kTimeFormat);
        }
    }
    const int count = int(kSyncTables.size());
    int step = 0;
    for (const SyncTable &t : kSyncTables) {
        const QString table = QString::fromLatin1(t.name.data(), qsizetype(t.name.size()));
        DoProgress(QStringLiteral("push"), ++step, count);
        QSqlQuery q(m_db);
        q.setForwardOnly(true);
        if (from.isEmpty()) {
            must(q, q.exec(QStringLiteral("SELECT * FROM ") + quoted(table)));
        } else {
            must(q, q.prepare(QStringLiteral("SELECT * FROM ") + quoted(table) + QStringLiteral(" WHERE updated_at >= :c")));
            q.bindValue(QStringLiteral(":c"), from);
            must(q, q.exec());
        }
        auto send = [&](const Json &rows, const Json &deletions) {
            const QString serverTime = PushChunk(table, rows, deletions);
            if (!serverTime.isEmpty())
                newCursor = serverTime;
        };
        std::vector<LocalRow> outgoing;
        auto sendOutgoing = [&] {
            std::vector<std::string> texts;
            texts.reserve(outgoing.size());
            for (const LocalRow &row : outgoing)
                texts.push_back(row.text);
            const QString serverTime = pushRows(table, texts);
            if (!serverTime.isEmpty())
                newCursor = serverTime;
            rememberVersions(m_db, table, outgoing);
            outgoing.clear();
        };
        std::vector<LocalRow> candidates;
        auto sift = [&] {
            // A first push sends every row; a later one what changed since it was last sent or received.
            Remembered remembered;
            if (!firstPush) {
                QStringList keys;
                for (const LocalRow &row : candidates)
                    keys << row.key;
                remembered = rememberedVersions(m_db, table, keys);
            }
            for (LocalRow &row : candidates) {
                if (!firstPush && sameAsRemembered(remembered, row))
                    continue;
                outgoing.push_back(std::move(row));
                if (outgoing.size() == size_t(BATCH))
                    sendOutgoing();
            }
            candidates.clear();
        };
        // The columns' shape is read once per table, the values row by row.
        const TableShape shape = tableShape(table, q.record());
        while (q.next()) {
            candidates.push_back(readRow(shape, q));
            if (candidates.size() == size_t(BATCH))
                sift();
        }
        sift();
        if (!outgoing.empty())
            sendOutgoing();

        // Deletions made outside the soft-delete scheme; a failure here skips them this time.
        try {
            QSqlQuery d(m_db);
            must(d, d.prepare(QStringLiteral("SELECT source_id FROM sync_deletions WHERE table_name = :t AND synced = 0")));
            d.bindValue(QStringLiteral(":t"), table);
            must(d, d.exec());
            Json keys = Json::array();
            while (d.next()) {
                keys.push_back(d.value(0).toString().toStdString());
                if (keys.size() == BATCH) {
                    send(Json::array(), keys);
                    keys = Json::array();
                }
            }
            if (!keys.empty())
                send(Json::array(), keys);
        } catch (const SyncError &) {
        }
    }
    QSqlQuery mark(m_db);
    mark.exec(QStringLiteral("UPDATE sync_deletions SET synced = 1 WHERE synced = 0"));
    if (!newCursor.isEmpty())
        FLastPushCursor = newCursor;
    SaveConfig();
    QSqlQuery started(m_db);
    must(started, started.prepare(QStringLiteral("UPDATE sync_config SET local_push_mark = ? WHERE id = 1")));
    started.addBindValue(timeValue(startedAt));
    must(started, started.exec());
}

void TQoSyncClient::PullAll()
{
    QString path = QStringLiteral("/api/sync/pull?device_id=") + QString::number(FDeviceId);
    if (!FLastPullCursor.isEmpty())
        path += QStringLiteral("&since=") + QString::fromLatin1(QUrl::toPercentEncoding(FLastPullCursor));
    const Json reply = HttpJson(QStringLiteral("GET"), path);
    const QString serverTime = jsonStr(reply, "server_time");
    const auto tables = reply.find("tables");
    if (tables != reply.end() && tables->is_object()) {
        const int count = int(kSyncTables.size());
        int step = 0;
        for (const SyncTable &t : kSyncTables) {
            const QString table = QString::fromLatin1(t.name.data(), qsizetype(t.name.size()));
            DoProgress(QStringLiteral("pull"), ++step, count);
            const auto content = tables->find(std::string(t.name));
            if (content == tables->end() || !content->is_object())
                continue;
            if (const auto rows = content->find("rows"); rows != content->end() && rows->is_array()) {
                std::vector<const Json *> objects;
                for (const Json &row : *rows)
                    if (row.is_object())
                        objects.push_back(&row);
                applyPulledRows(table, objects);
            }
            if (const auto keys = content->find("deletions"); keys != content->end() && keys->is_array())
                for (const Json &key : *keys)
                    ApplyDeletion(table, key.is_string() ? QString::fromStdString(key.get<std::string>())
                                                         : QString::fromStdString(key.dump()));
        }
    }
    FLastPullCursor = serverTime;
    SaveConfig();
}

void TQoSyncClient::applyPulledRows(const QString &table, const std::vector<const Json *> &rows)
{
    if (!isSyncTable(table.toStdString()))
        return;
    const std::string key(keyOf(table.toStdString()));
    for (size_t from = 0; from < rows.size(); from += size_t(BATCH)) {
        const size_t to = std::min(rows.size(), from + size_t(BATCH));
        QStringList keys;
        for (size_t i = from; i < to; ++i)
            keys << jsonStr(*rows[i], key.c_str());
        keys.removeAll(QString());
        const QHash<QString, LocalRow> local = localRows(m_db, table, keys);
        const Remembered remembered = rememberedVersions(m_db, table, keys);
        QStringList applied;
        for (size_t i = from; i < to; ++i) {
            const QString k = jsonStr(*rows[i], key.c_str());
            // A local edit not sent yet, as new as the pulled version or newer, stays; the next push sends it.
            if (const auto mine = local.find(k); mine != local.end() && !sameAsRemembered(remembered, *mine)
                && mine->updatedAt >= jsonStr(*rows[i], "updated_at").toStdString())
                continue;
            ApplyRow(table, *rows[i]);
            if (!k.isEmpty())
                applied << k;
        }
        rememberVersions(m_db, table, localRows(m_db, table, applied));
    }
}

QStringList TQoSyncClient::tableColumns(const QString &table)
{
    auto it = m_columns.find(table);
    if (it == m_columns.end()) {
        // Computed columns take no value.
        QStringList names;
        QSqlQuery q(m_db);
        q.prepare(QStringLiteral("SELECT COLUMN_NAME FROM information_schema.COLUMNS WHERE TABLE_SCHEMA = DATABASE() "
                                 "AND TABLE_NAME = ? AND IS_GENERATED = 'NEVER' ORDER BY ORDINAL_POSITION"));
        q.addBindValue(table);
        must(q, q.exec());
        while (q.next())
            names << q.value(0).toString();
        it = m_columns.insert(table, names);
    }
    return *it;
}

void TQoSyncClient::ApplyRow(const QString &table, const Json &row)
{
    if (!isSyncTable(table.toStdString()))
        return;
    // Only the table's own columns, in the table's own spelling, ever reach the statement.
    const QStringList own = tableColumns(table);
    QStringList columns;
    QVariantList values;
    for (const auto &[member, value] : row.items()) {
        const QString name = QString::fromStdString(member);
        if (name.compare(QLatin1String("owner_id"), Qt::CaseInsensitive) == 0)
            continue;
        const auto match = std::find_if(own.begin(), own.end(),
                                        [&](const QString &c) { return c.compare(name, Qt::CaseInsensitive) == 0; });
        if (match == own.end() || columns.contains(*match))
            continue;
        columns << *match;
        values << boundText(value);
    }
    if (columns.isEmpty())
        return;
    QStringList names, marks, updates;
    for (const QString &c : columns) {
        names << quoted(c);
        marks << QStringLiteral("?");
        updates << quoted(c) + QStringLiteral("=VALUES(") + quoted(c) + QLatin1Char(')');
    }
    const QString statement = QStringLiteral("INSERT INTO ") + quoted(table) + QStringLiteral(" (") + names.join(QLatin1Char(','))
                              + QStringLiteral(") VALUES (") + marks.join(QLatin1Char(','))
                              + QStringLiteral(") ON DUPLICATE KEY UPDATE ") + updates.join(QLatin1Char(','));
    QSqlQuery q(m_db);
    must(q, q.prepare(statement));
    for (const QVariant &v : values)
        q.addBindValue(v);
    must(q, q.exec());
}

void TQoSyncClient::ApplyDeletion(const QString &table, const QString &key)
{
    if (!isSyncTable(table.toStdString()))
        return;
    const std::string_view k = keyOf(table.toStdString());
    QSqlQuery q(m_db);
    must(q, q.prepare(QStringLiteral("DELETE FROM ") + quoted(table) + QStringLiteral(" WHERE ")
                      + quoted(QString::fromLatin1(k.data(), qsizetype(k.size()))) + QStringLiteral(" = :id")));
    q.bindValue(QStringLiteral(":id"), key);
    must(q, q.exec());
    QSqlQuery forget(m_db);
    must(forget, forget.prepare(QStringLiteral("DELETE FROM sync_versions WHERE table_name = ? AND row_key = ?")));
    forget.addBindValue(table);
    forget.addBindValue(key);
    must(forget, forget.exec());
}

QStringList TQoSyncClient::BlobColumns(const QString &table)
{
    QStringList out;
    for (const BlobColumn &b : kBlobColumns)
        if (b.table == table.toStdString())
            out << QString::fromLatin1(b.column.data(), qsizetype(b.column.size()));
    return out;
}

void TQoSyncClient::UploadBlob(const QString &table, const QString &column, const QString &key)
{
    const std::string_view k = keyOf(table.toStdString());
    QSqlQuery q(m_db);
    q.setForwardOnly(true);
    must(q, q.prepare(QStringLiteral("SELECT `") + column + QStringLiteral("` AS b FROM `") + table + QStringLiteral("` WHERE `")
                      + QString::fromLatin1(k.data(), qsizetype(k.size())) + QStringLiteral("` = :id")));
    q.bindValue(QStringLiteral(":id"), key);
    must(q, q.exec());
    if (!q.next() || q.isNull(0))
        return;
    const QByteArray bytes = q.value(0).toByteArray();
    q.finish();
    // Written by hand in one pass: the Base64 text needs no escaping beyond its line breaks.
    std::string body = "{\"table\":" + toWire(table.toStdString()) + ",\"column\":" + toWire(column.toStdString())
                       + ",\"source_id\":" + toWire(key.toStdString()) + ",\"data\":\"";
    body.reserve(body.size() + size_t(bytes.size()) / 57 * 80 + 80);
    b64::append(body, bytes.constData(), size_t(bytes.size()), "\\r\\n");
    body += "\"}";
    objectOf(transfer(QStringLiteral("POST"), QStringLiteral("/api/blob/upload"), body), QStringLiteral("POST"),
             QStringLiteral("/api/blob/upload"));
}

void TQoSyncClient::DownloadBlob(const QString &table, const QString &column, const QString &key)
{
    const QString path = QStringLiteral("/api/blob/download?table=") + table + QStringLiteral("&column=") + column
                         + QStringLiteral("&source_id=") + QString::fromLatin1(QUrl::toPercentEncoding(key));
    const Reply reply = transfer(QStringLiteral("GET"), path, {});
    // The reply is read without a JSON tree when it is a plain {"data":"..."};
    // any other shape goes through the full parser.
    QByteArray bytes;
    bool read = false;
    if (const auto members = b64::flatStrings(reply.body))
        if (const auto data = b64::member(*members, "data"))
            read = b64::decode(*data, bytes, true);
    if (!read) {
        const Json parsed = objectOf(reply, QStringLiteral("GET"), path);
        const auto data = parsed.find("data");
        if (data == parsed.end() || data->is_null())
            return;
        bytes = QByteArray::fromBase64(QByteArray::fromStdString(data->is_string() ? data->get<std::string>() : std::string()));
    }
    const std::string_view k = keyOf(table.toStdString());
    QSqlQuery q(m_db);
    must(q, q.prepare(QStringLiteral("UPDATE `") + table + QStringLiteral("` SET `") + column + QStringLiteral("` = :b WHERE ")
                      + QString::fromLatin1(k.data(), qsizetype(k.size())) + QStringLiteral(" = :id")));
    // An empty document stays an empty value, not NULL.
    q.bindValue(QStringLiteral(":b"), bytes.isNull() ? QByteArray("", 0) : bytes);
    q.bindValue(QStringLiteral(":id"), key);
    must(q, q.exec());
    // The document received is no local change to send back.
    QSqlQuery v(m_db);
    must(v, v.prepare(QStringLiteral("UPDATE sync_versions SET doc_digest = ? WHERE table_name = ? AND row_key = ?")));
    v.addBindValue(sha1(bytes.constData(), size_t(bytes.size())));
    v.addBindValue(table);
    v.addBindValue(key);
    must(v, v.exec());
}

void TQoSyncClient::SyncBlobs()
{
    b64::keepLargeBuffersInHeap();
    const int count = int(kSyncTables.size());
    int step = 0;
    for (const SyncTable &t : kSyncTables) {
        const QString table = QString::fromLatin1(t.name.data(), qsizetype(t.name.size()));
        DoProgress(QStringLiteral("blob"), ++step, count);
        const QStringList columns = BlobColumns(table);
        if (columns.isEmpty())
            continue;
        const QString key = QString::fromLatin1(t.key.data(), qsizetype(t.key.size()));
        const Json reply = HttpJson(QStringLiteral("GET"), QStringLiteral("/api/blob/manifest?table=") + table);
        const auto manifestIt = reply.find("manifest");
        const bool haveManifest = manifestIt != reply.end() && manifestIt->is_object();
        for (const QString &column : columns) {
            QList<QPair<QString, QString>> local;
            QHash<QString, QString> localMap;
            QSqlQuery q(m_db);
            q.setForwardOnly(true);
            must(q, q.exec(QStringLiteral("SELECT `") + key + QStringLiteral("` AS id, SHA1(`") + column + QStringLiteral("`) AS h FROM `")
                           + table + QStringLiteral("` WHERE `") + column + QStringLiteral("` IS NOT NULL")));
            while (q.next()) {
                const QString id = q.value(0).toString();
                if (!localMap.contains(id))
                    local.append({id, q.value(1).toString()});
                localMap.insert(id, q.value(1).toString());
            }
            q.finish();
            QList<QPair<QString, QString>> server;
            QHash<QString, QString> serverMap;
            if (haveManifest) {
                const auto member = manifestIt->find(column.toStdString());
                if (member != manifestIt->end() && member->is_object())
                    for (const auto &[id, digest] : member->items()) {
                        const QString k = QString::fromStdString(id);
                        const QString h = digest.is_string() ? QString::fromStdString(digest.get<std::string>())
                                                             : QString::fromStdString(digest.dump());
                        server.append({k, h});
                        serverMap.insert(k, h);
                    }
            }
            for (const auto &[id, digest] : local)
                if (serverMap.value(id, QStringLiteral("\x01")) != digest)
                    UploadBlob(table, column, id);
            for (const auto &[id, digest] : server)
                if (localMap.value(id, QStringLiteral("\x01")) != digest)
                    DownloadBlob(table, column, id);
        }
    }
}

} // namespace maktab::sync
