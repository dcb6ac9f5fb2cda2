#pragma once
// A fresh office database with a data module logged in as the lawyer (account 1).
#include "core/Config.h"
#include "core/TFData.h"
#include "support/TestDb.h"

#include <QTemporaryDir>
#include <QtTest>
#include <memory>

namespace maktab::test {

struct Office {
    QTemporaryDir dir;
    Config cfg{dir.path()};
    DbParams params;
    std::unique_ptr<TFData> data;

    Office()
    {
        createOfficeDb(QStringLiteral("office"), &params);
        data = std::make_unique<TFData>(cfg);
        QString err;
        if (!data->openConnection(params, &err))
            qFatal("cannot open: %s", qPrintable(err));
        data->SetUserInf(QStringLiteral("1"), QStringLiteral("المحامي 1"), {});
    }
    QSqlDatabase db() const { return data->db(); }
};

} // namespace maktab::test
