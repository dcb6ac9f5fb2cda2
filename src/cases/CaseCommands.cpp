/*
 * Handles the commands a case list runs on one case. Each checks the key, shows a dialog through
 * prompter() and writes through HearingStore or CaseStore. It wraps database calls in dbCall and
 * tells its caller through the return value whether to reload. Writes mostly run inside the
 * dialog's accept handler (dlg::onAccept), so they happen before the dialog closes. Two
 * replaceable hooks, the appointment editor and the folder opener, live in function-local statics
 * that the setters overwrite.
 */
#include "cases/CaseCommands.h"

#include "documents/NewPleading.h"
#include "documents/TReportAffaire.h"

#include "cases/CaseStore.h"
#include "cases/HearingStore.h"
#include "cases/TFADD_COURT.h"
#include "cases/TFArchiveDlg.h"
#include "cases/TFDelay.h"
#include "cases/TFDetails.h"
#include "cases/TFREPRISE.h"
#include "cases/TFVERDICT.h"
#include "cases/TF_ADD_AFFAIRE.h"
#include "cases/TUinfComplette.h"
#include "core/DbError.h"
#include "core/TFData.h"
#include "ui/DbGuard.h"
#include "ui/DialogParts.h"
#include "ui/Prompter.h"

#include <QApplication>
#include <QDate>
#include <QDesktopServices>
#include <QPointer>
#include <QUrl>

namespace maktab {

namespace {

// The title of every message these commands show.
const QString kTitle = QStringLiteral("القضايا");

CaseCommands::AppointmentEditor &appointmentEditor()
{
    // This stays empty until setAppointmentEditor installs one, and newAppointment checks for
    // that.
    static CaseCommands::AppointmentEditor editor;
    return editor;
}

CaseCommands::FolderOpener &folderOpener()
{
    static CaseCommands::FolderOpener opener = [](const QString &folder) {
        // The default opener hands the folder to the desktop as a local-file URL and reports
        // whether that worked.
        return QDesktopServices::openUrl(QUrl::fromLocalFile(folder));
    };
    return opener;
}

bool notAvailable(QWidget *parent)
{
    prompter().information(parent, kTitle, CaseCommands::notAvailableMessage());
    // It returns false so that the caller does not reload for a command that did nothing.
    return false;
}

} // namespace

QString CaseCommands::notAvailableMessage() { return QStringLiteral("هذه العملية غير متوفرة في هذه النسخة بعد"); }

void CaseCommands::setAppointmentEditor(AppointmentEditor editor) { appointmentEditor() = std::move(editor); }
void CaseCommands::setFolderOpener(FolderOpener opener) { folderOpener() = std::move(opener); }

bool CaseCommands::view(TFData &data, qint64 afId, QWidget *parent)
{
    if (afId <= 0)
        return false;
    // The details dialog takes the key as text. Viewing still returns true, so the list reloads
    // after the window closes.
    TFDetails dlg(data, QString::number(afId), parent);
    prompter().exec(&dlg);
    return true;
}

bool CaseCommands::edit(TFData &data, qint64 afId, QWidget *parent, std::function<void()> afterSave)
{
    if (afId <= 0)
        return false;
    // A null editor means it did not open, so there is nothing to follow up.
    TF_ADD_AFFAIRE *editor = TF_ADD_AFFAIRE::openEdit(data, afId, parent);
    if (!editor)
        return false;
    if (afterSave)
        QObject::connect(editor, &TF_ADD_AFFAIRE::saved, editor, [afterSave](qint64) { afterSave(); });
    return true;
}

bool CaseCommands::postpone(TFData &data, qint64 afId, QWidget *parent)
{
    if (afId <= 0)
        return false;
    TFDelay dlg(data.db(), parent);
    // The write runs when the user accepts. dbCall's result is what the accept handler returns.
    dlg::onAccept(&dlg, [&] {
        return dbCall(&dlg, kTitle, [&] { HearingStore(data.db()).postpone(afId, dlg.postponement()); });
    });
    // The confirmation is shown only after an accepted dialog.
    if (prompter().exec(&dlg) != QDialog::Accepted)
        return false;
    prompter().information(parent, kTitle, QStringLiteral("تم إضافة التأجيل للقضية"));
    return true;
}

bool CaseCommands::verdict(TFData &data, qint64 afId, QWidget *parent)
{
    if (afId <= 0)
        return false;
    TFVERDICT dlg(data.db(), afId, parent);
    dlg::onAccept(&dlg, [&] {
        // The key written comes from the dialog (caseKey), not from afId.
        return dbCall(&dlg, kTitle, [&] { HearingStore(data.db()).setVerdict(dlg.caseKey(), dlg.text(), dlg.date()); });
    });
    return prompter().exec(&dlg) == QDialog::Accepted;
}

bool CaseCommands::removeVerdict(TFData &data, qint64 afId, QWidget *parent)
{
    if (afId <= 0)
        return false;
    if (!prompter().confirm(parent, kTitle, QStringLiteral("هل تريد حذف الحكم الصادر في هذه القضية حقا ؟")))
        return false;
    // dbCall's success becomes the reload flag, so a failed database call leaves the list as it
    // is.
    return dbCall(parent, kTitle, [&] { HearingStore(data.db()).removeVerdict(afId); });
}

bool CaseCommands::completeCourtInfo(TFData &data, qint64 afId, QWidget *parent)
{
    if (afId <= 0)
        return false;
    TUinfComplette dlg(data.db(), parent);
    dlg::onAccept(&dlg, [&] {
        return dbCall(&dlg, kTitle, [&] { HearingStore(data.db()).completeCourtInfo(afId, dlg.info()); });
    });
    return prompter().exec(&dlg) == QDialog::Accepted;
}

bool CaseCommands::resume(TFData &data, qint64 afId, QWidget *parent)
{
    if (afId <= 0)
        return false;
    QStringList courts;
    // The court names are loaded before the dialog opens. If that fails, the command stops without
    // showing it.
    if (!dbCall(parent, kTitle, [&] {
            for (const NamedKey &c : CaseStore(data.db()).courts())
                courts << c.name;
        }))
        return false;
    // Lets the dialog add a court on the spot and receive its name. The name is empty when none
    // was added.
    auto addCourt = [&data, parent]() -> QString {
        const std::optional<NamedKey> court = TFADD_COURT::addNew(data.db(), parent);
        return court ? court->name : QString();
    };
    TFREPRISE dlg(data.db(), courts, addCourt, parent);
    // This is set only when store.resume actually ran, and it is what decides the final result.
    std::optional<ResumeResult> done;
    dlg::onAccept(&dlg, [&] {
        HearingStore store(data.db());
        try {
            const auto facts = store.facts(afId);
            // A case whose class cannot be appealed is refused: the dialog is rejected and the
            // handler returns false. When no facts come back, nothing is written but the accept
            // still goes through.
            if (facts && !HearingStore::appealClass(facts->classe)) {
                prompter().warning(&dlg, kTitle,
                                   QStringLiteral("لا يمكن استئناف هذه القضية: قرارات المحكمة العليا ومحكمة الجنايات "
                                                  "والمحكمة العسكرية لا تقبل الاستئناف من هنا"));
                dlg.reject();
                return false;
            }
            if (facts)
                done = store.resume(afId, dlg.resumption());
        } catch (const DbError &e) {
            prompter().errorDetail(&dlg, kTitle, QStringLiteral("تعذر استئناف القضية، ولم يتغير شيء"),
                                   dbErrorDetail(e.message()));
            return false;
        }
        return true;
    });
    // Both an accepted dialog and a completed resume are needed. An accept with no facts ends here
    // with false.
    if (prompter().exec(&dlg) != QDialog::Accepted || !done)
        return false;
    // The message fills in the new case's year and number and the number under which the former
    // case was archived.
    prompter().information(parent, kTitle,
                           QStringLiteral("تم استئناف القضية: القضية الجديدة رقم %1/%2، وأرشفت القضية السابقة "
                                          "تحت رقم %3")
                               .arg(done->newYear)
                               .arg(done->newNum)
                               .arg(done->archiveNumber));
    return true;
}

bool CaseCommands::archive(TFData &data, qint64 afId, QWidget *parent)
{
    if (afId <= 0)
        return false;
    TFArchiveDlg dlg(parent);
    if (!dbCall(parent, kTitle, [&] {
            // The next archive number and the current year are proposed before the dialog opens.
            // If reading them fails, the command stops.
            dlg.setProposal(CaseStore(data.db()).nextArchiveNumber(), QDate::currentDate().year());
        }))
        return false;
    dlg::onAccept(&dlg, [&] {
        return dbCall(&dlg, kTitle, [&] { CaseStore(data.db()).archive(afId, dlg.number(), dlg.year()); });
    });
    return prompter().exec(&dlg) == QDialog::Accepted;
}

bool CaseCommands::remove(TFData &data, qint64 afId, QWidget *parent)
{
    if (afId <= 0)
        return false;
    // The delete runs only after confirmation, and its dbCall result is not used for the return
    // value.
    if (prompter().confirm(parent, kTitle, QStringLiteral("هل تريد حذف هذه القضية حقا ؟"))) {
        dbCall(parent, kTitle, [&] { CaseStore(data.db()).softDelete(afId); });
    }
    return true;
}

bool CaseCommands::openFolder(TFData &data, qint64 afId, QWidget *parent)
{
    if (afId <= 0)
        return false;
    QString folder;
    // The folder path is read inside dbCall, so a database error is reported and ends the command.
    if (!dbCall(parent, kTitle, [&] { folder = data.Get_lien_Affaire(QString::number(afId)); }))
        return false;
    // The warning shows the path that could not be opened.
    if (!folderOpener()(folder))
        prompter().warning(parent, kTitle, QStringLiteral("تعذر فتح مجلد القضية:\n") + folder);
    // Opening a folder changes no rows, so the list is never reloaded.
    return false;
}

bool CaseCommands::newCase(TFData &data, QWidget *parent, std::function<void()> afterFollowUp)
{
    TF_ADD_AFFAIRE *editor = TF_ADD_AFFAIRE::openNew(data, parent);
    if (!editor)
        return false;
    // The saved case's own key: another workstation's newer case never takes its place.
    QPointer<QWidget> owner(parent);
    // Queued, and tied to the application: the editor frees itself as it closes.
    QObject::connect(editor, &TF_ADD_AFFAIRE::saved, qApp, [&data, owner, afterFollowUp](qint64 afId) {
        // The details window opens for the key the editor saved. The parent is null if the
        // original parent widget has since been destroyed.
        view(data, afId, owner.data());
        if (afterFollowUp)
            afterFollowUp();
    }, Qt::QueuedConnection);
    return true;
}

bool CaseCommands::newAppointment(TFData &data, QWidget *parent)
{
    // With no editor installed, the user is told it is unavailable, and the result is false.
    if (!appointmentEditor())
        return notAvailable(parent);
    // dbCall only reports database errors. The editor's own bool result is discarded.
    dbCall(parent, kTitle, [&] { appointmentEditor()(data, parent); });
    return false;   // the agenda is not rebuilt
}

// Both of these only tell the user the command is not available yet.
bool CaseCommands::print(TFData &, qint64, QWidget *parent) { return notAvailable(parent); }
bool CaseCommands::courtLookup(TFData &, qint64, QWidget *parent) { return notAvailable(parent); }
bool CaseCommands::documents(TFData &data, qint64 afId, QWidget *parent)
{
    if (afId <= 0)
        return false;
    // The documents window also receives the current user's id.
    TReportAffaire w(data.db(), afId, parent, data.GetUserID());
    prompter().exec(&w);
    return false;
}

bool CaseCommands::newPleading(TFData &data, qint64 afId, QWidget *parent)
{
    // The pleading's window stays open on its own; the lists follow the stored row.
    startNewPleading(data.db(), afId, parent);
    // The result is false regardless, so the caller does not reload for this command.
    return false;
}

} // namespace maktab
