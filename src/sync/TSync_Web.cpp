/*
 * Exchanges the office's data with the web server, either by hand through the five check boxes or
 * on a two-minute timer. Both paths first need a base URL and an access token; startWorker then
 * runs a WebSync job on a QThread with a MySQL connection of its own. The disabled start button
 * marks a run in progress, and the thread's finished signal enables it again. The worker reports
 * log lines and progress through a WebSyncReport whose callbacks queue each change to the window's
 * thread and drop it if the window is gone.
 */
#include "sync/TSync_Web.h"

#include "core/DbConnectOptions.h"
#include "core/DbError.h"
#include "core/TFData.h"
#include "sync/WebSyncClient.h"
#include "ui/Prompter.h"

#include <QAtomicInt>
#include <QCoreApplication>
#include <QSqlError>
#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>

namespace maktab {

namespace {
// Numbers the worker connections so each run gets its own name; it is atomic because it is
// incremented on worker threads.
QAtomicInt g_workerConnections;

QCheckBox *box(const char *name, const char *caption, QWidget *parent)
{
    auto *b = new QCheckBox(QString::fromUtf8(caption), parent);
    b->setObjectName(QLatin1String(name));
    return b;
}
} // namespace

TSync_Web::TSync_Web(TFData &data, QWidget *parent)
    : QDialog(parent)
    , m_data(data)
    , m_start(new QPushButton(QStringLiteral("بدا عملية المزامنة "), this))
    , m_downDocs(box("ChkDownDocuments", "تحميل العرائض والمرفقات من سرفر الويب", this))
    , m_downData(box("ChkDownData", "تحميل القضايا وجهات الاتصال من سرفر الويب", this))
    , m_recheck(box("ChkRecheck", "إعادة التحقق من جميع البيانات", this))
    , m_upDocs(box("ChkUpDocuments", "رفع العرائض والمرفقات إلى سرفر الويب", this))
    , m_upData(box("ChkUpData", "رفع القضايا وجهات الاتصال إلى سرفر الويب", this))
    , m_log(new QPlainTextEdit(this))
    , m_progress(new QProgressBar(this))
    , m_timer(new QTimer(this))
{
    setObjectName(QStringLiteral("Sync_Web"));
    setWindowTitle(QStringLiteral("عملية تحديث البيانات من وإلى سرفر الويب"));
    setLayoutDirection(Qt::RightToLeft);

    m_start->setObjectName(QStringLiteral("BtnStart"));
    connect(m_start, &QPushButton::clicked, this, &TSync_Web::startClicked);
    auto *explain = new QLabel(QStringLiteral("اختر ما تريد رفعه إلى سرفر الويب وما تريد تحميله منه، ثم اضغط على زر بدء "
                                              "المزامنة. تتم المزامنة تلقائيا كل دقيقتين."),
                               this);
    explain->setObjectName(QStringLiteral("LblExplain"));
    explain->setWordWrap(true);
    m_log->setObjectName(QStringLiteral("Memo1"));
    m_log->setAccessibleName(QStringLiteral("سجل المزامنة"));
    m_log->setReadOnly(true);
    // Right alignment suits the Arabic log lines.
    m_log->document()->setDefaultTextOption(QTextOption(Qt::AlignRight));
    m_progress->setObjectName(QStringLiteral("ProgressBar1"));
    m_progress->setAccessibleName(QStringLiteral("تقدم المزامنة"));
    m_progress->setValue(0);

    auto *boxes = new QGridLayout;
    boxes->addWidget(m_downData, 0, 0);
    boxes->addWidget(m_downDocs, 1, 0);
    boxes->addWidget(m_upData, 0, 1);
    boxes->addWidget(m_upDocs, 1, 1);
    boxes->addWidget(m_recheck, 2, 0, 1, 2);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(explain);
    layout->addLayout(boxes);
    layout->addWidget(m_start, 0, Qt::AlignLeft);
    layout->addWidget(m_log, 1);
    layout->addWidget(m_progress);
    resize(760, 520);

    m_timer->setObjectName(QStringLiteral("TimerSync"));
    // The timer only repeats runs; startSchedule makes the first run itself.
    m_timer->setInterval(kIntervalMs);
    connect(m_timer, &QTimer::timeout, this, &TSync_Web::UpDownData);
}

// Waiting here keeps a running worker from outliving the window, and also delivers its queued
// updates.
TSync_Web::~TSync_Web() { waitForRun(); }

// The button is disabled in startWorker and enabled again by the finished handler, so its state is
// the running flag.
bool TSync_Web::isRunning() const { return !m_start->isEnabled(); }

void TSync_Web::appendLog(const QString &line) { m_log->appendPlainText(line); }

WebSyncReport TSync_Web::report()
{
    // Called from the worker: every change of the window goes to the main thread.
    QPointer<TSync_Web> self(this);
    // Each change is queued to the window's thread, and the QPointer is checked when it arrives,
    // so updates for a window already destroyed are dropped.
    auto post = [self](auto change) {
        QMetaObject::invokeMethod(
            self.data(), [self, change] { if (self) change(*self); }, Qt::QueuedConnection);
    };
    // The three callbacks follow WebSyncReport's member order: log line, progress maximum,
    // progress position.
    return {[post](const QString &line) { post([line](TSync_Web &w) { w.appendLog(line); }); },
            [post](int max) { post([max](TSync_Web &w) { w.m_progress->setMaximum(max); }); },
            [post](int pos) { post([pos](TSync_Web &w) { w.m_progress->setValue(pos); }); }};
}

void TSync_Web::startSchedule()
{
    // A timer tick during a run finds isRunning true and is skipped, so runs never overlap.
    UpDownData();
    m_timer->start();
}

bool TSync_Web::UpDownData()
{
    // A run in progress or a closed connection gives false, with nothing logged.
    if (isRunning() || !m_data.isConnected())
        return false;
    QString token;
    try {
        token = m_data.GetAccessToken();
    } catch (const DbError &e) {
        appendLog(QStringLiteral("خطا في تحديث البيانات(") + e.message() + QLatin1Char(')'));
        return false;
    }
    // An office that never set up its web server: nothing is read, nothing is sent.
    if (m_data.BaseURL.isEmpty() || token.isEmpty())
        return false;
    return startWorker(token, [](WebSync &sync) { sync.UpDownData(); });
}

bool TSync_Web::startWorker(const QString &token, std::function<void(WebSync &)> job)
{
    // Disabled before the thread exists, so a click or tick arriving meanwhile is already refused.
    m_start->setEnabled(false);
    // Parameters, URL, token and report are captured by value, so the worker never reads m_data.
    const DbParams params = m_data.connectionParams();
    const QString base = m_data.BaseURL;
    const WebSyncReport rep = report();
    // The worker's own connection: the triggers switch it turns off never
    // touches the connection the windows save through.
    m_worker = QThread::create([params, base, token, rep, job] {
        const QString name = QStringLiteral("websync_%1").arg(g_workerConnections.fetchAndAddRelaxed(1));
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QMYSQL"), name);
            setOfficeParams(db, params);
            // A failed open is reported through rep, so the message is still queued to the
            // window's log.
            if (db.open()) {
                QSqlQuery(db).exec(QStringLiteral("SET NAMES utf8mb4"));
                WebSyncClient client(base, token);
                WebSync sync(db, client, rep);
                job(sync);
                db.close();
            } else {
                rep.log(QStringLiteral("خطا في تحديث البيانات(") + db.lastError().text() + QLatin1Char(')'));
            }
        }
        QSqlDatabase::removeDatabase(name);
    });
    // Runs on the window's thread; m_worker is a QPointer, so it reads as null once deleteLater
    // has freed the thread.
    connect(m_worker, &QThread::finished, this, [this] {
        m_worker->deleteLater();
        m_start->setEnabled(true);
        emit runFinished();
    });
    m_worker->start();
    return true;
}

void TSync_Web::waitForRun()
{
    if (m_worker)
        m_worker->wait();
    // Delivers the log, progress and finished events still queued for this window, so its state is
    // final when this returns.
    QCoreApplication::sendPostedEvents(this);
}

void TSync_Web::startClicked()
{
    if (isRunning())
        return;
    QString token;
    // A token that cannot be read counts as no token and leads to the settings message below.
    try {
        token = m_data.GetAccessToken();
    } catch (const DbError &) {
    }
    if (m_data.BaseURL.isEmpty() || token.isEmpty()) {
        prompter().error(this, windowTitle(),
                         QStringLiteral("لم يُضبط عنوان سرفر الويب ورمز الدخول بعد. أدخلهما في صفحة «سرفر الويب» من نافذة الإعدادات."));
        return;
    }
    WebSyncChoice choice;
    choice.downDocuments = m_downDocs->isChecked();
    choice.downData = m_downData->isChecked();
    choice.recheckAll = m_recheck->isChecked();
    choice.upDocuments = m_upDocs->isChecked();
    choice.upData = m_upData->isChecked();
    // The choice is copied into the job, so later clicks on the boxes do not change a run that is
    // already going.
    startWorker(token, [choice](WebSync &sync) { sync.manualRun(choice); });
}

} // namespace maktab
