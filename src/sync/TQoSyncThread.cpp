/*
 * Runs one cloud synchronisation on a worker thread. The main connection's parameters arrive as
 * name=value text, which paramsText builds and parseParams reads back. run opens a MySQL
 * connection of its own, hands it to a TQoSyncClient and copies the outcome into FOk, FErr and
 * FErrDetail. Progress from the client goes through InternalProgress, which stores the stage and
 * numbers and then blocks the worker until SyncProgressToUI has called FUIProgress on the thread
 * that owns this object.
 */
#include "sync/TQoSyncThread.h"

#include "core/DbConnectOptions.h"
#include "sync/TQoSyncClient.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

namespace maktab::sync {

TQoSyncThread::TQoSyncThread(const QString &params, QObject *parent) : QThread(parent), FParams(params) {}

QString TQoSyncThread::paramsText(const DbParams &p)
{
    // The three text values go through one multi-argument arg call, which fills %3 to %5 in a
    // single pass, so a '%' inside the user name or password is not read as a later placeholder.
    return QStringLiteral("Server=%1\nPort=%2\nUser_Name=%3\nPassword=%4\nDatabase=%5")
        .arg(p.host).arg(p.port).arg(p.user, p.password, p.database);
}

DbParams TQoSyncThread::parseParams(const QString &text)
{
    DbParams p;
    for (const QString &line : text.split(QLatin1Char('\n'))) {
        // Splits at the first '=' only, so a password containing '=' keeps everything after it;
        // lines without '=' are skipped, and nothing is trimmed.
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq < 0)
            continue;
        const QString name = line.left(eq), value = line.mid(eq + 1);
        // Unknown names are ignored and missing ones keep DbParams's defaults; a Port that is not
        // a number becomes 0 through toInt.
        if (name == QLatin1String("Server"))
            p.host = value;
        else if (name == QLatin1String("Port"))
            p.port = value.toInt();
        else if (name == QLatin1String("User_Name"))
            p.user = value;
        else if (name == QLatin1String("Password"))
            p.password = value;
        else if (name == QLatin1String("Database"))
            p.database = value;
    }
    return p;
}

void TQoSyncThread::run()
{
    // Embedding this object's address keeps the name distinct in Qt's process-wide connection
    // registry while several sync threads exist.
    const QString name = QStringLiteral("sync-run-%1").arg(quintptr(this));
    {
        // The scope ends every QSqlDatabase handle before removeDatabase below, which Qt expects
        // when a connection is removed.
        const DbParams p = parseParams(FParams);
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QMYSQL"), name);
        setOfficeParams(db, p);
        if (!db.open()) {
            FOk = false;
            FErr = QStringLiteral("تعذّر الاتصال بقاعدة البيانات.");
            FErrDetail = db.lastError().text();
        } else {
            QSqlQuery(db).exec(QStringLiteral("SET NAMES utf8mb4"));
            try {
                // TrySync records its own outcome; anything thrown by the constructor,
                // ApplyAutoIncrement or past TrySync lands in the catch and is reported as a
                // database failure with e.what() as the detail.
                TQoSyncClient client(db);
                client.ApplyAutoIncrement();
                client.FOnProgress = [this](const QString &stage, int position, int max) {
                    InternalProgress(stage, position, max);
                };
                FOk = client.TrySync();
                FErr = client.FLastError;
                FErrDetail = client.FLastDetail;
            } catch (const std::exception &e) {
                FOk = false;
                FErr = QStringLiteral("تعذّرت المزامنة بسبب خطأ في قاعدة البيانات.");
                FErrDetail = QString::fromUtf8(e.what());
            }
            db.close();
        }
    }
    QSqlDatabase::removeDatabase(name);
}

void TQoSyncThread::InternalProgress(const QString &stage, int position, int max)
{
    m_stage = stage;
    m_position = position;
    m_max = max;
    // Only called from the worker: the blocking queued call makes it wait until the handler has
    // run, so the next report cannot overwrite m_stage and the counts while they are read.
    QMetaObject::invokeMethod(this, [this] { SyncProgressToUI(); }, Qt::BlockingQueuedConnection);
}

void TQoSyncThread::SyncProgressToUI()
{
    if (FUIProgress)
        FUIProgress(this, m_stage, m_position, m_max);
}

} // namespace maktab::sync
