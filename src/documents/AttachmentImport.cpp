/*
 * Turns a scanned page or a chosen file into an attachment row of a case through DocumentStore.
 * The size is checked before anything is stored. importFile also writes a copy of the file into
 * the case folder when the case has one.
 */
#include "documents/AttachmentImport.h"

#include "documents/DocumentFiles.h"
#include "documents/DocumentStore.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>

namespace maktab {

QByteArray AttachmentImport::encodeScan(const QImage &page)
{
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    // JPEG at quality 90 of 100; storeScan stores whatever bytes this produces.
    page.save(&buf, "JPG", 90);
    return bytes;
}

QString AttachmentImport::extensionOf(const QString &path)
{
    const QString suffix = QFileInfo(path).suffix();
    // "scan.PDF" gives ".PDF" with its case kept, while "notes" gives an empty string, so no lone
    // dot is stored.
    return suffix.isEmpty() ? QString() : QLatin1Char('.') + suffix;
}

qint64 AttachmentImport::storeScan(qint64 caseId, const QString &name, const QImage &page) const
{
    const QByteArray bytes = encodeScan(page);
    DocumentStore store(m_db);
    // checkSize throws for a page over the limit, so no attachment row is added for it.
    store.checkSize(bytes.size());
    return store.addAttachment(caseId, name, bytes, scanExtension());
}

bool AttachmentImport::importFile(qint64 caseId, const QString &name, const QString &path, qint64 *id) const
{
    DocumentStore store(m_db);
    // Refused before a large file is read into memory.
    store.checkSize(QFileInfo(path).size());
    bool ok = false;
    const QByteArray bytes = readWhole(path, &ok);
    // A file that cannot be read returns false before any row is added.
    if (!ok)
        return false;
    const QString ext = extensionOf(path);
    const qint64 newId = store.addAttachment(caseId, name, bytes, ext);
    // The caller may pass no id pointer when it does not need the new an_id.
    if (id)
        *id = newId;
    const QString folder = caseFolder(m_db, caseId);
    // An empty folder means no copy is made. The attachment is already stored, so the result is
    // still true.
    if (!folder.isEmpty())
        writeIfAbsent(QDir(folder).filePath(safeFileName(name + ext)), bytes);
    return true;
}

} // namespace maktab
