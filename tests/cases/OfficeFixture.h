/*
 * Sets up an empty office database in a temporary directory and logs one account in through a
 * TFData module. login can open further modules on the same params, each acting as another
 * workstation of that office. caseOf stores a case through CaseStore and then forces its state and
 * owner with direct UPDATEs, and value reads single results back. Tests build their data first,
 * then open widgets on data or on a module returned by login.
 */
#pragma once
// A fresh office database with a data module logged in as one account.
#include "cases/CaseStore.h"
#include "clients/ClientStore.h"
#include "core/Config.h"
#include "core/Sql.h"
#include "core/TFData.h"
#include "support/TestDb.h"

#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

namespace maktab::test {

struct Office {
    QTemporaryDir dir;
    Config cfg{dir.path()};
    DbParams params;
    QSqlDatabase db;
    std::unique_ptr<TFData> data;

    explicit Office(const QString &user = QStringLiteral("1"))
    {
        db = createOfficeDb(QStringLiteral("office"), &params);
        // The first module also comes from login, so it gets the same Create_if_Not_Exist and user
        // setup as any later workstation.
        data = login(user);
    }

    // Another workstation (own connection) on the same office.
    std::unique_ptr<TFData> login(const QString &user)
    {
        auto d = std::make_unique<TFData>(cfg);
        QString err;
        if (!d->openConnection(params, &err))
            qFatal("cannot open: %s", qPrintable(err));
        d->Create_if_Not_Exist();
        // Account "1" gets one display name and every other id the other.
        d->SetUserInf(user, user == QLatin1String("1") ? QStringLiteral("المحامي 1") : QStringLiteral("المساعد"), {});
        return d;
    }

    qint64 client(const QString &name, int type = 0, const QString &extra = {})
    {
        ClientRecord r;
        r.nom = name;
        r.type = type;
        r.prenom = extra;
        return ClientStore(db).insert(r);
    }

    qint64 court(const QString &name, int classe = 0)
    {
        return CaseStore(db).addCourt({name, classe, QStringLiteral("021"), QString(), QStringLiteral("الجزائر"),
                                       QString()});
    }

    // A case stored as the editor stores it; then moved to `state` and owner.
    qint64 caseOf(qint64 clientId, const QString &subject, int state = 2, const QVariant &user = 1, bool secret = false,
                  int classe = 0, int nature = 1, const QString &contre = QStringLiteral("خصم"))
    {
        CaseRecord r;
        r.afClass = classe;
        r.natureId = nature;
        r.typeClient = QStringLiteral("مدعي (ة)");
        r.clientId = clientId;
        r.objectif = subject;
        r.dateDossier = QDate::currentDate();
        r.contre = contre;
        r.prix = 1000.0;
        r.userId = user;
        r.secret = secret;
        r.plus1 = zeroDate();
        CaseStore store(db);
        const auto res = store.insertCase(r, store.proposeNumber(), std::nullopt);
        // The state is written after insertCase, so a case can be placed in any tab: caseOf(c, s,
        // 4) ends with af_Arch 4 whatever insertCase stored.
        sql::exec(db, QStringLiteral("UPDATE affaire SET af_Arch = ? WHERE af_Id = ?"), {state, res.afId});
        // An invalid or null user clears af_user. A string such as "0" is kept as the owner id,
        // which the browser tests use as a case with no owner.
        if (!user.isValid() || user.isNull())
            sql::exec(db, QStringLiteral("UPDATE affaire SET af_user = NULL WHERE af_Id = ?"), {res.afId});
        return res.afId;
    }

    QVariant value(const QString &statement, const QVariantList &values = {})
    {
        QSqlQuery q = sql::exec(db, statement, values);
        return q.next() ? q.value(0) : QVariant();
    }
};

template <typename T>
T *child(QObject *parent, const char *name)
{
    // The name goes through QLatin1String, so only Latin-1 object names can be looked up.
    T *w = parent->findChild<T *>(QLatin1String(name));
    if (!w)
        qFatal("no child %s", name);
    return w;
}

} // namespace maktab::test
