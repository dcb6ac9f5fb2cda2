#include "app/SyncWiring.h"

#include "core/TFData.h"
#include "dashboard/TFBureaux.h"
#include "login/TFLogin.h"
#include "provisioning/TMySQLServiceManager.h"
#include "sync/TSelect_Ip_Server.h"
#include "sync/TSync_Web.h"
#include "ui/Prompter.h"

namespace maktab {

void wireSync(TFBureaux &bureaux, TFData &data, TFLogin &login)
{
    bureaux.setWindowHandler(TFBureaux::Window::DataSource, [&data, &login](QWidget *p) {
        // This workstation's own server, where it was set up; the usual port otherwise.
        const int own = TMySQLServiceManager(data.config(), login.provisioningBase()).recordedPort();
        TSelect_Ip_Server dialog(data, own > 0 ? own : 3306, p);
        return prompter().exec(&dialog) == QDialog::Accepted;
    });

    // The web synchronisation window lives, hidden, as long as the main window;
    // its scheduled runs start with the main window's synchronisation timer.
    auto *web = new TSync_Web(data, &bureaux);
    bureaux.setWindowHandler(TFBureaux::Window::WebSync, [web](QWidget *) {
        prompter().exec(web);
        return true;
    });
    bureaux.setWebSyncStarter([web] { web->startSchedule(); });
}

} // namespace maktab
