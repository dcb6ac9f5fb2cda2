/*
 * Joins the document windows to the store and to files. storeCall turns store exceptions into
 * Arabic messages and a false result. Working files get unique names in the private temporary
 * folder. Saving a copy goes through the prompter's save dialog. Opening a file runs through one
 * replaceable function object.
 */
#include "documents/DocumentUi.h"

#include "core/PrivateDirs.h"
#include "documents/DocumentFiles.h"
#include "documents/DocumentStore.h"
#include "ui/DbGuard.h"
#include "ui/Prompter.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>
#include <QUuid>

namespace maktab::docui {

namespace {

Opener &opener()
{
    // A function-local static created on first use, so setOpener replaces it for the whole
    // program.
    static Opener o = [](const QString &path) { return QDesktopServices::openUrl(QUrl::fromLocalFile(path)); };
    return o;
}

} // namespace

bool storeCall(QWidget *parent, const QString &title, const std::function<void()> &call)
{
    // The DocumentTooLarge handler must stay before the DbError one. It derives from DbError, so
    // the base handler would otherwise catch it and the Arabic size sentence would be lost. Other
    // exception types pass through.
    try {
        call();
        return true;
    } catch (const DocumentTooLarge &e) {
        prompter().errorDetail(parent, title, e.arabic(), e.message());
    } catch (const DbError &e) {
        showDbError(parent, title, e);
    }
    return false;
}

QString newWorkingPath(const QString &stem, const QString &ext)
{
    // An extension given without a dot gets one: "docx" becomes ".docx". An empty extension adds
    // nothing.
    const QString dotted = ext.isEmpty() || ext.startsWith(QLatin1Char('.')) ? ext : QLatin1Char('.') + ext;
    // Id128 gives 32 hex digits without braces, and the first 12 keep names apart, as in
    // "Fields-3f2a9c0b1d4e.odt".
    return privateTempDir() + QLatin1Char('/') + stem + QLatin1Char('-')
           + QUuid::createUuid().toString(QUuid::Id128).left(12) + dotted;
}

bool openWithDesktop(const QString &path) { return opener()(path); }

void setOpener(Opener o) { opener() = std::move(o); }

QString wordFilter() { return QStringLiteral("ملف وورد (*.doc *.docx *.odt)"); }

bool offerSaveElsewhere(QWidget *parent, const QString &title, const QString &workingPath)
{
    // Answering no returns false at once, so the caller keeps its window open for another try.
    if (!prompter().question(parent, title,
                             QStringLiteral("لم يتم تحميل الملف الرجاء المحاولة مرة اخرى.\n"
                                            "هل تريد حفظ نسخة من الوثيقة في ملف آخر وإغلاق النافذة؟\n"
                                            "(اختر «لا» لإبقاء النافذة مفتوحة وإعادة المحاولة)")))
        return false;
    bool ok = false;
    const QByteArray bytes = readWhole(workingPath, &ok);
    // The extension comes from the working file's own suffix, so the copy keeps its format.
    const QString ext = QLatin1Char('.') + QFileInfo(workingPath).suffix();
    return ok && exportBytes(parent, title, bytes, ext);
}

bool exportBytes(QWidget *parent, const QString &title, const QByteArray &bytes, const QString &ext)
{
    static const QStringList word{QStringLiteral(".doc"), QStringLiteral(".docx"), QStringLiteral(".odt")};
    // Any other extension gets a filter of just its own pattern, such as "*.pdf".
    const QString filter = word.contains(ext.toLower()) ? wordFilter()
                                                        : QStringLiteral("الملفات (*%1)").arg(ext);
    const QString chosen = prompter().saveFileName(parent, title, QDir::homePath(), filter);
    if (chosen.isEmpty())
        return false;
    // withExtension appends ext unless the chosen name already ends with it, in any letter case.
    if (!writeOver(withExtension(chosen, ext), bytes)) {
        prompter().error(parent, title, QStringLiteral("تعذر حفظ الملف في المكان المختار"));
        return false;
    }
    return true;
}

} // namespace maktab::docui
