#pragma once
#include <QString>

namespace maktab {

// Where and as whom the office database is reached.
struct DbParams {
    QString host = QStringLiteral("127.0.0.1");
    int port = 3306;
    QString user = QStringLiteral("RumoUser");
    QString password;
    QString database = QStringLiteral("dbtarvel");
};

} // namespace maktab
