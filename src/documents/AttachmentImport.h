#pragma once
#include <QImage>
#include <QSqlDatabase>
#include <QString>

namespace maktab {

// What becomes of a scanned page or a chosen file once the user names it:
// the attachment row of the case and, for a file, its copy in the case folder.
class AttachmentImport {
public:
    explicit AttachmentImport(QSqlDatabase db) : m_db(std::move(db)) {}

    // The page as stored: JPEG bytes, with the extension that says so.
    static QByteArray encodeScan(const QImage &page);
    static QString scanExtension() { return QStringLiteral(".jpg"); }

    // The file's extension with its dot ("" when it has none), as stored in Ext.
    static QString extensionOf(const QString &path);

    // Stores the page as an attachment of `caseId`; returns its an_id. Throws DbError
    // (DocumentTooLarge for a page over the server's limit).
    qint64 storeScan(qint64 caseId, const QString &name, const QImage &page) const;

    // Stores the file as an attachment of `caseId` under its own extension and
    // copies it into the case folder as name + extension (a file already there
    // stays). Throws DbError; false with nothing stored when the file cannot be read.
    bool importFile(qint64 caseId, const QString &name, const QString &path, qint64 *id = nullptr) const;

private:
    QSqlDatabase m_db;
};

} // namespace maktab
