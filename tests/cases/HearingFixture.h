/*
 * Builds a throwaway office for hearing tests. A temporary directory holds the Config,
 * createOfficeDb makes the database and fills params, and a TFData opened on those params is
 * logged in as account 1. The builders write clients, courts and cases straight through
 * ClientStore and CaseStore on db, and value, field and count read results back. A test calls the
 * builders first, then drives widgets through child and clickOk.
 */
#pragma once
// A fresh office with a lawyer logged in, and builders for cases at a given
// state, class and hearings.
#include "cases/CaseStore.h"
#include "clients/ClientStore.h"
#include "core/Config.h"
#include "core/Sql.h"
#include "core/TFData.h"
#include "support/ScriptedPrompter.h"
#include "support/TestDb.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDateEdit>
#include <QDialog>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

namespace maktab::test {

struct Office {
    QTemporaryDir dir;
    // Members are built in declaration order, so dir exists before its path is handed to cfg; on
    // destruction data goes first and dir last.
    Config cfg{dir.path()};
    DbParams params;
    QSqlDatabase db;
    std::unique_ptr<TFData> data;

    Office()
    {
        // The params filled here are the ones the data module opens its own connection with below,
        // so both work on the same office.
        db = createOfficeDb(QStringLiteral("office"), &params);
        data = std::make_unique<TFData>(cfg);
        QString err;
        // A failed open ends the whole run with the driver's error instead of leaving later calls
        // on an unopened module.
        if (!data->openConnection(params, &err))
            qFatal("cannot open: %s", qPrintable(err));
        data->SetUserInf(QStringLiteral("1"), QStringLiteral("المحامي 1"), {});
    }

    qint64 client(const QString &name, const QString &extra = {})
    {
        ClientRecord r;
        r.nom = name;
        r.prenom = extra;
        return ClientStore(db).insert(r);
    }

    qint64 court(const QString &name, int classe = 0)
    {
        return CaseStore(db).addCourt({name, classe, QStringLiteral("021"), QStringLiteral("022"), QStringLiteral("الجزائر"),
                                       QStringLiteral("court@example.org")});
    }

    // A pending case (first hearing on `hearing`) of class `classe` at `courtId`,
    // or a case without court information when `hearing` is invalid.
    qint64 pendingCase(qint64 clientId, qint64 courtId, const QDate &hearing, int classe = 0, int nature = 3,
                       const QString &numCourt = QStringLiteral("25/0042"))
    {
        CaseRecord r;
        r.afClass = classe;
        r.natureId = nature;
        r.typeClient = QStringLiteral("مدعي (ة)");
        r.clientId = clientId;
        r.objectif = QStringLiteral("دعوى تعويض");
        r.dateDossier = QDate::currentDate();
        r.contre = QStringLiteral("الخصم الأول");
        r.prix = 20000.0;
        r.userId = 1;
        r.plus1 = zeroDate();
        r.courtId = courtId;
        r.numCourt = numCourt;
        CaseStore store(db);
        std::optional<FirstHearing> first;
        // An invalid date leaves first empty, so insertCase gets std::nullopt and no first
        // hearing, while courtId and numCourt are still set on the record.
        if (hearing.isValid())
            first = FirstHearing{hearing, QStringLiteral("للإطلاع")};
        return store.insertCase(r, store.proposeNumber(), first).afId;
    }

    QVariant value(const QString &statement, const QVariantList &values = {})
    {
        QSqlQuery q = sql::exec(db, statement, values);
        // Only the first column of the first row is read. With no row the result is an invalid
        // QVariant, which count turns into 0.
        return q.next() ? q.value(0) : QVariant();
    }
    QVariant field(qint64 afId, const QString &column)   // column from the test's own fixed names
    {
        // The column name becomes part of the statement text while afId is bound, and the read
        // goes through the vaffaire view, not the affaire table.
        return value(QStringLiteral("SELECT %1 FROM vaffaire WHERE af_Id = ?").arg(column), {afId});
    }
    int count(const QString &statement, const QVariantList &values = {}) { return value(statement, values).toInt(); }
};

template <typename T>
T *child(QObject *parent, const QString &name)
{
    T *w = parent->findChild<T *>(name);
    if (!w)
        qFatal("no child %s in %s", qPrintable(name), qPrintable(parent->objectName()));
    return w;
}

inline void clickOk(QDialog *d) { child<QAbstractButton>(d, QStringLiteral("BtnOk"))->click(); }

} // namespace maktab::test
