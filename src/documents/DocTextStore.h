#pragma once
#include "documents/DocTerms.h"
#include "documents/DocumentStore.h"
#include "documents/TextExtractor.h"

#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <optional>

namespace maktab {

// A document whose text is to be read.
struct PendingText {
    DocKind kind = DocKind::Pleading;
    qint64 id = 0;
    QString ext;
};

// One document found by its text.
struct TextMatch {
    DocKind kind = DocKind::Pleading;
    qint64 id = 0;
    QString name;
    qint64 caseId = 0;
    QString caseNumber;   // "number/year"
    QString client;
    double score = 0;
    doc_terms::Snippet snippet;
};

// Statements of doc_text, the office's table of the documents' text.
class DocTextStore {
public:
    explicit DocTextStore(QSqlDatabase db) : m_db(std::move(db)) {}

    // Live documents with bytes and no text row (with `retryFailed`, also those
    // whose reading failed before). Throws DbError.
    QList<PendingText> pending(int limit, bool retryFailed = false) const;
    // The document's bytes and their digest; nothing when it is gone or has none.
    std::optional<QByteArray> bytes(DocKind kind, qint64 id, QByteArray *digest) const;
    // Stores what was read, only while the document still holds the bytes it
    // was read from (a newer version is read again). True when stored.
    bool store(DocKind kind, qint64 id, const QByteArray &digest, const ExtractedText &text) const;
    // Drops rows of documents deleted for good. Returns how many.
    int removeOrphans() const;

    // Documents whose text holds every typed word, best first; only those of
    // live documents of cases the account may see, and of one case when
    // `caseId` is given. Throws DbError.
    QList<TextMatch> search(const QString &typed, const QString &userId, std::optional<qint64> caseId = std::nullopt,
                            int limit = 50) const;

private:
    QSqlDatabase m_db;
};

} // namespace maktab
