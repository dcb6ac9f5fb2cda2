#pragma once
// One cloud synchronisation run in the background, on a database connection of its own.
#include "core/DbParams.h"

#include <QString>
#include <QThread>
#include <functional>

namespace maktab::sync {

class TQoSyncThread : public QThread {
    Q_OBJECT
public:
    // `params`: the main connection's parameters, one name=value per line
    // (paramsText). Whoever handles `finished` frees the thread.
    explicit TQoSyncThread(const QString &params, QObject *parent = nullptr);

    static QString paramsText(const DbParams &params);
    static DbParams parseParams(const QString &text);

    // Outcome, read once the thread has finished.
    bool FOk = false;
    QString FErr;
    QString FErrDetail; // the database's own words, behind "details"

    // Progress handler run on the main thread (Sender, Stage, Position, Max);
    // the worker waits until it has run.
    std::function<void(QObject *, const QString &, int, int)> FUIProgress;

protected:
    void run() override; // Execute

private:
    void InternalProgress(const QString &stage, int position, int max);
    void SyncProgressToUI();

    QString FParams;
    QString m_stage;
    int m_position = 0;
    int m_max = 0;
};

} // namespace maktab::sync
