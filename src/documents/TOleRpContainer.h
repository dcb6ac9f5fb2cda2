#pragma once
// The window of one pleading being written: opens it in the word processor,
// replaces it by a file, saves a copy, and stores it when the window closes.
#include "documents/DocumentStore.h"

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

    // The auto-save interval: the check box says two minutes, and so it is.
    static constexpr int kAutoSaveMs = 2 * 60 * 1000;

signals:
    // The document was stored (the new row's key for a new pleading).
    void stored(qint64 reportId);

protected:
    void closeEvent(QCloseEvent *e) override;
    void reject() override;

private:
    TOleRpContainer(const QSqlDatabase &db, qint64 report, qint64 afId, const QString &name, const QString &path,
                    QWidget *parent);
    void showDocument();
    void replaceByFile();
    void saveExternalCopy();
    void copyToCaseFolder();
    void autoSave();
    bool storeNow();
    bool editing();

    QSqlDatabase m_db;
    qint64 m_report;
    qint64 m_afId;
    QString m_name;
    QString m_path;
    int m_tag = 0;
    bool m_closing = false;
    EditSession *m_session;
    QLabel *m_title;
    QPushButton *m_show;
    QPushButton *m_replace;
    QPushButton *m_copy;
    QPushButton *m_folder;
    QCheckBox *m_autoSave;
    QTimer *m_timer;
};

} // namespace maktab
