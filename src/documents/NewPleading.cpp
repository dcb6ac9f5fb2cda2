/*
 * Creates a new pleading from a template. The user picks a template and a name, the template's
 * bytes and the case's field values are read under storeCall, the fields are filled, and the
 * result opens in a pleading window. A .doc template is filled by a round trip through the word
 * processor, using temporary files.
 */
#include "documents/NewPleading.h"

#include "documents/DocumentFiles.h"
#include "documents/DocumentUi.h"
#include "documents/MergeFields.h"
#include "documents/TCHOIX_TEMPLATE.h"
#include "documents/TOleRpContainer.h"
#include "documents/TemplateStore.h"
#include "platform/WordProcessor.h"
#include "ui/Prompter.h"

#include <QFile>

namespace maktab {

namespace {

// A .doc template is filled through the word processor: to .odt, filled, back
// to .doc. Only when it holds a field mark, since each conversion takes seconds.
QByteArray filled(const QByteArray &bytes, const QHash<QString, QString> &fields)
{
    static const QByteArray mark = QByteArray::fromRawData("\xAB\x00", 2);
    // Other formats, templates without the mark bytes, and systems without the word processor go
    // straight to MergeFields::fill. That call returns .doc bytes unchanged.
    if (documentFormat(bytes) != QLatin1String(".doc") || !bytes.contains(mark) || !WordProcessor::available())
        return MergeFields::fill(bytes, fields);
    const QString doc = docui::newWorkingPath(QStringLiteral("Fields"), QStringLiteral(".doc"));
    const QString odt = docui::newWorkingPath(QStringLiteral("Fields"), QStringLiteral(".odt"));
    const QString back = docui::newWorkingPath(QStringLiteral("Fields"), QStringLiteral(".doc"));
    QByteArray out = bytes;
    if (writeOver(doc, bytes) && WordProcessor::convert(doc, odt)) {
        const QByteArray odtBytes = readWhole(odt);
        const QByteArray odtFilled = MergeFields::fill(odtBytes, fields);
        // If filling changed nothing, the second conversion is skipped and the template's own
        // bytes are kept.
        if (odtFilled != odtBytes && writeOver(odt, odtFilled) && WordProcessor::convert(odt, back))
            out = readWhole(back);
    }
    // All three temporary files are removed, whichever step failed.
    for (const QString &f : {doc, odt, back})
        QFile::remove(f);
    // If the converted file reads as empty, the template's unfilled bytes are used.
    return out.isEmpty() ? bytes : out;
}

} // namespace

TOleRpContainer *startNewPleading(const QSqlDatabase &db, qint64 afId, QWidget *parent)
{
    // A case id of zero or less opens no chooser.
    if (afId <= 0)
        return nullptr;
    TCHOIX_TEMPLATE chooser(db, parent);
    if (prompter().exec(&chooser) != QDialog::Accepted)
        return nullptr;
    const qint64 templateId = chooser.templateId();
    const QString name = chooser.documentName();
    QByteArray bytes;
    QHash<QString, QString> fields;
    // Both reads share one storeCall, so a failure of either shows one message and starts nothing.
    if (!docui::storeCall(parent, chooser.windowTitle(), [&] {
            bytes = TemplateStore(db).bytes(templateId);
            fields = MergeFields::forCase(db, afId);
        }))
        return nullptr;
    return TOleRpContainer::openNew(db, afId, name, filled(bytes, fields), parent);
}

} // namespace maktab
