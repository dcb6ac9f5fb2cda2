#include "core/Config.h"
#include "core/TFData.h"
#include "dashboard/TFBureaux.h"
#include "login/TFLogin.h"

#include <QApplication>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Maktab"));
    QApplication::setApplicationVersion(QStringLiteral("1.0"));
    QApplication::setLayoutDirection(Qt::RightToLeft);

    maktab::Config config;
    maktab::TFData data(config);
    maktab::TFBureaux bureaux(data);
    // The login window lives as long as the main window: changing the user shows it again.
    maktab::TFLogin login(data, &bureaux);
    bureaux.setLoginHandler([&login] { return login.run(); });
    QObject::connect(&bureaux, &maktab::TFBureaux::loginRefused, &app, [] { QApplication::exit(0); });
    QObject::connect(&login, &maktab::TFLogin::exitRequested, &app, [] { QApplication::exit(0); });
    bureaux.show();
    return app.exec();
}
