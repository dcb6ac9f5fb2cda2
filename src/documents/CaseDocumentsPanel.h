#pragma once
// A case's pleadings and attachments with everything done to them: preview,
// the case folder, replace, export, delete, send, copy in, new pleading.
#include "documents/DocumentStore.h"

#include <QPointer>
#include <QSqlDatabase>
#include <QWidget>
#include <functional>

class QMenu;
class QTableWidget;

namespace maktab {

class TOleRpContainer;

class CaseDocumentsPanel : public QWidget {
    Q_OBJECT
public:
    // The case details window also sends documents to the reporting judge.
    enum class Place { DetailsWindow, DocumentsWindow };

    CaseDocumentsPanel(const QSqlDatabase &db, Place place, QWidget *parent = nullptr);

    void setCase(qint64 afId);
    qint64 caseId() const { return m_afId; }
    void reload();
    // The selected document, if any.
    std::optional<DocumentRow> current() const;
    QTableWidget *list() const { return m_list; }

    void preview();
    void openFolder();
    void takeFolderPleading();
    void writeToFolder();
    void replaceByFile();
    void exportDocument();
    void deleteDocument();
    void sendToJudge();
    void copyIn();
    void newPleading();
    void addAttachment();

    // Stores and closes the pleading windows opened here; one the word processor
    // still holds, or that cannot be stored, is kept for the next start.
    bool closeDocumentWindows();

    // Replaces the attachment dialog (scanner or file), for tests; true when it added something.
    using AttachmentAdder = std::function<bool(QWidget *parent, const QSqlDatabase &db, qint64 afId)>;
    static void setAttachmentAdder(AttachmentAdder adder);

    static QString title() { return QStringLiteral("وثائق القضية"); }

signals:
    void documentWindowOpened(TOleRpContainer *w);

private:
    std::optional<DocumentRow> pleadingOrTell();
    void track(TOleRpContainer *w);
    QString folderOrTell();

    QSqlDatabase m_db;
    Place m_place;
    qint64 m_afId = -1;
    QList<DocumentRow> m_rows;
    QTableWidget *m_list;
    QMenu *m_menu;
    QList<QPointer<TOleRpContainer>> m_windows;
};

} // namespace maktab
