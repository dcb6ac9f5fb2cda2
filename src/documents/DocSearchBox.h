#pragma once
// "بحث في محتوى الوثائق": a field and the documents whose text holds what was
// typed, best first, each with the sentence around its match; a double click
// asks the host window to open the document.
#include "documents/DocTextStore.h"

#include <QSqlDatabase>
#include <QWidget>
#include <optional>

class QLabel;
class QLineEdit;
class QTimer;
class QTreeWidget;

namespace maktab {

class DocSearchBox : public QWidget {
    Q_OBJECT
public:
    DocSearchBox(const QSqlDatabase &db, const QString &userId, QWidget *parent = nullptr);

    // Only the documents of one case (the case documents window).
    void setCase(std::optional<qint64> caseId);
    // Runs the search now (typing runs it once the keys pause).
    void search();
    // Under another search field (the dashboard's): no field of its own, the
    // matches titled "في الوثائق", shown only when there are some.
    void followOtherField();
    void searchFor(const QString &typed);
    static QString matchesTitle() { return QStringLiteral("في الوثائق"); }
    QList<TextMatch> results() const { return m_results; }
    QTreeWidget *list() const { return m_list; }
    QLineEdit *field() const { return m_field; }

    static QString label() { return QStringLiteral("بحث في محتوى الوثائق"); }
    // The sentence with its matching words marked, as rich text.
    static QString markedSnippet(const doc_terms::Snippet &s);
    // Opens an attachment with the program of its kind, from a working copy.
    static bool openAttachment(const QSqlDatabase &db, qint64 id, QWidget *parent);

signals:
    void openRequested(DocKind kind, qint64 id, qint64 caseId, const QString &name);

private:
    QSqlDatabase m_db;
    QString m_userId;
    std::optional<qint64> m_caseId;
    QLineEdit *m_field;
    QTreeWidget *m_list;
    QLabel *m_caption;
    QLabel *m_note;
    QTimer *m_pause;
    QList<TextMatch> m_results;
};

} // namespace maktab
