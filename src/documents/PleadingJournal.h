#pragma once
// What survives a pleading window that did not close normally: one small
// record beside each working file, read back at the next start.
#include <QByteArray>
#include <QList>
#include <QSet>
#include <QSqlDatabase>
#include <QString>

class QWidget;

namespace maktab {

struct PleadingRecord {
    QString path;          // the working file
    qint64 report = 0;     // 0 until the pleading has a row
    qint64 caseId = 0;
    QString name;
    QString database;      // PleadingJournal::databaseKey of the office it belongs to
    QByteArray storedHash; // of the bytes last stored; empty when never stored
    qint64 pid = 0;        // the program run that kept it
};

class PleadingJournal {
public:
    // Where working files of pleadings and their records live (private, kept across runs).
    static QString folder();
    // A working file named after the pleading (the word processor's title shows
    // it), alone in a fresh folder so two pleadings of one name never meet.
    static QString newWorkingPath(const QString &pleadingName, const QString &ext);
    static QString databaseKey(const QSqlDatabase &db);
    static QByteArray hashOf(const QByteArray &bytes);

    static bool write(const PleadingRecord &r);
    // The record and its working file.
    static void remove(const QString &workingPath);

    // Records of `database` whose working file differs from what was stored,
    // skipping `openPaths` (still open here) and those of another run still alive.
    // Records whose work is already stored are removed with their file.
    static QList<PleadingRecord> unstored(const QString &database, const QSet<QString> &openPaths = {});
};

// At start: offers each pleading not stored by a run that ended badly
// ("store it now?"); stores those accepted. Returns how many were stored.
int offerUnstoredPleadings(const QSqlDatabase &db, QWidget *parent, const QSet<QString> &openPaths = {});

} // namespace maktab
