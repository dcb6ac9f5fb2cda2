#pragma once
// The web synchronisation window: sends and receives the office's data to and from the web server.
#include "sync/WebSync.h"

#include <QDialog>
#include <QPointer>
#include <functional>

class QCheckBox;
class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QThread;
class QTimer;

namespace maktab {

class TFData;

// Exchange of the office's data with the web server: what goes up and comes
// down, run by hand here and every two minutes in the background.
class TSync_Web : public QDialog {
    Q_OBJECT
public:
    explicit TSync_Web(TFData &data, QWidget *parent = nullptr);
    ~TSync_Web() override;

    static constexpr int kIntervalMs = 120000;

    // Starts the scheduled runs: one now, then one every interval.
    void startSchedule();
    // One scheduled run on a worker thread with its own connection; false
    // (nothing started) while another run is in progress.
    bool UpDownData();
    // Whether a run is in progress (the start button is disabled meanwhile).
    bool isRunning() const;
    // Waits for a scheduled run to end (tests, closing).
    void waitForRun();

    QCheckBox *checkDownDocuments() const { return m_downDocs; }
    QCheckBox *checkDownData() const { return m_downData; }
    QCheckBox *checkRecheck() const { return m_recheck; }
    QCheckBox *checkUpDocuments() const { return m_upDocs; }
    QCheckBox *checkUpData() const { return m_upData; }
    QPushButton *startButton() const { return m_start; }
    QPlainTextEdit *logView() const { return m_log; }

signals:
    void runFinished();

private:
    void startClicked();
    // Runs `job` on a worker thread with a connection of its own.
    bool startWorker(const QString &token, std::function<void(WebSync &)> job);
    WebSyncReport report();
    void appendLog(const QString &line);

    TFData &m_data;
    QPushButton *m_start;
    QCheckBox *m_downDocs;
    QCheckBox *m_downData;
    QCheckBox *m_recheck;
    QCheckBox *m_upDocs;
    QCheckBox *m_upData;
    QPlainTextEdit *m_log;
    QProgressBar *m_progress;
    QTimer *m_timer;
    QPointer<QThread> m_worker;
};

} // namespace maktab
