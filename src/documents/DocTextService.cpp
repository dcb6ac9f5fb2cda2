/*
 * Reads document text in the background: a Worker living on the service's own thread runs passes,
 * each on a fresh database connection. wake is called by a five-minute timer and by a single-shot
 * timer that data changes restart. It queues at most one pass at a time through the worker's
 * m_queued flag. A pass takes the office's named server lock without waiting, lists pending
 * documents, extracts each one's bytes and stores the result. The shared m_cancel flag, set by
 * stop, ends both the pass and any extraction in progress.
 */
#include "documents/DocTextService.h"

#include "core/DataChanges.h"
#include "core/DbError.h"
#include "core/Sql.h"
#include "db/OfficeRepair.h"
#include "db/ScopedConnection.h"
#include "documents/DocTextStore.h"

#include <QCryptographicHash>
#include <QMutex>
#include <QPointer>
#include <QSet>
#include <QTimer>

namespace maktab {

class DocTextService::Worker : public QObject {
public:
    // m_cancel refers to the service's flag, so stop reaches a pass already running.
    Worker(const DbParams &params, std::atomic_bool &cancel) : m_params(params), m_cancel(cancel) {}

    void setParams(const DbParams &p)
    {
        // setParams runs on the caller's thread while pass reads on the worker thread; the mutex
        // guards the copy.
        QMutexLocker l(&m_mutex);
        m_params = p;
    }

    // One pass: every document without text, until none is left or the service stops.
    int pass()
    {
        // Cleared first so a wake arriving during this pass queues another one.
        m_queued = false;
        DbParams params;
        {
            QMutexLocker l(&m_mutex);
            params = m_params;
        }
        int stored = 0;
        db::ScopedConnection c(params, params.database);
        if (!c.isOpen())
            return 0;
        try {
            // A zero timeout gives up at once when the lock is held elsewhere; any result but 1
            // ends the pass with nothing stored.
            if (sql::scalar(c.db(), QStringLiteral("SELECT GET_LOCK(?, 0)"), {lockName(params.database)}).toInt() != 1)
                return 0;   // another workstation is reading
            db::ensureDocText(c.db());
            DocTextStore store(c.db());
            // Only the first pass clears orphans, and it alone lists earlier failures again.
            if (m_first)
                store.removeOrphans();
            TextExtractor extractor(&m_cancel);
            QSet<QString> tried;
            while (!m_cancel.load()) {
                // Those tried already this pass (failed, or changed while read) stay listed: look past them.
                const QList<PendingText> todo = store.pending(int(tried.size()) + 20, m_first);
                bool progressed = false;
                for (const PendingText &p : todo) {
                    if (m_cancel.load())
                        break;
                    // Kind is part of the key because pleadings and attachments are numbered in
                    // separate tables.
                    const QString key = QStringLiteral("%1/%2").arg(int(p.kind)).arg(p.id);
                    if (tried.contains(key))
                        continue;   // read once per pass, whatever came of it
                    tried.insert(key);
                    progressed = true;
                    QByteArray digest;
                    const std::optional<QByteArray> bytes = store.bytes(p.kind, p.id, &digest);
                    // The document was deleted or lost its bytes since it was listed.
                    if (!bytes)
                        continue;
                    const ExtractedText text = extractor.extract(*bytes, p.ext);
                    if (m_cancel.load())
                        break;   // a stopped reading is no failure: it is read again later
                    // A false result means the bytes changed during reading; the document stays
                    // pending and is read again next pass.
                    if (store.store(p.kind, p.id, digest, text))
                        ++stored;
                }
                // A batch with nothing untried means only tried documents are left.
                if (!progressed)
                    break;
            }
            m_first = false;
            sql::scalar(c.db(), QStringLiteral("SELECT RELEASE_LOCK(?)"), {lockName(params.database)});
        } catch (const DbError &) {
            // The next pass tries again; the documents are untouched.
        }
        return stored;
    }

    // Public so wake, on the service's thread, can test and set it.
    std::atomic_bool m_queued{false};

private:
    QMutex m_mutex;
    DbParams m_params;
    std::atomic_bool &m_cancel;
    // True until the first pass that reaches the lock completes.
    bool m_first = true;
};

QString DocTextService::lockName(const QString &office)
{
    // The MD5 hex makes every lock name the same 47 characters, whatever the office name.
    return QStringLiteral("maktab.doctext.")
           + QString::fromLatin1(QCryptographicHash::hash(office.toUtf8(), QCryptographicHash::Md5).toHex());
}

DocTextService::DocTextService(const DbParams &params, QObject *parent)
    : QObject(parent)
    , m_worker(new Worker(params, m_cancel))
    , m_timer(new QTimer(this))
    , m_soon(new QTimer(this))
{
    m_thread.setObjectName(QStringLiteral("document text"));
    // The worker has no parent so it can move to the thread; it is deleted on that thread once the
    // thread finishes.
    m_worker->moveToThread(&m_thread);
    connect(&m_thread, &QThread::finished, m_worker, &QObject::deleteLater);
    m_thread.start(QThread::LowPriority);
    m_timer->setInterval(kPassIntervalMs);
    connect(m_timer, &QTimer::timeout, this, &DocTextService::wake);
    m_timer->start();
    // Saves come in bursts: one pass a little after the last.
    m_soon->setSingleShot(true);
    m_soon->setInterval(2000);
    connect(m_soon, &QTimer::timeout, this, &DocTextService::wake);
    // Each change restarts the timer, so a burst of saves leads to one pass two seconds after the
    // last.
    DataChanges::follow(this, [this] { m_soon->start(); });
}

// A QThread must not be destroyed while running, so stop waits for it first.
DocTextService::~DocTextService() { stop(); }

void DocTextService::setParams(const DbParams &params) { m_worker->setParams(params); }

void DocTextService::wake()
{
    // exchange returns the previous value: when a pass is already queued, nothing more is queued.
    if (!m_thread.isRunning() || m_worker->m_queued.exchange(true))
        return;
    // The service may be destroyed while the pass runs; the guard keeps the result from reaching a
    // deleted object.
    QPointer<DocTextService> self(this);
    QMetaObject::invokeMethod(m_worker, [worker = m_worker, self] {
        const int stored = worker->pass();
        if (self)
            QMetaObject::invokeMethod(self, [self, stored] {
                if (self)
                    emit self->passFinished(stored);
            }, Qt::QueuedConnection);
    }, Qt::QueuedConnection);
}

void DocTextService::stop()
{
    if (!m_thread.isRunning())
        return;
    // Cancelling first lets the pass and any extraction end early, so quit and wait do not block
    // on a whole pass.
    m_cancel = true;
    m_thread.quit();
    m_thread.wait();
}

} // namespace maktab
