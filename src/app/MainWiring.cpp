/*
 * Wires the main window to the windows and commands that serve it. Each button, menu entry, case
 * command and the close action gets a lambda that opens a dialog or runs a command. The lambdas
 * capture the data object, the main window and the login window by reference, so all three must
 * outlive every registered handler. Some windows are shown modally from stack objects, and others
 * are opened and then left alive. Refreshes of the case list, counters and agenda are chained onto
 * the moment each window closes or saves.
 */
#include "app/MainWiring.h"
#include "app/SyncWiring.h"

#include "admin/BackupStatusLabel.h"
#include "admin/TChangeCompt.h"
#include "agenda/TFAMAlert.h"
#include "agenda/TFAlert.h"
#include "agenda/Tadd_deadline.h"
#include "agenda/TfrmDeadlines.h"
#include "admin/TChangePass.h"
#include "admin/TFCHANGEUSER.h"
#include "admin/TFChoixClose.h"
#include "admin/TFSetting.h"
#include "cases/CaseCommands.h"
#include "cases/TFADD_COURT.h"
#include "cases/TFSowAffaire.h"
#include "cases/Tselect_affaire.h"
#include "cases/TFilter.h"
#include "clients/TAddCient.h"
#include "clients/TCLDETAIL.h"
#include "clients/TFCONTACT.h"
#include "clients/TFClient.h"
#include "clients/TFSelectClient.h"
#include "core/DbError.h"
#include "core/TFData.h"
#include "dashboard/TFBureaux.h"
#include "documents/PrintedLists.h"
#include "documents/DocSearchBox.h"
#include "documents/DocTextService.h"
#include "documents/PleadingJournal.h"
#include "documents/TOleRpContainer.h"
#include "documents/CaseDocumentsPanel.h"
#include "documents/TDlg_Scann_Open.h"
#include "documents/TReport_Form.h"
#include "finance/TFStatistic.h"
#include "finance/TListe_Charge.h"
#include "finance/TPrinter.h"
#include "login/TFLogin.h"
#include "ui/DbGuard.h"
#include "periphery/TGetInfSite.h"
#include "periphery/TSites.h"
#include "sync/SyncStatusPanel.h"
#include "ui/Prompter.h"

#include <QApplication>
#include <QTimer>
#include <QPointer>
#include <memory>
#include <QSqlRecord>

namespace maktab {

namespace {

using Window = TFBureaux::Window;
using CaseCommand = TFBureaux::CaseCommand;

// Reads the case key from the grid row's af_Id column. A row without that column yields 0.
qint64 caseKey(const QSqlRecord &row) { return row.value(QStringLiteral("af_Id")).toLongLong(); }

// The hearing schedule of whatever list `query` gives (nothing is asked first).
void printSchedule(TFData &data, const BoundQuery &query, QWidget *parent)
{
    QList<ScheduleRow> rows;
    // An empty query skips the database and prints an empty schedule. A failed query returns
    // before printing anything.
    if (!query.isEmpty()
        && !dbCall(parent, QStringLiteral("جدول الجلسات"), [&] {
               QSqlQuery q = query.run(data.db());
               rows = PrintedLists::scheduleRows(q);
           }))
        return;
    PrintedLists::printHearingSchedule(data, QString(), rows, parent);
}

// The person and court dialogs as the contacts book uses them.
ContactEditors contactEditors(TFData &data)
{
    // Translates between the contacts book's ContactRecord and the client editor's ClientRecord in
    // both directions. The birth date is kept in the contact as yyyy-MM-dd text, and an invalid
    // date becomes an empty string.
    ContactEditors e;
    e.person = [&data](ContactRecord &r, bool, const std::function<void(ContactRecord &)> &save, QWidget *parent) {
        auto toContact = [](ContactRecord &out, const ClientRecord &c) {
            out.name = c.nom;
            out.additional = c.prenom;
            out.birthDate = c.birthDate.isValid() ? c.birthDate.toString(QStringLiteral("yyyy-MM-dd")) : QString();
            out.tell = c.tell;
            out.tell2 = c.tell2;
            out.email = c.email;
            out.address = c.lieu;
        };
        ClientRecord c;
        c.id = r.id;
        c.nom = r.name;
        c.prenom = r.additional;
        c.birthDate = QDate::fromString(r.birthDate, QStringLiteral("yyyy-MM-dd"));
        c.tell = r.tell;
        c.tell2 = r.tell2;
        c.email = r.email;
        c.lieu = r.address;
        c.type = r.type;
        // The save callback receives a copy of r filled with the typed values, so the caller's
        // record is only overwritten after editRecord returns a saved client.
        const auto saved = TAddCient::editRecord(data.db(), c, [&](ClientRecord &typed) {
            ContactRecord out = r;
            toContact(out, typed);
            save(out);
        }, parent);
        if (!saved)
            return false;
        toContact(r, *saved);
        return true;
    };
    e.court = [&data](ContactCourt &r, const std::function<void(ContactCourt &)> &save, QWidget *parent) {
        auto toContact = [](ContactCourt &out, const CourtRecord &c) {
            out.name = c.nom;
            out.courtClass = c.classe;
            out.tell = c.tell;
            out.fax = c.fax;
            out.address = c.wilaya;
            out.email = c.email;
        };
        // The aggregate follows CourtRecord's field order, so the contact's address fills the
        // court's wilaya field.
        CourtRecord c{r.name, r.courtClass, r.tell, r.fax, r.address, r.email};
        const bool saved = TFADD_COURT::editRecord(data.db(), c, [&](const CourtRecord &typed) {
            ContactCourt out = r;
            toContact(out, typed);
            save(out);
        }, parent);
        // r is updated only when the editor reports a save, using the values left in c.
        if (saved)
            toContact(r, c);
        return saved;
    };
    return e;
}

void wireAgenda(TFBureaux &bureaux, TFData &data, GridServices &grids)
{
    bureaux.setWindowHandler(Window::Appointments, [&data, &grids, &bureaux](QWidget *p) {
        // A modal dialog built on the stack. Once it closes, LoadAlerts reloads the agenda panel
        // so it shows what was added or changed there.
        TFAlert alerts(data, grids, p, bureaux.today());
        prompter().exec(&alerts);
        bureaux.LoadAlerts();
        return true;
    });
    // This one lambda serves both the NewAppointment window and the case commands' appointment
    // editor, so both open the dialog on the main window's current day.
    auto newAppointment = [&bureaux](TFData &d, QWidget *p) { return TFAMAlert::addNew(d.db(), bureaux.today(), p); };
    bureaux.setWindowHandler(Window::NewAppointment, [&data, newAppointment](QWidget *p) {
        return newAppointment(data, p);
    });
    CaseCommands::setAppointmentEditor(newAppointment);
    bureaux.setAppointmentEditor([&data](QWidget *p, const QString &id) {
        return TFAMAlert::editExisting(data.db(), id, p);
    });
    bureaux.setWindowHandler(Window::NewDeadline, [&data](QWidget *p) { return Tadd_deadline::run(data, p); });

    // One deadlines window at a time, shown without waiting.
    auto window = std::make_shared<QPointer<TfrmDeadlines>>();
    // Every copy of this handler shares the same QPointer. WA_DeleteOnClose deletes the window
    // when it closes, the QPointer then turns null, and the next call builds a fresh window. While
    // it is still open, the existing window is only brought to the front.
    bureaux.setWindowHandler(Window::Deadlines, [&data, &bureaux, window](QWidget *p) {
        if (!*window) {
            *window = new TfrmDeadlines(data, p, bureaux.today());
            (*window)->setAttribute(Qt::WA_DeleteOnClose);
            // Each save in the deadlines window reloads the main window's agenda panel.
            QObject::connect(*window, &TfrmDeadlines::changed, &bureaux, [&bureaux] { bureaux.LoadAlerts(); });
        }
        (*window)->show();
        (*window)->raise();
        (*window)->activateWindow();
        return true;
    });
    // A panel's deadline: the deadlines window on that deadline, modal.
    bureaux.setDeadlineEditor([&data, &bureaux](QWidget *p, quint64 id) {
        // A separate modal window with its own lifetime, independent of the non-modal one above.
        TfrmDeadlines deadlines(data, p, bureaux.today());
        deadlines.focusDeadline(id);
        prompter().exec(&deadlines);
        return true;
    });
}

} // namespace

void wireMainWindow(TFBureaux &bureaux, TFData &data, TFLogin &login)
{
    // The grid services belong to the main window and are passed on to every grid-based window
    // below.
    GridServices &grids = bureaux.gridServices();

    // Cloud synchronisation: the command, its progress and status at the bottom.
    new sync::SyncStatusPanel(&bureaux, data);
    auto *backupAge = new BackupStatusLabel(data, &bureaux);
    // Connected to loggedIn, so the backup age is refreshed after each login.
    QObject::connect(&bureaux, &TFBureaux::loggedIn, backupAge, &BackupStatusLabel::refresh);
    // Pleadings a run that ended badly could not store are offered back, once the main window shows.
    QObject::connect(&bureaux, &TFBureaux::loggedIn, &bureaux, [&bureaux, &data] {
        // A zero-delay single shot runs only after control returns to the event loop, so the login
        // handling finishes before the offer appears.
        QTimer::singleShot(0, &bureaux, [&bureaux, &data] {
            offerUnstoredPleadings(data.db(), &bureaux, TOleRpContainer::openPaths());
        });
    });

    // Text inside the documents: read in the background once an account is in,
    // and offered under the typed search's case matches.
    auto docMatches = std::make_shared<QPointer<DocSearchBox>>();
    QObject::connect(&bureaux, &TFBureaux::loggedIn, &bureaux, [&bureaux, &data, docMatches] {
        // Only a direct child is looked up, so one service is created on the first login and
        // reused on later ones, with its connection parameters replaced each time.
        auto *service = bureaux.findChild<DocTextService *>(QString(), Qt::FindDirectChildrenOnly);
        if (!service)
            service = new DocTextService(data.connectionParams(), &bureaux);
        service->setParams(data.connectionParams());
        service->wake();
        // Made again for the account now logged in.
        delete docMatches->data();
        auto *matches = new DocSearchBox(data.db(), data.GetUserID());
        *docMatches = matches;
        matches->followOtherField();
        bureaux.addUnderCaseList(matches);
        // Qt drops this connection when the box is destroyed, so an old box never receives
        // searches after the next login.
        QObject::connect(&bureaux, &TFBureaux::searchApplied, matches, &DocSearchBox::searchFor);
        // Using the box as the context object ties the lambda's lifetime to the box. Attachments
        // open through the search box, and every other kind opens as a pleading.
        QObject::connect(matches, &DocSearchBox::openRequested, matches, [&data, matches](DocKind kind, qint64 id) {
            if (kind == DocKind::Attachment)
                DocSearchBox::openAttachment(data.db(), id, matches->window());
            else
                TOleRpContainer::openExisting(data.db(), id, matches->window());
        });
    });

    // Accounts.
    bureaux.setWindowHandler(Window::ChangeUser, [&login](QWidget *) { return login.run(); });
    bureaux.setWindowHandler(Window::SwitchLawyer, [&data](QWidget *p) { return TChangeCompt::run(data, p); });
    bureaux.setWindowHandler(Window::ChangeName, [&data](QWidget *p) { return TFCHANGEUSER::run(data, p); });
    bureaux.setWindowHandler(Window::ChangePassword, [&data](QWidget *p) { return TChangePass::run(data, p); });
    bureaux.setWindowHandler(Window::Settings, [&data](QWidget *p) {
        TFSetting settings(data, p);
        prompter().exec(&settings);
        return true;
    });

    // Closing: end the program or log another account in through a new login
    // window, which connects again and reads the accounts as they are now.
    bureaux.setWindowHandler(Window::CloseChangeUser, [&data, &login](QWidget *p) {
        // A new login window on the stack for each call. It copies the provisioning base from the
        // long-lived login, and its own exit request quits the program.
        TFLogin fresh(data, p);
        fresh.setProvisioningBase(login.provisioningBase());
        QObject::connect(&fresh, &TFLogin::exitRequested, qApp, [] { QApplication::exit(0); });
        return fresh.run();
    });
    bureaux.setCloseHandler([&bureaux] {
        // The dialog is told how many pleading windows are open. Any result other than the two
        // handled ones, such as cancelling, leaves the program running.
        TFChoixClose dlg(&bureaux, int(TOleRpContainer::openWindows().size()));
        switch (prompter().exec(&dlg)) {
        case TFChoixClose::EndProgram:
            // Open pleadings are stored first; what cannot be is offered at the next start.
            TOleRpContainer::storeAndCloseAll();
            QApplication::exit(0);
            break;
        case TFChoixClose::ChangeUser:
            // Routes through the CloseChangeUser handler registered above.
            bureaux.runWindow(Window::CloseChangeUser);
            break;
        default:
            break;
        }
    });

    // Cases.
    auto refresh = [&bureaux] {
        bureaux.RefrechNbAffaire();
        bureaux.refreshCaseList();
    };
    // A new case opens its details window once saved.
    bureaux.setWindowHandler(Window::NewCase, [&data, refresh](QWidget *p) {
        // The refresh is handed to the command to run once the case is saved, not when this
        // handler returns.
        CaseCommands::newCase(data, p, refresh);
        return false;
    });
    bureaux.setWindowHandler(Window::CaseBrowser, [&data, &grids, &bureaux](QWidget *p) {
        TFSowAffaire *browser = TFSowAffaire::open(data, grids, p);
        using Action = TFSowAffaire::Action;
        // Every entry must match the signature (TFData &, qint64, QWidget *) returning bool. The
        // bool results are ignored in the browser.
        const std::pair<Action, bool (*)(TFData &, qint64, QWidget *)> actions[] = {
            {Action::CompleteInfo, &CaseCommands::completeCourtInfo},
            {Action::Verdict, &CaseCommands::verdict},
            {Action::Postpone, &CaseCommands::postpone},
            {Action::Details, &CaseCommands::view},
            {Action::Appeal, &CaseCommands::resume},
            {Action::RemoveVerdict, &CaseCommands::removeVerdict},
            {Action::WebLookup, &TGetInfSite::run},
            {Action::Documents, &CaseCommands::documents},
            {Action::NewPleading, &CaseCommands::newPleading},
        };
        for (const auto &[action, command] : actions)
            browser->setActionHandler(action, [&data, browser, command](qint64 afId) { command(data, afId, browser); });
        // Print ignores the selected case and prints the browser's whole current list.
        browser->setActionHandler(TFSowAffaire::Action::Print, [&data, browser](qint64) {
            printSchedule(data, browser->currentQuery(), browser);
        });
        // Counters and list are refreshed when the browser closes, since its commands may have
        // changed cases.
        QObject::connect(browser, &TFSowAffaire::closed, &bureaux, [&bureaux] {
            bureaux.RefrechNbAffaire();
            bureaux.refreshCaseList();
        });
        return true;
    });
    // The advanced search shows its results in the main window's grid.
    bureaux.setWindowHandler(Window::CaseFilter, [&data, &bureaux](QWidget *p) {
        TFilter *filter = TFilter::open(data, p);
        // Each search in the filter window replaces the main grid's statement.
        QObject::connect(filter, &TFilter::searched, &bureaux,
                         [&bureaux](const BoundQuery &query) { bureaux.loadStatement(query); });
        return false;
    });
    bureaux.setCaseCommandHandler(CaseCommand::Edit, [&data, refresh](QWidget *p, const QSqlRecord &row) {
        // Like a new case, editing refreshes through the callback once the edit is saved.
        CaseCommands::edit(data, caseKey(row), p, refresh);
        return false;
    });
    // Commands that finish before returning: true refreshes the list and the counters.
    const std::pair<CaseCommand, bool (*)(TFData &, qint64, QWidget *)> commands[] = {
        {CaseCommand::View, &CaseCommands::view},       {CaseCommand::Postpone, &CaseCommands::postpone},
        {CaseCommand::Verdict, &CaseCommands::verdict}, {CaseCommand::Archive, &CaseCommands::archive},
        {CaseCommand::OpenFolder, &CaseCommands::openFolder}, {CaseCommand::Delete, &CaseCommands::remove},
        {CaseCommand::CourtLookup, &TGetInfSite::run},
        {CaseCommand::Documents, &CaseCommands::documents}, {CaseCommand::NewPleading, &CaseCommands::newPleading},
    };
    // One handler per table entry. The command's bool is passed back, so true triggers the refresh
    // described above.
    for (const auto &[command, run] : commands)
        bureaux.setCaseCommandHandler(command, [&data, run](QWidget *p, const QSqlRecord &row) {
            return run(data, caseKey(row), p);
        });
    bureaux.setCaseCommandHandler(CaseCommand::PrintList, [&data, &bureaux](QWidget *p, const QSqlRecord &) {
        // The row is ignored, and the schedule covers whatever statement the main grid currently
        // shows.
        printSchedule(data, bureaux.currentStatement(), p);
        return false;
    });

    // Agenda: appointments and deadlines; the agenda panel shows what they saved.
    wireAgenda(bureaux, data, grids);
    wireSync(bureaux, data, login);

    // Clients and contacts.
    bureaux.setClientPicker([&data](QWidget *p) -> std::optional<qint64> {
        const auto pick = TFSelectClient::pick(data, p);
        // A cancelled pick becomes nullopt, and otherwise only the client id is returned.
        return pick ? std::optional<qint64>(pick->id) : std::nullopt;
    });
    bureaux.setWindowHandler(Window::Clients, [&data, &grids](QWidget *p) {
        TFClient *clients = TFClient::open(data, grids, p);
        // The details dialog is modal over the clients window.
        clients->setDetailsHandler([&data, clients](qint64 id) { TCLDETAIL::showModal(data, id, clients); });
        return true;
    });
    bureaux.setWindowHandler(Window::Contacts, [&data](QWidget *p) {
        // The editor pair is rebuilt each time the contacts window opens.
        TFCONTACT::showModal(data, contactEditors(data), p);
        return true;
    });

    // A case's "اضافة مرفق": the scanner or a file; the case picker when none is given.
    CaseDocumentsPanel::setAttachmentAdder([&data](QWidget *p, const QSqlDatabase &db, qint64 afId) {
        // The dialog works on the database handed in by the panel, not on data.db().
        TDlg_Scann_Open dlg(db, prompter(), afId, p);
        dlg.setCasePicker([&data](QWidget *parent) -> std::optional<qint64> {
            // The picker starts with no preset case, and cancelling returns nullopt.
            const auto picked = Tselect_affaire::pick(data, std::nullopt, parent);
            return picked ? std::optional<qint64>(picked->afId) : std::nullopt;
        });
        // Only an accepted dialog counts as an attachment added.
        return prompter().exec(&dlg) == QDialog::Accepted;
    });

    // The office's pleadings list.
    bureaux.setWindowHandler(Window::Pleadings, [&data](QWidget *p) {
        TReport_Form::showModal(data, p);
        return true;
    });

    // Finance (the main window refuses the statistics to an assistant).
    bureaux.setWindowHandler(Window::Expenses, [&data](QWidget *p) {
        TListe_Charge::open(data, p);
        return true;
    });
    bureaux.setWindowHandler(Window::Statistics, [&data, &grids](QWidget *p) {
        TFStatistic::run(data, grids, p);
        return true;
    });

    // Web links.
    bureaux.setWindowHandler(Window::WebLinks, [&data](QWidget *p) {
        TSites::showModal(data, p);
        return true;
    });
}

} // namespace maktab
