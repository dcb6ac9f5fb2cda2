#pragma once
// The age of the last verified backup, shown at the bottom of the main window.
#include "admin/ScheduledBackup.h"

#include <QDateTime>
#include <QLabel>
#include <functional>

class QMainWindow;

namespace maktab {

class TFData;

// The age of the office's last verified backup at the bottom of the main
// window, red after a week without one or after a failed run.
class BackupStatusLabel : public QLabel {
    Q_OBJECT
public:
    BackupStatusLabel(TFData &data, QMainWindow *window);

    void refresh();
    static QString textFor(const BackupStatus &status, const QDateTime &now);
    // "Now" for the age (tests fix it).
    void setClock(std::function<QDateTime()> clock) { m_clock = std::move(clock); }

private:
    TFData &m_data;
    std::function<QDateTime()> m_clock;
};

} // namespace maktab
