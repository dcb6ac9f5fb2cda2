/*
 * Carries out template changes that need the word processor, a dialog or a confirmation, and tells
 * the user about failures. add, edit and replace each prepare a working file on disk and hand it
 * to editAndStore. editAndStore opens the file in the word processor, then stores the edited bytes
 * through TemplateStore. rename and remove go straight to TemplateStore. Store calls run inside
 * docui::storeCall, whose result decides the returned value. WorkingFile ties removal of the
 * temporary file to the end of each operation.
 */
#include "documents/TemplateOps.h"

#include "documents/DocumentFiles.h"
#include "documents/DocumentUi.h"
#include "documents/MergeFields.h"
#include "documents/TADD_Template.h"
#include "documents/TOleContainerForm.h"
#include "documents/TRename.h"
#include "documents/TemplateStore.h"
#include "platform/WordProcessor.h"
#include "ui/Prompter.h"

#include <QFile>
#include <QFileInfo>

namespace maktab {

namespace {

// The working file is removed when the operation ends, unless a failed store
// left it as the only copy of the user's work.
struct WorkingFile {
    QString path;
    bool keep = false;
    ~WorkingFile()
    {
        if (!keep && !path.isEmpty())
            QFile::remove(path);
    }
};

// Edits `file` in the word processor and stores its bytes with `store`;
// on a failed store the user may save the work elsewhere.
bool editAndStore(QWidget *parent, WorkingFile &file, const std::function<void(const QByteArray &)> &store)
{
    // When the editor reports failure, nothing is stored and the working file is removed.
    if (!TOleContainerForm::editFile(parent, file.path))
        return false;
    bool ok = false;
    const QByteArray bytes = readWhole(file.path, &ok);
    if (!ok) {
        prompter().error(parent, TemplateOps::title(), QStringLiteral("تعذر قراءة الوثيقة بعد تحريرها"));
        return false;
    }
    if (docui::storeCall(parent, TemplateOps::title(), [&] { store(bytes); }))
        return true;
    // keep stays false only when offerSaveElsewhere returns true. Otherwise the working file
    // outlives the operation and the edited bytes are not lost with it.
    file.keep = !docui::offerSaveElsewhere(parent, TemplateOps::title(), file.path);
    return false;
}

// Only .docx and .odt are kept from the detected format. Any other result, including an
// unrecognised one, gives .doc.
QString wordExt(const QByteArray &bytes)
{
    const QString ext = documentFormat(bytes);
    return ext == QLatin1String(".docx") || ext == QLatin1String(".odt") ? ext : QStringLiteral(".doc");
}

} // namespace

bool TemplateOps::add(QWidget *parent, const QSqlDatabase &db, const QString &ext)
{
    TADD_Template ask(db, parent);
    if (prompter().exec(&ask) != QDialog::Accepted)
        return false;
    const QString name = ask.name();
    // The new document is a .doc working file whatever `ext` says; `ext` only goes into the stored
    // row.
    WorkingFile file{docui::newWorkingPath(QStringLiteral("TMP_TEMP"), QStringLiteral(".doc"))};
    QString why;
    if (!WordProcessor::createEmpty(file.path, &why)) {
        prompter().errorDetail(parent, title(), WordProcessor::startFailedText(), why);
        return false;
    }
    return editAndStore(parent, file, [&](const QByteArray &bytes) { TemplateStore(db).add(name, bytes, ext); });
}

bool TemplateOps::edit(QWidget *parent, const QSqlDatabase &db, qint64 id)
{
    QByteArray bytes;
    if (!docui::storeCall(parent, title(), [&] { bytes = TemplateStore(db).bytes(id); }))
        return false;
    // The working copy takes its extension from the stored content itself, so the word processor
    // opens it in the format the bytes really have.
    WorkingFile file{docui::newWorkingPath(QStringLiteral("Tmp"), wordExt(bytes))};
    if (!writeOver(file.path, bytes)) {
        prompter().error(parent, title(), QStringLiteral("تعذر تحضير نسخة العمل من النموذج"));
        return false;
    }
    return editAndStore(parent, file, [&](const QByteArray &edited) { TemplateStore(db).replaceBytes(id, edited); });
}

bool TemplateOps::replace(QWidget *parent, const QSqlDatabase &db, qint64 id)
{
    const QString chosen = prompter().openFileName(parent, title(), QString(), docui::wordFilter());
    if (chosen.isEmpty())
        return false;
    bool ok = false;
    const QByteArray bytes = readWhole(chosen, &ok);
    if (!ok) {
        prompter().error(parent, title(), QStringLiteral("الملف المختار غير موجود"));
        return false;
    }
    // The chosen file itself is never changed: the user works on a copy.
    WorkingFile file{docui::newWorkingPath(QStringLiteral("Tmp"), QLatin1Char('.') + QFileInfo(chosen).suffix())};
    // The copy keeps the chosen file's suffix as written, so "brief.DOCX" gives a ".DOCX" working
    // file.
    if (!writeOver(file.path, bytes)) {
        prompter().error(parent, title(), QStringLiteral("تعذر تحضير نسخة العمل من النموذج"));
        return false;
    }
    return editAndStore(parent, file, [&](const QByteArray &edited) { TemplateStore(db).replaceBytes(id, edited); });
}

bool TemplateOps::rename(QWidget *parent, const QSqlDatabase &db, qint64 id)
{
    std::optional<TemplateRow> row;
    // A missing row ends the rename with false and shows no message.
    if (!docui::storeCall(parent, title(), [&] { row = TemplateStore(db).row(id); }) || !row)
        return false;
    TRename ask(db, row->name, parent);
    if (prompter().exec(&ask) != QDialog::Accepted)
        return false;
    return docui::storeCall(parent, title(), [&] { TemplateStore(db).rename(id, ask.name()); });
}

bool TemplateOps::remove(QWidget *parent, const QSqlDatabase &db, qint64 id)
{
    if (!prompter().confirm(parent, title(), QStringLiteral("هل تريد حذف النموذج")))
        return false;
    return docui::storeCall(parent, title(), [&] { TemplateStore(db).markDeleted(id); });
}

} // namespace maktab
