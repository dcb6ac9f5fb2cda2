#pragma once
#include <QByteArray>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <functional>

namespace maktab {

class WebSyncClient;

// Decodes hexadecimal text (either case) into bytes; an odd last digit is a
// byte of its own. `ok` false, and nothing returned, on any other character.
QByteArray xHexToBin(const QString &text, bool *ok = nullptr);

// What a run reports, from whichever thread it runs on.
struct WebSyncReport {
    std::function<void(const QString &)> log;
    std::function<void(int)> progressMax;
    std::function<void(int)> progressPos;
};

// Which passes a manual run makes.
struct WebSyncChoice {
    bool downDocuments = false;
    bool downData = false;
    bool recheckAll = false;
    bool upDocuments = false;
    bool upData = false;
};

// The older web synchronisation: changed rows go up in batches, rows changed
// on the web come down into the local tables. Works on the connection it is
// given (a worker's own one for the scheduled run).
class WebSync {
public:
    WebSync(QSqlDatabase db, WebSyncClient &client, WebSyncReport report);

    static inline const QString kZeroTime = QStringLiteral("1899-12-30 00:00:00");
    static constexpr int kDataBatch = 100;
    static constexpr int kDocumentBatch = 2;

    // Local table -> web table, for the tables the synchronisation knows.
    static QString webTable(const QString &localTable);
    static const QStringList &scheduledUploads();
    static const QStringList &scheduledDownloads();
    static const QStringList &manualDataDownloads();
    static const QStringList &manualDataUploads();
    static const QStringList &documentTables();

    // Uploads the rows of `table` changed after `time`; false when a request
    // failed (logged). Throws DbError when the rows cannot be read.
    bool Sync_table_up(const QString &table, const QString &time, int batch, const QString &webTable);
    // Downloads the rows of `webTable` changed on the web after `time` into
    // `table`; false when the request failed (logged). Row failures are logged and skipped.
    bool Sync_table_down(const QString &time, const QString &table, const QString &webTable);

    // The scheduled run: uploads, then downloads; the times advance only for
    // a phase that went through.
    void UpDownData();
    // The run of the window's start button.
    void manualRun(const WebSyncChoice &choice);

private:
    QString now() const;
    QString timeText(const QVariant &v) const;
    void setTriggers(bool on);
    void stamp(const char *column, const QString &time);
    void log(const QString &line) const;

    QSqlDatabase m_db;
    WebSyncClient &m_client;
    WebSyncReport m_report;
};

} // namespace maktab
