#include "admin/AppRestart.h"
#include "app/MainWiring.h"
#include "core/Config.h"
#include "core/PrivateDirs.h"
#include "core/TFData.h"
#include "dashboard/TFBureaux.h"
#include "login/TFLogin.h"
#include "periphery/EmbeddedBrowser.h"
#include "ui/ArabicUi.h"

#include <QApplication>
#include <QProcess>

int main(int argc, char **argv)
{
    maktab::periphery::prepareEmbeddedBrowser();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Maktab"));
    QApplication::setApplicationVersion(QStringLiteral("1.0"));
    QApplication::setLayoutDirection(Qt::RightToLeft);
    maktab::arabic::install(app);

    maktab::removeStaleTempFiles();
    maktab::Config config;
    maktab::TFData data(config);
    maktab::TFBureaux bureaux(data);
    // The login window lives as long as the main window: changing the user shows it again.
    maktab::TFLogin login(data, &bureaux);
    bureaux.setLoginHandler([&login] { return login.run(); });
    maktab::wireMainWindow(bureaux, data, login);
    QObject::connect(&bureaux, &maktab::TFBureaux::loginRefused, &app, [] { QApplication::exit(0); });
    QObject::connect(&login, &maktab::TFLogin::exitRequested, &app, [] { QApplication::exit(0); });
    // After a restore the program starts again on the restored data.
    maktab::app_restart::setHandler([] {
        QProcess::startDetached(QApplication::applicationFilePath(), QApplication::arguments().mid(1));
        QApplication::exit(0);
    });
    bureaux.show();
    return app.exec();
}
