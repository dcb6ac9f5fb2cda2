/*
 * Gives the finance tests an Office with helpers that insert expenses, cases and payments through
 * plain SQL statements and read single numbers back. expense and caseOn query the new row's id
 * after inserting, so callers can refer to that row later; paymentOn returns nothing. clickButton
 * finds a button by object name and clicks it, aborting the run when there is none.
 */
#pragma once
// Rows for the expenses and statistics tests, inserted the way the windows
// insert them; sums read back with statements of the test's own.
#include "clients/OfficeFixture.h"

#include <QAbstractButton>
#include <QDialog>
#include <QLineEdit>
#include <QPlainTextEdit>

namespace maktab::test {

struct FinanceOffice : Office {
    using Office::Office;

    qint64 expense(const QString &party, double amount, const QDate &date, const QString &kind = QStringLiteral("0"),
                   const QString &desc = QStringLiteral("وصف")) const
    {
        // Fac_num is always '0', and Fac_TVA and Fac_Achat are always 1. The kind defaults to "0",
        // which the expenses tests show under the no-kind label.
        sql::exec(db(),
                  QStringLiteral("INSERT INTO charge (Fac_num, Fac_desc, Fac_Date, Fac_Personne_nom, Fac_TYPE, Fac_HT, "
                                 "Fac_TVA, Fac_Achat) VALUES ('0', ?, ?, ?, ?, ?, 1, 1)"),
                  {desc, date, party, kind, amount});
        // The id is that of the party's newest row by created_at.
        return sql::scalar(db(), QStringLiteral("SELECT Fac_id FROM charge WHERE Fac_Personne_nom = ? "
                                                "ORDER BY created_at DESC LIMIT 1"),
                           {party})
            .toLongLong();
    }

    // A case of `client` owned by `user`, opened on `opened`.
    qint64 caseOn(qint64 client, int num, double fee, const QDate &opened, const QString &user = QStringLiteral("1"),
                  const QString &numCourt = QString(), bool secret = false) const
    {
        // Without numCourt the court number is "N" plus num, so num 3 gives N3. The year is fixed
        // at 2026, and the secret flag is stored as 1 or 0.
        sql::exec(db(),
                  QStringLiteral("INSERT INTO affaire (af_Num, af_NumCourt, af_Class, af_TypeClient, af_Client, "
                                 "af_objectife, af_DateDossier, af_Contre, af_Prix, Af_Lieu, af_Anne, Af_Nature, "
                                 "af_user, af_secret) VALUES (?, ?, 0, 'مدعي', ?, 'نزاع', ?, 'الخصم', ?, 0, 2026, 3, ?, ?)"),
                  {num, numCourt.isEmpty() ? QStringLiteral("N%1").arg(num) : numCourt, client, opened, fee, user,
                   secret ? 1 : 0});
        // The id is looked up by case number in year 2026, the year this helper gives every case.
        return sql::scalar(db(), QStringLiteral("SELECT af_Id FROM affaire WHERE af_Num = ? AND af_Anne = 2026"), {num})
            .toLongLong();
    }

    void paymentOn(qint64 client, qint64 caseId, double amount, const QDate &date) const
    {
        sql::exec(db(),
                  QStringLiteral("INSERT INTO paiement (Pai_Client, Pai_Affaire, Pai_Date, Pai_Prix) VALUES (?, ?, ?, ?)"),
                  {client, caseId, date, amount});
    }

    double number(const QString &statement, std::initializer_list<QVariant> values = {}) const
    {
        return sql::scalar(db(), statement, values).toDouble();
    }
};

inline void clickButton(QWidget *w, const char *name)
{
    auto *b = w->findChild<QAbstractButton *>(QString::fromLatin1(name));
    // A missing button aborts the run with qFatal, naming it.
    if (!b)
        qFatal("no button %s", name);
    b->click();
}

} // namespace maktab::test
