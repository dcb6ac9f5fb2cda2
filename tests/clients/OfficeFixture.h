/*
 * Test helpers: Office creates a fresh office database when constructed, opens a TFData module on
 * it as the given user, and offers methods that insert rows with plain SQL and read their keys
 * back. The lookups rely on created_at ordering or on the name and number columns, and the case
 * and hearing helpers fix the year at 2026. pdfText and pdfPageSize run pdftotext and pdfinfo and
 * reduce their output to text the tests can compare.
 */
#pragma once
// Small builders for the client, payment and printing tests: rows inserted
// the way the windows insert them, keys read back from the database.
#include "core/Config.h"
#include "core/Sql.h"
#include "core/TFData.h"
#include "support/TestDb.h"

#include <QDate>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

namespace maktab::test {

// A fresh office database and a data module connected to it as a lawyer (account 1).
struct Office {
    // Members are destroyed in reverse order, so data goes first, then config, and dir, which
    // holds the Config files, goes last.
    QTemporaryDir dir;
    std::unique_ptr<Config> config;
    std::unique_ptr<TFData> data;
    DbParams params;

    // User "2" gets the assistant's display name; any other value gets the lawyer's. A failed
    // connection aborts the whole test binary.
    explicit Office(const QString &user = QStringLiteral("1"))
    {
        createOfficeDb(QStringLiteral("fixture"), &params);
        config = std::make_unique<Config>(dir.path());
        // data is built after config because it takes a reference to it.
        data = std::make_unique<TFData>(*config);
        QString err;
        if (!data->openConnection(params, &err))
            qFatal("cannot open the office database: %s", qPrintable(err));
        data->SetUserInf(user, user == QLatin1String("2") ? QStringLiteral("المساعد") : QStringLiteral("المحامي 1"),
                         QString());
    }
    QSqlDatabase db() const { return data->db(); }

    // Newest row by created_at; rows sharing one created_at value are ordered by key, highest
    // first. table and key are pasted into the SQL, so only literal names belong there.
    qint64 newest(const char *table, const char *key) const
    {
        return sql::scalar(db(), QStringLiteral("SELECT %1 FROM %2 ORDER BY created_at DESC, %1 DESC LIMIT 1")
                                     .arg(QLatin1String(key), QLatin1String(table)))
            .toLongLong();
    }

    void setOffice(const QString &name) const
    {
        sql::exec(db(), QStringLiteral("UPDATE bureau SET bureau_Nom = ? WHERE id = 1"), {name});
    }

    qint64 addClient(const QString &name, const QString &additional = QString(), int type = 0,
                     const QString &tell = QString(), const QString &address = QString(),
                     const QString &tell2 = QString(), const QString &email = QString()) const
    {
        sql::exec(db(),
                  QStringLiteral("INSERT INTO client (Cl_Nom, Cl_Prenom, Cl_tell, Cl_tell2, Cl_Email, Cl_lieu, CL_type) "
                                 "VALUES (?, ?, ?, ?, ?, ?, ?)"),
                  {name, additional.isNull() ? QStringLiteral("") : additional, tell, tell2, email, address, type});
        // The key is read back by name, taking the most recently created match.
        return sql::scalar(db(), QStringLiteral("SELECT Cl_Id FROM client WHERE Cl_Nom = ? ORDER BY created_at DESC "
                                                "LIMIT 1"),
                           {name})
            .toLongLong();
    }

    qint64 addCourt(const QString &name, const QString &address = QStringLiteral("-"),
                    const QString &tell = QStringLiteral("0"), const QString &fax = QStringLiteral("0"),
                    const QString &email = QStringLiteral("-")) const
    {
        sql::exec(db(),
                  QStringLiteral("INSERT INTO court (Co_Nom, co_class, Co_wilaya, Co_Tell, Co_fax, Co_Email) "
                                 "VALUES (?, 0, ?, ?, ?, ?)"),
                  {name, address, tell, fax, email});
        // The key is read back by name alone, so the court name should be unique within a test.
        return sql::scalar(db(), QStringLiteral("SELECT Co_id FROM court WHERE Co_Nom = ?"), {name}).toLongLong();
    }

    // A case of `client` with fee `fee`; `num` is its number in 2026.
    qint64 addCase(qint64 client, int num, double fee, const QString &numCourt = QString(),
                   qint64 court = 0, const QString &subject = QStringLiteral("نزاع"),
                   const QString &against = QStringLiteral("الخصم")) const
    {
        // Date, year, nature and user '1' are fixed; court is stored in Af_Lieu.
        sql::exec(db(),
                  QStringLiteral("INSERT INTO affaire (af_Num, af_NumCourt, af_Class, af_TypeClient, af_Client, "
                                 "af_objectife, af_DateDossier, af_Contre, af_Prix, Af_Lieu, af_Anne, Af_Nature, "
                                 "af_user) VALUES (?, ?, 0, 'مدعي', ?, ?, '2026-01-10', ?, ?, ?, 2026, 3, '1')"),
                  {num, numCourt, client, subject, against, fee, court});
        // The lookup is by number within 2026, so each case in a test needs its own num.
        return sql::scalar(db(), QStringLiteral("SELECT af_Id FROM affaire WHERE af_Num = ? AND af_Anne = 2026"),
                           {num})
            .toLongLong();
    }

    void addHearing(int num, const QDate &date, const QString &cause) const
    {
        // The static counter is shared by every Office in the process; it starts at 1000 and is
        // incremented before use, so the first key is 1001 and keys never repeat within a run.
        static qint64 key = 1000;
        sql::exec(db(),
                  QStringLiteral("INSERT INTO retard (Re_id, Pe_afnum, ReDate, Re_Cause, Pe_afanne) "
                                 "VALUES (?, ?, ?, ?, 2026)"),
                  {++key, num, date, cause});
    }

    void addPayment(qint64 client, qint64 caseId, double amount) const
    {
        // The payment date is the server's CURDATE(), not a fixed date.
        sql::exec(db(),
                  QStringLiteral("INSERT INTO paiement (Pai_Client, Pai_Affaire, Pai_Date, Pai_Prix) "
                                 "VALUES (?, ?, CURDATE(), ?)"),
                  {client, caseId, amount});
    }
};

// The text of a PDF as pdftotext gives it, Arabic presentation forms folded
// back to their letters; `byRow` keeps the cells of one printed row on one line.
inline QString pdfText(const QString &path, bool byRow = false)
{
    QProcess p;
    QStringList args{QStringLiteral("-enc"), QStringLiteral("UTF-8"), path, QStringLiteral("-")};
    if (byRow)
        args.prepend(QStringLiteral("-layout"));
    p.start(QStringLiteral("pdftotext"), args);
    // A timeout of 30 s or a nonzero exit aborts the whole test binary.
    if (!p.waitForFinished(30000) || p.exitCode() != 0)
        qFatal("pdftotext failed on %s", qPrintable(path));
    // NFKC normalization folds Arabic presentation forms back to their base letters.
    QString text = QString::fromUtf8(p.readAllStandardOutput()).normalized(QString::NormalizationForm_KC);
    // Direction marks and embeddings around right-to-left runs.
    static const QRegularExpression bidi(QStringLiteral("[\\x{200E}\\x{200F}\\x{202A}-\\x{202E}\\x{2066}-\\x{2069}]"));
    return text.remove(bidi);
}

// pdfinfo's "Page size" line, e.g. "425.197 x 368.504 pts".
inline QString pdfPageSize(const QString &path)
{
    QProcess p;
    p.start(QStringLiteral("pdfinfo"), {path});
    // The exit status is not checked; if no "Page size:" line is found, the result is an empty
    // string.
    p.waitForFinished(30000);
    for (const QString &line : QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n')))
        if (line.startsWith(QStringLiteral("Page size:")))
            return line.mid(10).trimmed();
    return QString();
}

} // namespace maktab::test
