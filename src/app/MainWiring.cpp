#include "app/MainWiring.h"

#include "admin/TChangeCompt.h"
#include "admin/TChangePass.h"
#include "admin/TFCHANGEUSER.h"
#include "admin/TFChoixClose.h"
#include "admin/TFSetting.h"
#include "cases/TFADD_COURT.h"
#include "cases/TFSowAffaire.h"
#include "cases/TF_ADD_AFFAIRE.h"
#include "clients/TAddCient.h"
#include "clients/TCLDETAIL.h"
#include "clients/TFCONTACT.h"
#include "clients/TFClient.h"
#include "clients/TFSelectClient.h"
#include "core/DbError.h"
#include "core/TFData.h"
#include "dashboard/TFBureaux.h"
#include "documents/PrintedLists.h"
#include "finance/TPrinter.h"
#include "login/TFLogin.h"
#include "ui/Prompter.h"

#include <QApplication>
#include <QSqlRecord>

namespace maktab {

namespace {

using Window = TFBureaux::Window;
using CaseCommand = TFBureaux::CaseCommand;

qint64 caseKey(const QSqlRecord &row) { return row.value(QStringLiteral("af_Id")).toLongLong(); }

// The hearing schedule of whatever list `query` gives, under a title the user confirms.
void printSchedule(TFData &data, const BoundQuery &query, const QString &defaultTitle, QWidget *parent)
{
    QString title = defaultTitle;
    if (!TPrinter::askTitle(parent, title))
        return;
    try {
        QSqlQuery q = query.run(data.db());
        PrintedLists::printHearingSchedule(data, title, PrintedLists::scheduleRows(q), parent);
    } catch (const DbError &e) {
        prompter().error(parent, QString(), e.message());
    }
}

// The person and court dialogs as the contacts book uses them.
ContactEditors contactEditors()
{
    ContactEditors e;
    e.person = [](ContactRecord &r, bool, QWidget *parent) {
        TAddCient dlg(parent);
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
        dlg.setRecord(c);
        if (prompter().exec(&dlg) != QDialog::Accepted)
            return false;
        c = dlg.record();
        r.name = c.nom;
        r.additional = c.prenom;
        r.birthDate = c.birthDate.isValid() ? c.birthDate.toString(QStringLiteral("yyyy-MM-dd")) : QString();
        r.tell = c.tell;
        r.tell2 = c.tell2;
        r.email = c.email;
        r.address = c.lieu;
        return true;
    };
    e.court = [](ContactCourt &r, QWidget *parent) {
        TFADD_COURT dlg(parent);
        CourtRecord c{r.name, r.courtClass, r.tell, r.fax, r.address, r.email};
        dlg.setRecord(c);
        if (prompter().exec(&dlg) != QDialog::Accepted)
            return false;
        c = dlg.record();
        r.name = c.nom;
        r.courtClass = c.classe;
        r.tell = c.tell;
        r.fax = c.fax;
        r.address = c.wilaya;
        r.email = c.email;
        return true;
    };
    return e;
}

// A case editor's save refreshes the dashboard.
void refreshOnSave(TF_ADD_AFFAIRE *editor, TFBureaux &bureaux)
{
    if (!editor)
        return;
    QObject::connect(editor, &TF_ADD_AFFAIRE::saved, &bureaux, [&bureaux](qint64) {
        bureaux.RefrechNbAffaire();
        bureaux.refreshCaseList();
    });
}

} // namespace

void wireMainWindow(TFBureaux &bureaux, TFData &data, TFLogin &login)
{
    GridServices &grids = bureaux.gridServices();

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

    // Closing: end the program or log another account in.
    bureaux.setCloseHandler([&bureaux] {
        TFChoixClose dlg(&bureaux);
        switch (prompter().exec(&dlg)) {
        case TFChoixClose::EndProgram:
            QApplication::exit(0);
            break;
        case TFChoixClose::ChangeUser:
            bureaux.runWindow(Window::ChangeUser);
            break;
        default:
            break;
        }
    });

    // Cases.
    bureaux.setWindowHandler(Window::NewCase, [&data, &bureaux](QWidget *p) {
        refreshOnSave(TF_ADD_AFFAIRE::openNew(data, p), bureaux);
        return false;
    });
    bureaux.setWindowHandler(Window::CaseBrowser, [&data, &grids, &bureaux](QWidget *p) {
        TFSowAffaire *browser = TFSowAffaire::open(data, grids, p);
        browser->setActionHandler(TFSowAffaire::Action::CompleteInfo, [&data, &bureaux, browser](qint64 afId) {
            refreshOnSave(TF_ADD_AFFAIRE::openEdit(data, afId, browser), bureaux);
        });
        browser->setActionHandler(TFSowAffaire::Action::Print, [&data, browser](qint64) {
            printSchedule(data, browser->currentQuery(), QStringLiteral("قائمة القضايا"), browser);
        });
        QObject::connect(browser, &TFSowAffaire::closed, &bureaux, [&bureaux] { bureaux.RefrechNbAffaire(); });
        return true;
    });
    bureaux.setCaseCommandHandler(CaseCommand::Edit, [&data, &bureaux](QWidget *p, const QSqlRecord &row) {
        refreshOnSave(TF_ADD_AFFAIRE::openEdit(data, caseKey(row), p), bureaux);
        return false;
    });
    bureaux.setCaseCommandHandler(CaseCommand::PrintList, [&data, &bureaux](QWidget *p, const QSqlRecord &) {
        printSchedule(data, bureaux.currentStatement(), QStringLiteral("جدول الجلسات"), p);
        return false;
    });

    // Clients and contacts.
    bureaux.setClientPicker([&data](QWidget *p) -> std::optional<qint64> {
        const auto pick = TFSelectClient::pick(data, p);
        return pick ? std::optional<qint64>(pick->id) : std::nullopt;
    });
    bureaux.setWindowHandler(Window::Clients, [&data, &grids](QWidget *p) {
        TFClient *clients = TFClient::open(data, grids, p);
        clients->setDetailsHandler([&data, clients](qint64 id) { TCLDETAIL::showModal(data, id, clients); });
        return true;
    });
    bureaux.setWindowHandler(Window::Contacts, [&data](QWidget *p) {
        TFCONTACT::showModal(data, contactEditors(), p);
        return true;
    });
}

} // namespace maktab
