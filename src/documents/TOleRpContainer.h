#pragma once
// The window of one pleading being written: opens it in the word processor,
// replaces it by a file, saves a copy, and stores it on demand, when the window
// closes and when the window it was opened from closes.
#include "documents/DocumentStore.h"
#include "documents/PleadingJournal.h"

#include <QDialog>
#include <QSqlDatabase>

class QCheckBox;
class QLabel;
class QPushButton;
class QTimer;

namespace maktab {

class EditSession;

class TOleRpContainer : public QDialog {
    Q_OBJECT
public:
    // A new pleading of case `afId` named `name`, starting as `bytes` (the
    // template's file); stored as a new row when the window closes.
    static TOleRpContainer *openNew(const QSqlDatabase &db, qint64 afId, const QString &name, const QByteArray &bytes,
                                    QWidget *parent);
    // A stored pleading; written back when the window closes. Nothing (after
    // telling the user) when it cannot be read.
    static TOleRpContainer *openExisting(const QSqlDatabase &db, qint64 reportId, QWidget *parent);

    qint64 Report() const { return m_report; }
    QString ReName() const { return m_name; }
    qint64 af_id() const { return m_afId; }
    // 0 while open, 1 once the document was stored at closing.
    int tag() const { return m_tag; }
    QString workingPath() const { return m_path; }
    EditSession *session() const { return m_session; }

    // Every pleading window open in this run.
    static QList<TOleRpContainer *> openWindows();
    static QSet<QString> openPaths();
    // Stores every open pleading window (those opened under `owner`, or all)
    // and closes it; a pleading the word processor still holds is stored as it
    // was last saved there and kept for the next start.
    static void storeAndCloseAll(QWidget *owner = nullptr);
    // The window it was opened from is closing: stored (failures told and kept
    // for the next start), then closed.
    void ownerClosing();

    // The auto-save interval: the check box says two minutes, and so it is.
    static constexpr int kAutoSaveMs = 2 * 60 * 1000;

signals:
    // The document was stored (the new row's key for a new pleading).
    void stored(qint64 reportId);

protected:
    void closeEvent(QCloseEvent *e) override;
    void reject() override;
    bool eventFilter(QObject *watched, QEvent *e) override;

public:
    ~TOleRpContainer() override;

private:
    TOleRpContainer(const QSqlDatabase &db, qint64 report, qint64 afId, const QString &name, const QString &path,
                    QWidget *parent);
    void showDocument();
    void replaceByFile();
    void saveExternalCopy();
    void copyToCaseFolder();
    void autoSave();
    void storeAction();
    // True (after telling the user) while the word processor holds the document.
    bool editing();
    // Stores the working file; false (told to the user unless `quiet`) when it could not.
    bool storeWorking(bool quiet);
    void editorEnded();
    void showMode();

    QSqlDatabase m_db;
    qint64 m_report;
    qint64 m_afId;
    QString m_name;
    QString m_path;
    int m_tag = 0;
    bool m_closing = false;
    bool m_closeWhenEnded = false;
    PleadingRecord m_record;
    EditSession *m_session;
    QLabel *m_title;
    QPushButton *m_show;
    QPushButton *m_replace;
    QPushButton *m_copy;
    QPushButton *m_folder;
    QPushButton *m_store;
    QLabel *m_state;
    QCheckBox *m_autoSave;
    QTimer *m_timer;
};

} // namespace maktab
