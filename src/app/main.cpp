#include "core/Config.h"
#include "core/TFData.h"
#include "dashboard/TFBureaux.h"

#include <QApplication>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Maktab"));
    QApplication::setLayoutDirection(Qt::RightToLeft);

    maktab::Config config;
    maktab::TFData data(config);
    maktab::TFBureaux bureaux(data);
    QObject::connect(&bureaux, &maktab::TFBureaux::loginRefused, &app, [] { QApplication::exit(0); });
    bureaux.show();
    return app.exec();
}
