#pragma once
#include "core/DbParams.h"

#include <QObject>
#include <QThread>
#include <atomic>

class QTimer;

namespace maktab {

// Reads the text of stored documents in the background, on a thread and a
// database connection of its own: documents without text (new, changed,
// received from elsewhere, or left when the program stopped mid-way) are read
// and their text stored beside them. One workstation of an office reads at a
// time (a named lock of the server). The documents are only ever read.
class DocTextService : public QObject {
    Q_OBJECT
public:
    explicit DocTextService(const DbParams &params, QObject *parent = nullptr);
    // Stops the program reading a document and waits for the thread.
    ~DocTextService() override;

    // A pass soon (after a save, at start); passes also run every few minutes.
    void wake();
    void setParams(const DbParams &params);
    // Ends the running pass; the document being read is read again next time.
    void stop();

    static constexpr int kPassIntervalMs = 5 * 60 * 1000;
    static QString lockName(const QString &office);

signals:
    // After each pass, with how many documents' texts were stored.
    void passFinished(int stored);

private:
    class Worker;
    QThread m_thread;
    Worker *m_worker;
    QTimer *m_timer;
    QTimer *m_soon;
    std::atomic_bool m_cancel{false};
};

} // namespace maktab
