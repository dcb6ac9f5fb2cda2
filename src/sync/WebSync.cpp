/*
 * Moves the office tables' rows to and from the web server. Sync_table_up reads rows changed after
 * a given time in batches ordered by (updated_at, key) and uploads each batch as a JSON array.
 * Sync_table_down downloads rows changed since a time and writes each one locally, keyed by its
 * first member. UpDownData (scheduled) and manualRun (the user's choice) call these table by
 * table, switch triggers off through a session variable while pulling, and move the times in
 * bureau row 1 to the run's start only for phases that succeeded.
 */
#include "sync/WebSync.h"

#include "core/Dates.h"
#include "core/DbError.h"
#include "core/Sql.h"
#include "sync/SyncTables.h"
#include "sync/WebSyncClient.h"

#include <QElapsedTimer>
#include <QSqlRecord>
#include <QTime>
#include <nlohmann/json.hpp>
#include <stdexcept>

namespace maktab {

using json = nlohmann::ordered_json;

namespace {

// Local table name paired with its web endpoint name; webTable searches it in order and gives an
// empty name for a table not listed.
const QList<std::pair<QString, QString>> kTables = {
    {QStringLiteral("nature"), QStringLiteral("natures")},     {QStringLiteral("affaire"), QStringLiteral("affaires")},
    {QStringLiteral("alert"), QStringLiteral("alerts")},       {QStringLiteral("client"), QStringLiteral("clients")},
    {QStringLiteral("paiement"), QStringLiteral("paiements")}, {QStringLiteral("court"), QStringLiteral("courts")},
    {QStringLiteral("retard"), QStringLiteral("retards")},     {QStringLiteral("deadlines"), QStringLiteral("deadlines")},
    {QStringLiteral("annexe"), QStringLiteral("annexes")},     {QStringLiteral("formular"), QStringLiteral("formulars")},
    {QStringLiteral("report"), QStringLiteral("reports")},
};

// Documents travel as hexadecimal text inside the rows.
bool isDocumentColumn(const QString &table, const QString &column)
{
    // On download these columns' hexadecimal text is turned back into bytes; on upload,
    // uploadSelect wraps them in hex() for the three document tables.
    return (table == QLatin1String("user") && column == QLatin1String("photo"))
           || ((table == QLatin1String("annexe") || table == QLatin1String("report")) && column == QLatin1String("Bfile"))
           || (table == QLatin1String("formular") && column == QLatin1String("fo_file"));
}

QString uploadSelect(const QString &table)
{
    // Document tables list their columns explicitly so the file column can pass through hex();
    // every select ends with a space so a where clause can be appended.
    if (table == QLatin1String("annexe"))
        return QStringLiteral("SELECT `annexe`.`an_id`,`annexe`.`an_nom`,`annexe`.`an_bath`,`annexe`.`an_aff`,"
                              "hex(`annexe`.`Bfile`) as `Bfile`,`annexe`.`Ext`,`annexe`.`created_at`,"
                              "`annexe`.`updated_at`,`annexe`.`deleted` FROM `annexe` ");
    if (table == QLatin1String("formular"))
        return QStringLiteral("SELECT `formular`.`fo_id`,`formular`.`fo_nom`,`formular`.`fo_path`,`formular`.`fo_type`,"
                              "hex(`formular`.`fo_file`) as `fo_file`,`formular`.`Ext`,`formular`.`created_at`,"
                              "`formular`.`updated_at`,`formular`.`deleted` FROM `formular` ");
    if (table == QLatin1String("report"))
        return QStringLiteral("SELECT `report`.`an_id`,`report`.`an_aff`,`report`.`an_nom`,`report`.`an_bath`,"
                              "hex(`report`.`Bfile`) as `Bfile`,`report`.`Ext`,`report`.`created_at`,"
                              "`report`.`updated_at`,`report`.`deleted` FROM `report` ");
    return QStringLiteral("select * from `%1` ").arg(table);
}

// Null becomes JSON null and a bool becomes 1 or 0; anything else not a date or time goes out as
// its text, so an integer 42 is sent as the string "42".
json jsonValue(const QVariant &v)
{
    if (v.isNull())
        return nullptr;
    switch (v.metaType().id()) {
    case QMetaType::Bool:
        return v.toBool() ? 1 : 0;
    case QMetaType::QDate:
        return v.toDate().toString(QStringLiteral("yyyy-MM-dd")).toStdString();
    // Formatted without a time zone, as the value reads locally.
    case QMetaType::QDateTime:
        return v.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).toStdString();
    case QMetaType::QTime:
        return v.toTime().toString(QStringLiteral("HH:mm:ss")).toStdString();
    default:
        return v.toString().toStdString();
    }
}

struct Column {
    QString name;
    QString type;
};

// The table's own columns that can be written (generated ones left out).
QList<Column> writableColumns(const QSqlDatabase &db, const QString &table)
{
    QList<Column> out;
    // Column types are lowercased so columnValue can compare them exactly; an EXTRA of "VIRTUAL
    // GENERATED" or "STORED GENERATED" drops the column.
    QSqlQuery q = sql::exec(db,
                            QStringLiteral("SELECT COLUMN_NAME, DATA_TYPE, EXTRA FROM information_schema.COLUMNS "
                                           "WHERE TABLE_SCHEMA = DATABASE() AND TABLE_NAME = ? ORDER BY ORDINAL_POSITION"),
                            {table});
    while (q.next())
        if (!q.value(2).toString().contains(QLatin1String("GENERATED"), Qt::CaseInsensitive))
            out << Column{q.value(0).toString(), q.value(1).toString().toLower()};
    return out;
}

// Strings pass as they are and bools as 1 or 0; anything else is its JSON text, so the number 5
// gives "5" and null gives "null".
QString memberText(const json &v)
{
    if (v.is_string())
        return QString::fromStdString(v.get<std::string>());
    if (v.is_boolean())
        return v.get<bool>() ? QStringLiteral("1") : QStringLiteral("0");
    return QString::fromStdString(v.dump());
}

// A null of a given type, so the driver binds NULL with that column kind.
QVariant nullOf(QMetaType::Type t) { return QVariant(QMetaType(t)); }

// JSON null gives a typed NULL. Document columns are decoded from hex, with invalid hex stored as
// NULL. Date, datetime and timestamp columns go through StrToDate. Any other column takes the
// member's text.
QVariant columnValue(const QString &table, const Column &c, const json &v)
{
    const bool document = isDocumentColumn(table, c.name);
    if (v.is_null())
        return nullOf(document ? QMetaType::QByteArray : QMetaType::QString);
    const QString text = memberText(v);
    if (document) {
        bool ok = false;
        const QByteArray bytes = xHexToBin(text, &ok);
        return ok ? QVariant(bytes) : nullOf(QMetaType::QByteArray);
    }
    const bool date = c.type == QLatin1String("date");
    if (date || c.type == QLatin1String("datetime") || c.type == QLatin1String("timestamp")) {
        try {
            const QDateTime t = StrToDate(text);
            return date ? QVariant(t.date()) : QVariant(t);
        } catch (const std::invalid_argument &) {
            // A zero date that will not parse is stored as 1899-12-30 in date and datetime
            // columns; any other unparsable text becomes NULL.
            static const QStringList zero = {QStringLiteral("0000-00-00"), QStringLiteral("0000-00-00 00:00:00"),
                                             QStringLiteral("1899-12-30"), QStringLiteral("1899-12-30 00:00:00")};
            // A timestamp cannot hold the zero date: it stays empty.
            if (zero.contains(text) && c.type != QLatin1String("timestamp"))
                return date ? QVariant(QDate(1899, 12, 30)) : QVariant(QDateTime(QDate(1899, 12, 30), QTime(0, 0)));
            return nullOf(date ? QMetaType::QDate : QMetaType::QDateTime);
        }
    }
    return text;
}

QString quoted(const QString &identifier) { return QLatin1Char('`') + identifier + QLatin1Char('`'); }

// The elapsed milliseconds as a clock time, for example 83250 ms gives "00:01:23.250".
QString elapsed(const QElapsedTimer &t) { return QTime(0, 0).addMSecs(int(t.elapsed())).toString(QStringLiteral("HH:mm:ss.zzz")); }

const QString kUpStart = QStringLiteral("بداية عملية نقل المعلومات من السرفر المحلي إلى سرفر الويب");
const QString kDownStart = QStringLiteral("بداية عملية جلب البيانات الجديدة من سرفر الويب إلى السرفر المحلي");

} // namespace

// Two digits make one byte, upper or lower case. Any other character makes the result empty with
// ok false. Empty text gives an empty array with ok true. An odd last digit becomes a byte of its
// own value, so "ABC" gives 0xAB then 0x0C.
QByteArray xHexToBin(const QString &text, bool *ok)
{
    auto digit = [](QChar c) -> int {
        const ushort u = c.unicode();
        if (u >= '0' && u <= '9')
            return u - '0';
        if (u >= 'A' && u <= 'F')
            return u - 'A' + 10;
        if (u >= 'a' && u <= 'f')
            return u - 'a' + 10;
        return -1;
    };
    QByteArray out;
    out.reserve((text.size() + 1) / 2);
    for (int i = 0; i < text.size(); i += 2) {
        const int hi = digit(text.at(i));
        const int lo = i + 1 < text.size() ? digit(text.at(i + 1)) : 0;
        if (hi < 0 || lo < 0) {
            if (ok)
                *ok = false;
            return {};
        }
        out.append(char(i + 1 < text.size() ? (hi << 4) | lo : hi));
    }
    if (ok)
        *ok = true;
    return out;
}

// The client is held by reference, so it must outlive this object, as it does inside the worker
// lambda.
WebSync::WebSync(QSqlDatabase db, WebSyncClient &client, WebSyncReport report)
    : m_db(std::move(db))
    , m_client(client)
    , m_report(std::move(report))
{
}

QString WebSync::webTable(const QString &localTable)
{
    for (const auto &[local, web] : kTables)
        if (local == localTable)
            return web;
    return {};
}

const QStringList &WebSync::scheduledUploads()
{
    // The scheduled upload sends seven tables; the scheduled download below takes six of them,
    // without deadlines.
    static const QStringList t{QStringLiteral("affaire"), QStringLiteral("alert"), QStringLiteral("client"),
                               QStringLiteral("paiement"), QStringLiteral("court"), QStringLiteral("retard"),
                               QStringLiteral("deadlines")};
    return t;
}

const QStringList &WebSync::scheduledDownloads()
{
    static const QStringList t{QStringLiteral("affaire"), QStringLiteral("alert"), QStringLiteral("client"),
                               QStringLiteral("paiement"), QStringLiteral("court"), QStringLiteral("retard")};
    return t;
}

const QStringList &WebSync::manualDataDownloads()
{
    // The manual download adds nature and deadlines to the scheduled set, and court is left out.
    static const QStringList t{QStringLiteral("nature"), QStringLiteral("affaire"), QStringLiteral("alert"),
                               QStringLiteral("client"), QStringLiteral("paiement"), QStringLiteral("deadlines"),
                               QStringLiteral("retard")};
    return t;
}

const QStringList &WebSync::manualDataUploads() { return scheduledUploads(); }

const QStringList &WebSync::documentTables()
{
    // Document tables are moved only by a manual run, each with its own pair of times in bureau.
    static const QStringList t{QStringLiteral("annexe"), QStringLiteral("formular"), QStringLiteral("report")};
    return t;
}

void WebSync::log(const QString &line) const
{
    if (m_report.log)
        m_report.log(line);
}

bool WebSync::Sync_table_up(const QString &table, const QString &time, int batch, const QString &web)
{
    // An empty time means every row, from kZeroTime.
    const QString since = time.isEmpty() ? kZeroTime : time;
    const std::string_view k = sync::keyOf(table.toStdString());
    const QString key = QLatin1Char('`') + QString::fromLatin1(k.data(), qsizetype(k.size())) + QLatin1Char('`');
    // Counted once for the progress maximum; rows saved while the upload runs can make the number
    // sent differ from it.
    const int count = sql::scalar(m_db, QStringLiteral("SELECT COUNT(*) FROM `%1` WHERE updated_at > ?").arg(table), {since}).toInt();
    if (m_report.progressMax)
        m_report.progressMax(count);
    if (m_report.progressPos)
        m_report.progressPos(0);
    // Read and sent one batch at a time, in (stamp, key) order: memory holds a batch, never the table.
    QVariant lastStamp, lastKey;
    int sent = 0;
    for (bool first = true;; first = false) {
        // Later batches resume strictly after the last (updated_at, key) pair sent, so equal
        // stamps split across two batches are neither repeated nor skipped.
        QString filter = QStringLiteral(" where updated_at > ?");
        QVariantList values{since};
        if (!first) {
            filter += QStringLiteral(" AND (updated_at > ? OR (updated_at = ? AND %1 > ?))").arg(key);
            values << lastStamp << lastStamp << lastKey;
        }
        // The key comes from sync::keyOf and is the tiebreaker. With 650 changed rows and batch
        // 300, three batches of 300, 300 and 50 go out, and the short last one ends the loop.
        QSqlQuery q = sql::exec(m_db, uploadSelect(table) + filter + QStringLiteral(" ORDER BY updated_at, %1 LIMIT %2").arg(key).arg(batch),
                                values);
        const QSqlRecord rec = q.record();
        const int stampAt = rec.indexOf(QStringLiteral("updated_at"));
        const int keyAt = rec.indexOf(QString::fromLatin1(k.data(), qsizetype(k.size())));
        json arr = json::array();
        while (q.next()) {
            json row = json::object();
            for (int i = 0; i < rec.count(); ++i)
                row[rec.fieldName(i).toStdString()] = jsonValue(q.value(i));
            arr.push_back(std::move(row));
            // Rows arrive in (stamp, key) order, so the last row read holds the position the next
            // batch starts from.
            lastStamp = q.value(stampAt);
            lastKey = q.value(keyAt);
        }
        const int rows = int(arr.size());
        // A table without changes still sends its one empty batch.
        if (rows == 0 && !first)
            break;
        QString error;
        // A refused batch ends the table; batches already accepted stay uploaded.
        if (!m_client.upload(web, QByteArray::fromStdString(arr.dump()), &error)) {
            log(QStringLiteral("خطا في رفع سجلات الجدول <") + web + QStringLiteral("> : ") + error);
            return false;
        }
        sent += rows;
        // Positions move only for tables of at least one batch; smaller ones stay at 0.
        if (m_report.progressPos && count >= batch)
            m_report.progressPos(sent);
        if (rows < batch)
            break;
    }
    log(QStringLiteral("تم الإنتهاء من رفع   ") + QString::number(sent) + QStringLiteral(" سجل من الجدول <") + table
        + QLatin1Char('>'));
    return true;
}

bool WebSync::Sync_table_down(const QString &time, const QString &table, const QString &web)
{
    QByteArray body;
    QString error;
    json rows;
    if (m_client.download(web, time.isEmpty() ? kZeroTime : time, &body, &error)) {
        // Parses without exceptions; invalid text yields a discarded value, which fails the array
        // check below.
        rows = json::parse(body.constData(), body.constData() + body.size(), nullptr, false);
        if (!rows.is_array())
            error = QStringLiteral("the reply is not a JSON array");
    }
    if (!error.isEmpty()) {
        log(QStringLiteral("error in download table <") + web + QStringLiteral("> : ") + error);
        return false;
    }
    // Local column names are matched case-insensitively to the members' names, and members naming
    // no writable column are skipped.
    const QList<Column> columns = writableColumns(m_db, table);
    auto column = [&columns](const QString &name) -> const Column * {
        for (const Column &c : columns)
            if (c.name.compare(name, Qt::CaseInsensitive) == 0)
                return &c;
        return nullptr;
    };
    // The maximum is set only for a non-empty reply, so an empty table leaves the bar as the
    // previous table set it.
    if (!rows.empty() && m_report.progressMax)
        m_report.progressMax(int(rows.size()));
    int done = 0;
    for (const json &row : rows) {
        if (m_report.progressPos)
            m_report.progressPos(++done);
        QString id;
        try {
            // The row's first member is its key, both the column looked up and the value searched
            // for; any DbError for this row is logged with that id and the loop goes on.
            if (!row.is_object() || row.empty())
                throw DbError(QStringLiteral("not a row"));
            id = memberText(row.begin().value());
            const Column *key = column(QString::fromStdString(row.begin().key()));
            if (!key)
                throw DbError(QStringLiteral("unknown key column"));
            // Every member but the web side's own last one, into the local column of its name.
            QStringList names;
            QVariantList values;
            size_t i = 0;
            for (auto it = row.begin(); it != row.end() && i + 1 < row.size(); ++it, ++i) {
                const Column *c = column(QString::fromStdString(it.key()));
                if (!c)
                    continue;
                names << quoted(c->name);
                values << columnValue(table, *c, it.value());
            }
            // Update when the key already exists locally, insert otherwise.
            const bool exists = sql::scalar(m_db, QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2 = ?")
                                                      .arg(quoted(table), quoted(key->name)),
                                            {id})
                                    .toInt()
                                > 0;
            if (exists) {
                // Joining with " = ?, " plus the trailing " = ?" in the format gives, for names
                // `x` and `y`, UPDATE `t` SET `x` = ?, `y` = ? WHERE `k` = ?.
                sql::exec(m_db, QStringLiteral("UPDATE %1 SET %2 = ? WHERE %3 = ?")
                                    .arg(quoted(table), names.join(QStringLiteral(" = ?, ")), quoted(key->name)),
                          values + QVariantList{id});
            } else {
                QStringList marks;
                for (int n = 0; n < names.size(); ++n)
                    marks << QStringLiteral("?");
                sql::exec(m_db, QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                    .arg(quoted(table), names.join(QLatin1Char(',')), marks.join(QLatin1Char(','))),
                          values);
            }
        } catch (const DbError &) {
            log(QStringLiteral("except : ID =") + id);
        }
    }
    // The count is of rows received, including any logged as failed, and the table counts as done
    // even then.
    log(QStringLiteral("تم تحميل ") + QString::number(int(rows.size())) + QStringLiteral(" سجل من الجدول <") + table
        + QLatin1Char('>'));
    return true;
}

QString WebSync::now() const
{
    // The database server's clock, the same clock the stored sync times are compared with.
    return sql::scalar(m_db, QStringLiteral("SELECT DATE_FORMAT(NOW(), '%Y-%m-%d %H:%i:%s')")).toString();
}

QString WebSync::timeText(const QVariant &v) const
{
    // A missing or NULL time means every row, from kZeroTime.
    if (v.isNull() || !v.isValid())
        return kZeroTime;
    return v.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

void WebSync::setTriggers(bool on)
{
    // A session variable lives on this connection alone, so other connections are not affected.
    sql::execPlain(m_db, on ? QStringLiteral("SET @disable_triggers = 0;") : QStringLiteral("SET @disable_triggers = 1;"));
}

void WebSync::stamp(const char *column, const QString &time)
{
    // The column name is put into the text because a placeholder cannot name a column; callers
    // pass only fixed names.
    sql::exec(m_db, QStringLiteral("update bureau set %1 = ? where id=1").arg(QLatin1String(column)), {time});
}

void WebSync::UpDownData()
{
    // Times advance to the start of the run, and only for a phase that went
    // through: rows changed meanwhile, or refused by the web, go next time.
    bool upOk = false;
    bool downOk = false;
    try {
        // Without bureau row 1 both times are kZeroTime and every row moves.
        QSqlQuery q = sql::exec(m_db, QStringLiteral("SELECT last_sync_down, last_sync_up FROM bureau WHERE id = 1"));
        const bool found = q.next();
        const QString down = timeText(found ? q.value(0) : QVariant());
        const QString up = timeText(found ? q.value(1) : QVariant());
        const QString start = now();
        log(kUpStart);
        QElapsedTimer timer;
        timer.start();
        try {
            // A failed request ends the run: the next one starts over, having cost one request.
            upOk = true;
            // The first table that fails stops the upload phase, and no download follows.
            for (const QString &t : scheduledUploads())
                if (!Sync_table_up(t, up, kDataBatch, webTable(t))) {
                    upOk = false;
                    break;
                }
            log(QStringLiteral("إنتهت عملية النقل .......................(") + elapsed(timer) + QLatin1Char(')'));
        } catch (const DbError &e) {
            upOk = false;
            log(QStringLiteral("خطا في تحديث البيانات(") + e.message() + QLatin1Char(')'));
            // Rethrown to the outer catch, which skips the downloads and the stamps.
            throw;
        }
        if (!upOk)
            return; // nothing was switched off yet; no time moves
        log(kDownStart);
        // Triggers are off only while pulled rows are written, and are switched back on before the
        // stamps.
        setTriggers(false);
        timer.restart();
        try {
            downOk = true;
            // A failed table stops the download phase; the upload time still moves when the upload
            // phase went through.
            for (const QString &t : scheduledDownloads())
                if (!Sync_table_down(down, t, webTable(t))) {
                    downOk = false;
                    break;
                }
            log(QStringLiteral("إنتهت عملية جلب البيانات...................(") + elapsed(timer) + QLatin1Char(')'));
        } catch (const DbError &e) {
            downOk = false;
            log(QStringLiteral("Exception message = ") + e.message());
        }
        setTriggers(true);
        if (upOk)
            stamp("last_sync_up", start);
        if (downOk)
            stamp("last_sync_down", start);
    } catch (const DbError &) {
        // Logged above, or the connection itself is gone.
    }
    // Runs on every path, including an exception after triggers were switched off; a failure here
    // is ignored.
    try {
        setTriggers(true);
    } catch (const DbError &) {
    }
}

void WebSync::manualRun(const WebSyncChoice &c)
{
    try {
        // With recheckAll set, all four times stay at kZeroTime and every row is moved again.
        QString down = kZeroTime, docDown = kZeroTime, up = kZeroTime, docUp = kZeroTime;
        if (!c.recheckAll) {
            QSqlQuery q = sql::exec(m_db, QStringLiteral("SELECT last_sync_down, last_sync_doc_down, last_sync_up, "
                                                         "last_sync_doc_up FROM bureau WHERE id = 1"));
            if (q.next()) {
                down = timeText(q.value(0));
                docDown = timeText(q.value(1));
                up = timeText(q.value(2));
                docUp = timeText(q.value(3));
            }
        }
        const QString start = now();
        // Each flag starts as whether its part was chosen, so a part not chosen never moves its
        // time.
        bool downDataOk = c.downData, downDocOk = c.downDocuments, upDataOk = c.upData, upDocOk = c.upDocuments;
        try {
            QElapsedTimer timer;
            // Manual runs download first and then upload, the reverse of the scheduled order.
            if (c.downData || c.downDocuments) {
                log(kDownStart);
                setTriggers(false);
                timer.start();
                if (c.downData)
                    for (const QString &t : manualDataDownloads())
                        downDataOk = Sync_table_down(down, t, webTable(t)) && downDataOk;
                if (c.downDocuments)
                    for (const QString &t : documentTables())
                        downDocOk = Sync_table_down(docDown, t, webTable(t)) && downDocOk;
                log(QStringLiteral("إنتهت عملية جلب البيانات...................(") + elapsed(timer) + QLatin1Char(')'));
            }
            if (c.upData || c.upDocuments) {
                log(kUpStart);
                // Restarting the timer makes the logged time cover the upload phase alone.
                timer.start();
                if (c.upData)
                    for (const QString &t : manualDataUploads())
                        upDataOk = Sync_table_up(t, up, kDataBatch, webTable(t)) && upDataOk;
                if (c.upDocuments)
                    for (const QString &t : documentTables())
                        upDocOk = Sync_table_up(t, docUp, kDocumentBatch, webTable(t)) && upDocOk;
                log(QStringLiteral("إنتهت عملية النقل .......................(") + elapsed(timer) + QLatin1Char(')'));
            }
        } catch (const DbError &e) {
            // Any database error keeps all four times where they were.
            downDataOk = downDocOk = upDataOk = upDocOk = false;
            log(QStringLiteral("except : ID =") + e.message());
        }
        setTriggers(true);
        if (upDataOk)
            stamp("last_sync_up", start);
        if (downDataOk)
            stamp("last_sync_down", start);
        if (upDocOk)
            stamp("last_sync_doc_up", start);
        if (downDocOk)
            stamp("last_sync_doc_down", start);
        // Reached after the stamps whether or not any part succeeded, unless a stamp itself
        // throws.
        m_client.setLastSync();
    } catch (const DbError &e) {
        log(QStringLiteral("except : ID =") + e.message());
    }
    try {
        // Triggers are switched on again even when reading bureau or stamping threw; a failure
        // here is ignored.
        setTriggers(true);
    } catch (const DbError &) {
    }
}

} // namespace maktab
