/*
 * Runs the backup and restore commands: a confirmation dialog, the file choice, the BackupService
 * call under a modal busy window, then a message built from the BackupResult. Backup reads from
 * the server the application is connected to; restore asks for the pass phrase only when the
 * chosen file carries the encrypted-copy magic, and always loads into the local server. Failures
 * are worded by explain(), which maps each failure kind to an Arabic sentence followed by the
 * detail text.
 */
#include "admin/BackupRestoreFlow.h"

#include "admin/BackupCipher.h"
#include "admin/BackupService.h"
#include "admin/TPassPhrase.h"
#include "admin/TDLg_back.h"
#include "core/TFData.h"
#include "core/TFPreloader.h"
#include "ui/DbGuard.h"
#include "ui/Prompter.h"

#include <QDir>
#include <QFileInfo>

namespace maktab {

namespace {

QString title() { return QStringLiteral("النسخة الاحتياطية"); }

// Why it failed, in the user's words, followed by the program's or server's own text.
QString explain(const BackupResult &result)
{
    // A broken file can make the program's message megabytes long.
    BackupResult r = result;
    // dbErrorDetail is applied to a copy, so the caller's result is left unchanged.
    r.detail = dbErrorDetail(r.detail);
    switch (r.failure) {
    // None means success, so there is nothing to explain.
    case BackupResult::Failure::None:
        return {};
    case BackupResult::Failure::ProgramMissing:
        return QStringLiteral("لم يتم العثور على برنامج قاعدة البيانات : ") + r.detail;
    case BackupResult::Failure::ProgramFailed:
        return QStringLiteral("رسالة برنامج قاعدة البيانات :\n") + r.detail;
    case BackupResult::Failure::NotABackup:
        return QStringLiteral("هذا الملف ليس نسخة احتياطية لمعلومات البرنامج (") + r.detail + QLatin1Char(')');
    case BackupResult::Failure::Incomplete:
        return QStringLiteral("ملف النسخة الاحتياطية غير مكتمل (ربما انقطع حفظه قبل النهاية)");
    case BackupResult::Failure::Database:
        return QStringLiteral("رسالة قاعدة البيانات :\n") + r.detail;
    case BackupResult::Failure::File:
        return QStringLiteral("تعذر الوصول الى الملف :\n") + r.detail;
    case BackupResult::Failure::Busy:
        return QStringLiteral("هناك استعادة أخرى جارية لمعلومات المكتب، أعد المحاولة بعد انتهائها");
    case BackupResult::Failure::OfficeName:
        return QStringLiteral("اسم قاعدة بيانات المكتب أطول من المسموح لإجراء الاستعادة");
    case BackupResult::Failure::TooLarge:
        return QStringLiteral("في الملف تعليمة أكبر مما يقبله خادم قاعدة البيانات، فرفض الملف كله (") + r.detail
               + QLatin1Char(')');
    case BackupResult::Failure::Unverified:
        return QStringLiteral("النسخة المستعادة لا تطابق معلومات المكتب (") + r.detail + QLatin1Char(')');
    case BackupResult::Failure::PassPhrase:
        return QStringLiteral("عبارة المرور لا تفتح هذه النسخة المشفرة");
    }
    // Reached only for a value outside the enum; the detail is then shown bare.
    return r.detail;
}

template <typename Work>
BackupResult withBusyWindow(QWidget *parent, const QString &caption, Work work)
{
    // The busy window is modal and work() runs synchronously inside this call, so the window
    // closes only after the service returns.
    TFPreloader busy(parent, caption);
    busy.setModal(true);
    busy.show();
    const BackupResult r = work();
    busy.close();
    return r;
}

} // namespace

BackupRestoreFlow::BackupRestoreFlow(TFData &data, QWidget *parent)
    : m_data(data)
    , m_parent(parent)
{
}

QString BackupRestoreFlow::backupText()
{
    return QStringLiteral("سيتم حفظ نسخة من جميع معلومات البرنامج في الملف التالي، يمكنك اختيار مكان اخر :");
}

QString BackupRestoreFlow::restoreText()
{
    return QStringLiteral("ستعوض المعلومات الموجودة حاليا في هذا الجهاز بمعلومات النسخة الاحتياطية التي ستختارها، "
                          "ثم يعاد تشغيل البرنامج. هل تريد المتابعة ؟");
}

bool BackupRestoreFlow::backup()
{
    TDLg_back dlg(backupText(), m_parent);
    // The dialog starts with the service's proposed file name, which the user may replace in the
    // visible file field.
    dlg.setFileName(BackupService::proposedFileName());
    dlg.setFileFieldVisible(true);
    if (prompter().exec(&dlg) != QDialog::Accepted)
        return false;
    // Converted to '/' separators for the service; the success message turns it back into the
    // native form.
    const QString file = QDir::fromNativeSeparators(dlg.fileName());

    // The backup reads the server the application works on.
    BackupService service(m_data.connectionParams());
    const BackupResult r = withBusyWindow(m_parent, QStringLiteral("حفظ النسخة الاحتياطية..."),
                                          [&] { return service.backup(file); });
    if (!r.ok()) {
        prompter().error(m_parent, title(), QStringLiteral("لم يتم حفظ النسخة الاحتياطية.\n") + explain(r));
        return false;
    }
    prompter().information(m_parent, title(),
                           QStringLiteral("تم حفظ النسخة الاحتياطية في الملف :\n") + QDir::toNativeSeparators(file));
    return true;
}

bool BackupRestoreFlow::restore()
{
    TDLg_back dlg(restoreText(), m_parent);
    // No file field here: the restore file is picked in a separate chooser after the user
    // confirms.
    dlg.setFileFieldVisible(false);
    if (prompter().exec(&dlg) != QDialog::Accepted)
        return false;
    // The chooser opens in the folder of the proposed backup name; cancelling returns an empty
    // name.
    const QString file = prompter().openFileName(m_parent, QStringLiteral("اختيار ملف النسخة الاحتياطية"),
                                                 QFileInfo(BackupService::proposedFileName()).absolutePath(),
                                                 BackupService::fileFilter());
    if (file.isEmpty())
        return false;

    QString phrase;
    // An unencrypted file is restored with an empty phrase; for an encrypted one an empty answer
    // means cancel.
    if (BackupCipher::isEncrypted(file)) {
        phrase = TPassPhrase::ask(m_parent);
        if (phrase.isEmpty())
            return false;
    }

    // A restore always loads into this workstation's own server.
    DbParams local = m_data.connectionParams();
    local.host = QStringLiteral("127.0.0.1");
    BackupService service(local);
    const BackupResult r = withBusyWindow(m_parent, QStringLiteral("استعادة النسخة الاحتياطية..."),
                                          [&] { return service.restore(file, phrase); });
    if (!r.ok()) {
        // officeIntact decides which message is shown: the office data left as it was, or a repair
        // that finishes on the next start.
        prompter().error(m_parent, title(),
                         (r.officeIntact ? QStringLiteral("لم تتم استعادة النسخة الاحتياطية، بقيت معلومات المكتب كما كانت.\n")
                                         : QStringLiteral("لم تتم استعادة النسخة الاحتياطية، وسيكمل البرنامج إصلاح معلومات "
                                                          "المكتب عند تشغيله القادم.\n"))
                             + explain(r));
        return false;
    }
    prompter().information(m_parent, title(),
                           QStringLiteral("تمت استعادة النسخة الاحتياطية بنجاح، سيعاد تشغيل البرنامج على المعلومات المستعادة"));
    return true;
}

} // namespace maktab
