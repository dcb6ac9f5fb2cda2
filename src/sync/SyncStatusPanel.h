#pragma once
// The main window's cloud synchronisation: the sync command, its progress bar
// and the two status texts at the bottom of the window.
#include <QObject>
#include <QPointer>
#include <memory>

class QLabel;
class QMainWindow;
class QProgressBar;
class QPushButton;

namespace maktab {
class TFData;
}

namespace maktab::sync {

class TQoSyncClient;
class TQoSyncThread;

class SyncStatusPanel : public QObject {
    Q_OBJECT
public:
    SyncStatusPanel(QMainWindow *window, TFData &data);
    ~SyncStatusPanel() override;

    void DoManualSync();
    // A run not started by hand (a schedule) changes only the status texts.
    void StartSyncThread();
    void SyncProgressHandler(QObject *sender, const QString &stage, int position, int max);
    void SyncThreadTerminated(TQoSyncThread *thread);

    bool isRunning() const { return m_running; }

signals:
    void runFinished(bool ok);

private:
    bool ensureStatusClient();

    QMainWindow *m_window;
    TFData &m_data;
    QPushButton *btnSync = nullptr;
    QProgressBar *SyncProgress = nullptr;
    QLabel *m_server = nullptr;  // panel 0
    QLabel *m_state = nullptr;   // panel 1
    std::unique_ptr<TQoSyncClient> m_statusClient;
    bool m_running = false;
    bool m_byHand = false;
};

} // namespace maktab::sync
