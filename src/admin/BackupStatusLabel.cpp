/*
 * Puts a permanent label in the main window's status bar showing how long ago the last verified
 * backup was and whether the last run failed. A ten-minute timer calls refresh(), which reads the
 * backup log and passes its status, with the current time, to textFor. textFor depends only on its
 * arguments, so refresh takes the time from the injected clock when one is set.
 */
#include "admin/BackupStatusLabel.h"

#include "core/DbError.h"
#include "core/TFData.h"

#include <QLocale>
#include <QMainWindow>
#include <QStatusBar>
#include <QTimer>

namespace maktab {

BackupStatusLabel::BackupStatusLabel(TFData &data, QMainWindow *window)
    : QLabel(window)
    , m_data(data)
{
    setObjectName(QStringLiteral("LabelBackupAge"));
    window->statusBar()->addPermanentWidget(this);
    auto *timer = new QTimer(this);
    // Ten minutes in milliseconds. The constructor never calls refresh, so the label stays empty
    // until the first timeout or an explicit refresh().
    timer->setInterval(10 * 60 * 1000);
    connect(timer, &QTimer::timeout, this, &BackupStatusLabel::refresh);
    timer->start();
}

QString BackupStatusLabel::textFor(const BackupStatus &s, const QDateTime &now)
{
    QString text;
    if (!s.lastVerified.isValid()) {
        text = QStringLiteral("لا توجد نسخة احتياطية مؤكدة");
    } else {
        // This counts calendar days, not 24-hour spans. A backup at 23:59 yesterday reads as one
        // day at 00:01 today. A date later than now gives a negative count, which takes the same
        // branch as zero.
        const qint64 days = s.lastVerified.date().daysTo(now.date());
        text = QStringLiteral("آخر نسخة احتياطية مؤكدة : ")
               + (days <= 0 ? QStringLiteral("اليوم")
                  : days == 1 ? QStringLiteral("امس")
                              : QStringLiteral("منذ %1 يوم").arg(QLocale(QLocale::Arabic).toString(days)));
    }
    if (s.lastRunFailed)
        text += QStringLiteral(" - فشل الحفظ الاخير");
    return text;
}

void BackupStatusLabel::refresh()
{
    BackupStatus s;
    try {
        if (!m_data.isConnected())
            return;
        s = BackupLog(m_data.db()).status();
    } catch (const DbError &) {
        return;   // the next refresh tries again; the bar is no place for a database error
    }
    const QDateTime now = m_clock ? m_clock() : QDateTime::currentDateTime();
    setText(textFor(s, now));
    // isAlarming is asked twice with the same now, so the style and the property always agree.
    setStyleSheet(s.isAlarming(now) ? QStringLiteral("color: #c00000; font-weight: bold;") : QString());
    setProperty("alarming", s.isAlarming(now));
}

} // namespace maktab
