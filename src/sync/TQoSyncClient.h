#pragma once
// The cloud synchronisation client: registers this installation with the
// office's sync account and exchanges changed rows and documents with the service.
#include <QHash>
#include <QList>
#include <QPair>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QString>
#include <QStringList>
#include <functional>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace maktab::sync {

using Json = nlohmann::ordered_json;

// A failed synchronisation step; the message is what TrySync records. A
// database failure carries an Arabic message and the server's words as detail.
class SyncError : public std::runtime_error {
public:
    explicit SyncError(const QString &message, const QString &detail = {})
        : std::runtime_error(message.toStdString()), m_message(message), m_detail(detail) {}
    QString message() const { return m_message; }
    QString detail() const { return m_detail; }

private:
    QString m_message;
    QString m_detail;
};

// Stage ("push", "pull", "blob" or empty when finished), position, maximum.
using TSyncProgressEvent = std::function<void(const QString &stage, int position, int max)>;

class TQoSyncClient {
public:
    static constexpr int BATCH = 300;

    // Works on `db` (a connection no other thread uses) and loads the configuration.
    explicit TQoSyncClient(const QSqlDatabase &db);

    // The configuration row (sync_config, id = 1); date-times as "yyyy-MM-dd hh:mm:ss" or empty.
    QString FBaseURL;
    QString FToken;
    QString FOwnerPhone;
    qint64 FDeviceId = 0;
    int FDeviceIndex = 0;
    int FMaxDevices = 50;
    QString FLastPushCursor;
    QString FLastPullCursor;
    QString FLastSyncAt;
    QString FLastSyncStatus;
    QString FLastError;
    QString FLastDetail; // a database failure's own words (not stored)
    TSyncProgressEvent FOnProgress;

    QSqlDatabase database() const { return m_db; }

    void LoadConfig();
    void SaveConfig();
    bool isRegistered() const { return !FToken.isEmpty() && FDeviceIndex > 0; }

    // Transport: one request, the reply as a JSON object; throws SyncError.
    Json HttpJson(const QString &method, const QString &path, const Json *body = nullptr);
    Json HttpJsonStr(const QString &method, const QString &path, const QByteArray &body);

    bool Login(const QString &phone, const QString &password);
    void Register(const QString &name, const QString &phone, const QString &password);
    void ActivateDevice(const QString &computerId, const QString &computerName);
    void ApplyAutoIncrement();

    void SyncNow();  // throws SyncError
    bool TrySync();  // records the outcome in sync_config

    // Steps, reachable for tests.
    void PushAll();
    QString PushChunk(const QString &table, const Json &rows, const Json &deletions);
    Json RowToJson(const QSqlRecord &record) const;
    void PullAll();
    void ApplyRow(const QString &table, const Json &row);
    void ApplyDeletion(const QString &table, const QString &key);
    // Of live cases sharing a number and year, the lowest key holds the number.
    void settleSharedNumbers();

    // What the lawyer should know after a run, in Arabic: cases sharing a
    // number, pulled rows kept aside. Empty when nothing.
    QStringList notices();

    static QStringList BlobColumns(const QString &table);
    void UploadBlob(const QString &table, const QString &column, const QString &key);
    void DownloadBlob(const QString &table, const QString &column, const QString &key);
    void SyncBlobs();

    // A text that stays the same for this computer and office database.
    QString computerIdentifier() const;
    // The computer's name (COMPUTERNAME, else the host name).
    static QString computerName();

    // JSON dumped as the wire wants it: no blanks, \u escapes outside ASCII.
    static std::string toWire(const Json &value);
    // Base64 in lines of 76 characters separated by CR LF.
    static QByteArray base64Lines(const QByteArray &bytes);

    // Candidate rows of a later push reach this far before the previous
    // push's start on the office's clock (a save committed late, a clock step).
    static constexpr int kPushMarginSeconds = 600;

private:
    void DoProgress(const QString &stage, int position, int max);
    QStringList tableColumns(const QString &table);
    // A reply whose status is 2xx; its body as sent.
    struct Reply {
        int status = 0;
        std::string body;
        QString text() const { return QString::fromUtf8(body.data(), qsizetype(body.size())); }
    };
    Reply transfer(const QString &method, const QString &path, std::string_view body);
    static Json objectOf(const Reply &reply, const QString &method, const QString &path);
    QString pushRows(const QString &table, const std::vector<std::string> &rows);
    void applyPulledRows(const QString &table, const std::vector<const Json *> &rows);
    // Writes a pulled row by its key; the database's reason when its values are refused.
    QString writeRow(const QString &table, const Json &row, bool exists);
    // Pulled new rows of one shape in one statement; false when not (or refused).
    bool insertTogether(const QString &table, const std::vector<const Json *> &rows);
    void columnsOf(const QString &table, const Json &row, QStringList &columns, QVariantList &values, QVariant &key);
    void keepAside(const QString &table, const QString &key, const Json &row, const QString &reason);

    QSqlDatabase m_db;
    QHash<QString, QStringList> m_columns;
    QHash<QString, QSqlQuery> m_statements; // prepared while a pull runs
};

} // namespace maktab::sync
