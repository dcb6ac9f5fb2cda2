#pragma once
#include "core/DbError.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <optional>

namespace maktab {

// A case's document: a pleading (table report) or an attachment (table annexe).
enum class DocKind { Attachment = 0, Pleading = 1 };

struct DocumentRow {
    qint64 id = -1;
    DocKind kind = DocKind::Pleading;
    QString name;
    QString status;      // empty, or "sent" once sent to the reporting judge
    QString ext;         // with its dot; a pleading without one reads ".doc"
    QDateTime createdAt;
    qint64 caseId = -1;
};

// A document larger than the server accepts in one statement, refused before
// anything is sent. message() names the packet limit (so the shared database
// message maps it); arabic() is the sentence for the user.
class DocumentTooLarge : public DbError {
public:
    DocumentTooLarge(qint64 size, qint64 limit);
    qint64 size() const { return m_size; }
    qint64 limit() const { return m_limit; }
    QString arabic() const;

private:
    qint64 m_size;
    qint64 m_limit;
};

// Statements of the case documents: pleadings and attachments, their bytes
// and their marks. Every write announces itself to the open lists.
class DocumentStore {
public:
    explicit DocumentStore(QSqlDatabase db) : m_db(std::move(db)) {}

    // Both kinds of a case, not deleted, in order of creation.
    QList<DocumentRow> forCase(qint64 afId) const;
    // The row (not deleted), or nothing.
    std::optional<DocumentRow> row(DocKind kind, qint64 id) const;
    // The office's number of a case ("2026/1"), empty when it has none.
    QString caseNumber(qint64 afId) const;
    // The stored file; throws DbError when the row is missing.
    QByteArray bytes(DocKind kind, qint64 id) const;

    qint64 addPleading(qint64 afId, const QString &name, const QByteArray &bytes,
                       const QString &ext = QStringLiteral(".doc"));
    qint64 addAttachment(qint64 afId, const QString &name, const QByteArray &bytes, const QString &ext);
    // New bytes for the row; its name and Ext stay.
    void replaceBytes(DocKind kind, qint64 id, const QByteArray &bytes);
    void markDeleted(DocKind kind, qint64 id);
    void markSent(DocKind kind, qint64 id);

    // Throws DocumentTooLarge when `bytes` would not fit the server's packet limit.
    void checkSize(qint64 bytes) const;
    // What a statement may carry beside the document (names, statement text, protocol).
    static constexpr qint64 kStatementReserve = 64 * 1024;

private:
    qint64 add(DocKind kind, qint64 afId, const QString &name, const QByteArray &bytes, const QString &ext);

    QSqlDatabase m_db;
};

} // namespace maktab
