/*
 * Puts the sync controls into the main window's status bar and runs each synchronisation on a
 * TQoSyncThread built from the connection parameters. A run starts from the button through
 * DoManualSync, or from StartSyncThread directly. Progress reports drive the bar and the state
 * text. SyncThreadTerminated then resets the controls, reports the outcome and emits runFinished.
 * m_running blocks a second manual start, and m_byHand decides whether the end also opens a
 * message box. A lazily made TQoSyncClient on the window's database only reads configuration and
 * notices.
 */
#include "sync/SyncStatusPanel.h"

#include "core/TFData.h"
#include "sync/TFSyncRegister.h"
#include "sync/TQoSyncClient.h"
#include "sync/TQoSyncThread.h"
#include "ui/Prompter.h"

#include <QLabel>
#include <QMainWindow>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>

namespace maktab::sync {

namespace {
const QString kTitle = QStringLiteral("المزامنة");
const QString kCaption = QStringLiteral("مزامنة الآن");
} // namespace

SyncStatusPanel::SyncStatusPanel(QMainWindow *window, TFData &data) : QObject(window), m_window(window), m_data(data)
{
    // The state label takes the stretch. The bar stays hidden until a run reports a positive
    // maximum.
    QStatusBar *bar = window->statusBar();
    bar->setObjectName(QStringLiteral("StatusBar1"));
    m_server = new QLabel(bar);
    m_server->setObjectName(QStringLiteral("SyncServerStatus"));
    m_state = new QLabel(bar);
    m_state->setObjectName(QStringLiteral("SyncRunStatus"));
    SyncProgress = new QProgressBar(bar);
    SyncProgress->setObjectName(QStringLiteral("SyncProgress"));
    SyncProgress->setMaximumWidth(220);
    SyncProgress->setTextVisible(false);
    SyncProgress->hide();
    btnSync = new QPushButton(kCaption, bar);
    btnSync->setObjectName(QStringLiteral("btnSync"));
    bar->addWidget(m_server);
    bar->addWidget(m_state, 1);
    bar->addPermanentWidget(SyncProgress);
    bar->addPermanentWidget(btnSync);
    connect(btnSync, &QPushButton::clicked, this, &SyncStatusPanel::DoManualSync);
}

SyncStatusPanel::~SyncStatusPanel() = default;

// The client is created once, and only while the database is connected. Until then this returns
// false and m_statusClient stays null.
bool SyncStatusPanel::ensureStatusClient()
{
    if (!m_statusClient && m_data.isConnected())
        m_statusClient = std::make_unique<TQoSyncClient>(m_data.db());
    return bool(m_statusClient);
}

void SyncStatusPanel::DoManualSync()
{
    if (!ensureStatusClient()) {
        prompter().information(m_window, kTitle, QStringLiteral("لم تُهيّأ المزامنة بعد. أعِد المحاولة بعد لحظات."));
        return;
    }
    if (m_running) {
        prompter().information(m_window, kTitle, QStringLiteral("المزامنة جارية بالفعل..."));
        return;
    }
    // Re-read so that a registration or run saved since the last look is seen.
    m_statusClient->LoadConfig();
    // After the registration dialog the method returns without syncing, so a further click is
    // needed to start the run.
    if (!m_statusClient->isRegistered()) {
        // Registration is offered here, the first time the lawyer asks for a synchronisation.
        // A yes/no question, answered "نعم" / "لا".
        if (prompter().question(m_window, kTitle,
                               QStringLiteral("يجب تسجيل هذا الجهاز في حساب المزامنة أولاً.\r\nهل تريد تسجيله الآن؟"))) {
            TFSyncRegister dialog(*m_statusClient, m_window);
            prompter().exec(&dialog);
        }
        return;
    }
    // Marks the run as started by hand, so its end is announced in a message box.
    m_byHand = true;
    m_running = true;
    m_server->setText(QStringLiteral("الخادم: ..."));
    m_state->setText(QStringLiteral("جارٍ المزامنة..."));
    StartSyncThread();
}

void SyncStatusPanel::StartSyncThread()
{
    // Set here as well, because a scheduled run enters directly without DoManualSync.
    m_running = true;
    btnSync->setEnabled(false);
    btnSync->setText(QStringLiteral("جارٍ..."));
    auto *thread = new TQoSyncThread(TQoSyncThread::paramsText(m_data.connectionParams()));
    // Through this guard the callback checks that the panel still exists before forwarding.
    QPointer<SyncStatusPanel> self(this);
    thread->FUIProgress = [self](QObject *sender, const QString &stage, int position, int max) {
        if (self)
            self->SyncProgressHandler(sender, stage, position, max);
    };
    // With this panel as context, the handler runs in the panel's thread, and the connection ends
    // if the panel is destroyed.
    connect(thread, &QThread::finished, this, [this, thread] { SyncThreadTerminated(thread); });
    thread->start();
}

void SyncStatusPanel::SyncProgressHandler(QObject *, const QString &stage, int position, int max)
{
    // A zero maximum, as sent when a run ends, hides the bar.
    if (max <= 0) {
        SyncProgress->hide();
        return;
    }
    QString word;
    if (stage == QLatin1String("push"))
        word = QStringLiteral("رفع");
    else if (stage == QLatin1String("pull"))
        word = QStringLiteral("تنزيل");
    else if (stage == QLatin1String("blob"))
        word = QStringLiteral("صور");
    // The bar clamps the position while the text shows it raw, e.g. 12 of 10 fills the bar and
    // reads "12/10". An unknown stage leaves the word empty.
    SyncProgress->setMaximum(max);
    SyncProgress->setValue(qMin(position, max));
    SyncProgress->show();
    m_state->setText(word + QLatin1Char(' ') + QString::number(position) + QLatin1Char('/') + QString::number(max));
}

void SyncStatusPanel::SyncThreadTerminated(TQoSyncThread *thread)
{
    m_running = false;
    SyncProgress->hide();
    btnSync->setEnabled(true);
    btnSync->setText(kCaption);
    // Re-read so that lastSync shows the time stored after the run; without a client it stays
    // empty.
    if (ensureStatusClient())
        m_statusClient->LoadConfig();
    const QString lastSync = m_statusClient ? m_statusClient->FLastSyncAt : QString();
    const bool ok = thread->FOk;
    // Cases sharing a number, rows kept aside: told after every run.
    const QString notices = m_statusClient ? m_statusClient->notices().join(QLatin1Char('\n')) : QString();
    // The tooltip holds every notice, and the status text only the first line.
    m_state->setToolTip(notices);
    if (ok) {
        m_server->setText(QStringLiteral("الخادم: متصل"));
        m_state->setText(QStringLiteral("آخر مزامنة ناجحة: ") + lastSync
                         + (notices.isEmpty() ? QString() : QStringLiteral(" — ") + notices.section(QLatin1Char('\n'), 0, 0)));
    } else {
        m_server->setText(QStringLiteral("الخادم: غير متصل"));
        m_state->setText(QStringLiteral("تعذّرت المزامنة: ") + thread->FErr);
    }
    // Scheduled runs end with the status texts only. A manual run also gets a message box, which
    // includes the error detail when the thread recorded one.
    if (m_byHand) {
        m_byHand = false;
        if (ok)
            prompter().information(m_window, kTitle,
                                   QStringLiteral("تمت المزامنة بنجاح.\r\nآخر مزامنة: ") + lastSync
                                       + (notices.isEmpty() ? QString() : QStringLiteral("\r\n") + QString(notices).replace(QLatin1Char('\n'), QStringLiteral("\r\n"))));
        else if (!thread->FErrDetail.isEmpty())
            prompter().errorDetail(m_window, kTitle, QStringLiteral("تعذّرت المزامنة:\r\n") + thread->FErr, thread->FErrDetail);
        else
            prompter().error(m_window, kTitle, QStringLiteral("تعذّرت المزامنة:\r\n") + thread->FErr);
    }
    // Deferred, because this code runs from the thread's finished signal.
    thread->deleteLater();
    emit runFinished(ok);
}

} // namespace maktab::sync
