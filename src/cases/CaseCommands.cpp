#include "cases/CaseCommands.h"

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
#include "ui/Prompter.h"

#include <QApplication>
#include <QDate>
#include <QDesktopServices>
#include <QPointer>
#include <QUrl>

namespace maktab {

namespace {

const QString kTitle = QStringLiteral("القضايا");

CaseCommands::AppointmentEditor &appointmentEditor()
{
    static CaseCommands::AppointmentEditor editor;
    return editor;
}

CaseCommands::FolderOpener &folderOpener()
{
    static CaseCommands::FolderOpener opener = [](const QString &folder) {
        return QDesktopServices::openUrl(QUrl::fromLocalFile(folder));
    };
    return opener;
}

void showError(QWidget *parent, const DbError &e) { prompter().error(parent, kTitle, e.message()); }

bool notAvailable(QWidget *parent)
{
    prompter().information(parent, kTitle, CaseCommands::notAvailableMessage());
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
    TFDetails dlg(data, QString::number(afId), parent);
    prompter().exec(&dlg);
    return true;
}

bool CaseCommands::edit(TFData &data, qint64 afId, QWidget *parent, std::function<void()> afterSave)
{
    if (afId <= 0)
        return false;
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
    TFDelay dlg(parent);
    if (prompter().exec(&dlg) != QDialog::Accepted)
        return false;
    try {
        HearingStore(data.db()).postpone(afId, dlg.postponement());
    } catch (const DbError &e) {
        showError(parent, e);
        return false;
    }
    prompter().information(parent, kTitle, QStringLiteral("تم إضافة التأجيل للقضية"));
    return true;
}

bool CaseCommands::verdict(TFData &data, qint64 afId, QWidget *parent)
{
    if (afId <= 0)
        return false;
    TFVERDICT dlg(afId, parent);
    if (prompter().exec(&dlg) != QDialog::Accepted)
        return false;
    try {
        HearingStore(data.db()).setVerdict(dlg.caseKey(), dlg.text(), dlg.date());
    } catch (const DbError &e) {
        showError(parent, e);
        return false;
    }
    return true;
}

bool CaseCommands::removeVerdict(TFData &data, qint64 afId, QWidget *parent)
{
    if (afId <= 0)
        return false;
    if (!prompter().confirm(parent, kTitle, QStringLiteral("هل تريد حذف الحكم الصادر في هذه القضية حقا ؟")))
        return false;
    try {
        HearingStore(data.db()).removeVerdict(afId);
    } catch (const DbError &e) {
        showError(parent, e);
        return false;
    }
    return true;
}

bool CaseCommands::completeCourtInfo(TFData &data, qint64 afId, QWidget *parent)
{
    if (afId <= 0)
        return false;
    TUinfComplette dlg(parent);
    if (prompter().exec(&dlg) != QDialog::Accepted)
        return false;
    try {
        HearingStore(data.db()).completeCourtInfo(afId, dlg.info());
    } catch (const DbError &e) {
        showError(parent, e);
        return false;
    }
    return true;
}

bool CaseCommands::resume(TFData &data, qint64 afId, QWidget *parent)
{
    if (afId <= 0)
        return false;
    QStringList courts;
    try {
        for (const NamedKey &c : CaseStore(data.db()).courts())
            courts << c.name;
    } catch (const DbError &e) {
        showError(parent, e);
        return false;
    }
    auto addCourt = [&data, parent]() -> QString {
        TFADD_COURT court(parent);
        if (prompter().exec(&court) != QDialog::Accepted)
            return {};
        try {
            CaseStore(data.db()).addCourt(court.record());
        } catch (const DbError &e) {
            showError(parent, e);
            return {};
        }
        return court.record().nom;
    };
    TFREPRISE dlg(courts, addCourt, parent);
    if (prompter().exec(&dlg) != QDialog::Accepted)
        return false;

    HearingStore store(data.db());
    try {
        const auto facts = store.facts(afId);
        if (!facts)
            return false;
        if (!HearingStore::appealClass(facts->classe)) {
            prompter().warning(parent, kTitle,
                               QStringLiteral("لا يمكن استئناف هذه القضية: قرارات المحكمة العليا ومحكمة الجنايات "
                                              "والمحكمة العسكرية لا تقبل الاستئناف من هنا"));
            return false;
        }
        const ResumeResult r = store.resume(afId, dlg.resumption());
        prompter().information(parent, kTitle,
                               QStringLiteral("تم استئناف القضية: القضية الجديدة رقم %1/%2، وأرشفت القضية السابقة "
                                              "تحت رقم %3")
                                   .arg(r.newYear)
                                   .arg(r.newNum)
                                   .arg(r.archiveNumber));
    } catch (const DbError &e) {
        prompter().error(parent, kTitle,
                         QStringLiteral("تعذر استئناف القضية، ولم يتغير شيء:\n") + e.message());
        return false;
    }
    return true;
}

bool CaseCommands::archive(TFData &data, qint64 afId, QWidget *parent)
{
    if (afId <= 0)
        return false;
    TFArchiveDlg dlg(parent);
    try {
        dlg.setProposal(CaseStore(data.db()).nextArchiveNumber(), QDate::currentDate().year());
    } catch (const DbError &e) {
        showError(parent, e);
        return false;
    }
    if (prompter().exec(&dlg) != QDialog::Accepted)
        return false;
    try {
        CaseStore(data.db()).archive(afId, dlg.number(), dlg.year());
    } catch (const DbError &e) {
        showError(parent, e);
        return false;
    }
    return true;
}

bool CaseCommands::remove(TFData &data, qint64 afId, QWidget *parent)
{
    if (afId <= 0)
        return false;
    if (prompter().confirm(parent, kTitle, QStringLiteral("هل تريد حذف هذه القضية حقا ؟"))) {
        try {
            CaseStore(data.db()).softDelete(afId);
        } catch (const DbError &e) {
            showError(parent, e);
        }
    }
    return true;
}

bool CaseCommands::openFolder(TFData &data, qint64 afId, QWidget *parent)
{
    if (afId <= 0)
        return false;
    QString folder;
    try {
        folder = data.Get_lien_Affaire(QString::number(afId));
    } catch (const DbError &e) {
        showError(parent, e);
        return false;
    }
    if (!folderOpener()(folder))
        prompter().warning(parent, kTitle, QStringLiteral("تعذر فتح مجلد القضية:\n") + folder);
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
        view(data, afId, owner.data());
        if (afterFollowUp)
            afterFollowUp();
    }, Qt::QueuedConnection);
    return true;
}

bool CaseCommands::newAppointment(TFData &data, QWidget *parent)
{
    if (!appointmentEditor())
        return notAvailable(parent);
    try {
        appointmentEditor()(data, parent);
    } catch (const DbError &e) {
        showError(parent, e);
    }
    return false;   // the agenda is not rebuilt
}

bool CaseCommands::print(TFData &, qint64, QWidget *parent) { return notAvailable(parent); }
bool CaseCommands::courtLookup(TFData &, qint64, QWidget *parent) { return notAvailable(parent); }
bool CaseCommands::documents(TFData &, qint64, QWidget *parent) { return notAvailable(parent); }
bool CaseCommands::newPleading(TFData &, qint64, QWidget *parent) { return notAvailable(parent); }

} // namespace maktab
