/*
 * Reads a client's cases, payments and money from the vaffaire, paiement and vclients sources,
 * checks amounts the user typed, and records new payments. Each read maps result columns by their
 * position in its SELECT, so the column list and the q.value indices must change together.
 * parseAmount checks typed text and returns a message for the user. addPayment repeats the range
 * check on the number itself, so a caller that skips parseAmount still cannot store zero, a
 * negative, an infinite or an over-large amount. totals and money are pure helpers the windows use
 * to show sums.
 */
#include "clients/PaymentStore.h"

#include "core/DataChanges.h"
#include "core/DbError.h"
#include "core/Sql.h"
#include "documents/PrintedLists.h"
#include "ui/Formats.h"

#include <QRegularExpression>
#include <QSqlQuery>
#include <cmath>

namespace maktab {

// These are the three messages parseAmount hands back; kInvalidAmount is also the text of the
// DbError that addPayment throws.
const QString PaymentStore::kEmptyAmount = QStringLiteral("الرجاء إدخال المبلغ المدفوع");
const QString PaymentStore::kInvalidAmount =
    QStringLiteral("المبلغ المدفوع يجب أن يكون رقما موجبا بالدينار، بأرقام فقط (مثال : 1500 أو 1500.50)");
const QString PaymentStore::kTooLargeAmount = QStringLiteral("المبلغ المدفوع كبير جدا");

namespace {
// Above this the float column no longer keeps the amount to the unit.
constexpr double kMaxAmount = 999999999.99;
} // namespace

// Rows come in created_at order with af_Id breaking ties, so cases created at the same instant
// keep a fixed order between reloads.
QList<ClientCase> PaymentStore::clientCases(qint64 clientId) const
{
    QSqlQuery q = sql::exec(m_db,
                            QStringLiteral("SELECT af_Id, af_Client, af_NumCourt, af_objectife, af_Contre2, VERDICT, "
                                           "FNature, CONom, af_Prix, Vers, Rest, Fnum FROM vaffaire WHERE af_Client = ? "
                                           "ORDER BY created_at, af_Id"),
                            {clientId});
    QList<ClientCase> cases;
    while (q.next()) {
        ClientCase c;
        c.id = q.value(0).toLongLong();
        c.client = q.value(1).toLongLong();
        c.numCourt = q.value(2).toString();
        c.subject = q.value(3).toString();
        c.against = q.value(4).toString();
        c.verdict = q.value(5).toString();
        c.nature = q.value(6).toString();
        c.court = q.value(7).toString();
        c.fee = q.value(8).toDouble();
        c.paid = q.value(9).toDouble();
        c.rest = q.value(10).toDouble();
        c.fileNumber = q.value(11).toString();
        cases.append(c);
    }
    return cases;
}

// These are plain sums over the given list with no rounding: fees 1000 and 500, paid 400 and 500,
// and rests 600 and 0 give totals of 1500, 900 and 600.
CaseTotals PaymentStore::totals(const QList<ClientCase> &cases)
{
    CaseTotals t;
    for (const ClientCase &c : cases) {
        t.total += c.fee;
        t.paid += c.paid;
        t.rest += c.rest;
    }
    return t;
}

// Both the case and the client must match, and soft-deleted payments are left out. The brace list
// fills Payment in its field order: id, amount, date.
QList<Payment> PaymentStore::casePayments(qint64 caseId, qint64 clientId) const
{
    QSqlQuery q = sql::exec(m_db,
                            QStringLiteral("SELECT Pai_id, Pai_Prix, Pai_Date FROM paiement WHERE Pai_Affaire = ? "
                                           "AND Pai_Client = ? AND deleted = 0 ORDER BY created_at ASC, Pai_id"),
                            {caseId, clientId});
    QList<Payment> list;
    while (q.next())
        list.append({q.value(0).toLongLong(), q.value(1).toDouble(), q.value(2).toDate()});
    return list;
}

std::optional<ClientMoney> PaymentStore::client(qint64 clientId) const
{
    QSqlQuery q = sql::exec(m_db,
                            QStringLiteral("SELECT Cl_Id, Cl_Nom, Cl_Prenom, Nbr_Affaire, Total_Affaire, Versement, "
                                           "Credit FROM vclients WHERE Cl_Id = ?"),
                            {clientId});
    if (!q.next())
        return std::nullopt;
    ClientMoney m;
    m.id = q.value(0).toLongLong();
    m.name = q.value(1).toString();
    // Cl_Prenom holds one extra name per line. Splitting on '\n' and trimming also drops a
    // trailing '\r' and blank lines, so "Ali\r\n\r\n Omar " gives [Ali, Omar].
    for (const QString &line : q.value(2).toString().split(QLatin1Char('\n'))) {
        const QString name = line.trimmed();
        if (!name.isEmpty())
            m.additional.append(name);
    }
    m.cases = q.value(3).toInt();
    m.total = q.value(4).toDouble();
    m.paid = q.value(5).toDouble();
    m.credit = q.value(6).toDouble();
    return m;
}

qint64 PaymentStore::addPayment(qint64 clientId, qint64 caseId, double amount) const
{
    const ChangeNotice notice;
    // The negated test also rejects NaN, whose comparisons are all false, and infinity already
    // fails the upper bound. Every rejection here uses kInvalidAmount, including amounts that
    // parseAmount would report as too large.
    if (!(amount > 0) || amount > kMaxAmount || !std::isfinite(amount))
        throw DbError(kInvalidAmount);
    // The key is drawn first with the database's own key function, so the
    // caller gets this very payment back even when another workstation
    // records one at the same moment.
    const qint64 key = sql::scalar(m_db,
                                   QStringLiteral("SELECT NewRowKey(CONCAT_WS('|', ?, ?, ?, SYSDATE(6), "
                                                  "CRC32(0x04C11DB7)))"),
                                   {clientId, caseId, amount})
                           .toLongLong();
    // A key of zero or less counts as no key, and nothing is inserted.
    if (key <= 0)
        throw DbError(QStringLiteral("no key for the new payment"));
    // Pai_Date is the database server's current date, not the workstation's.
    sql::exec(m_db,
              QStringLiteral("INSERT INTO paiement (Pai_id, Pai_Client, Pai_Affaire, Pai_Date, Pai_Prix) "
                             "VALUES (?, ?, ?, CURDATE(), ?)"),
              {key, clientId, caseId, amount});
    return key;
}

std::optional<double> PaymentStore::parseAmount(const QString &text, QString *message)
{
    // The message is written only when the caller passed a pointer; with nullptr the result is
    // just nullopt.
    auto fail = [message](const QString &m) -> std::optional<double> {
        if (message)
            *message = m;
        return std::nullopt;
    };
    // Checks run in this order: blank text, then an unreadable number, then a value not above
    // zero, then a value above kMaxAmount. A parsed 0 gives kInvalidAmount, and 1000000000 gives
    // kTooLargeAmount.
    if (text.trimmed().isEmpty())
        return fail(kEmptyAmount);
    const std::optional<double> parsed = fmt::parseNumber(text);
    if (!parsed)
        return fail(kInvalidAmount);
    const double value = *parsed;
    if (!(value > 0))
        return fail(kInvalidAmount);
    if (value > kMaxAmount)
        return fail(kTooLargeAmount);
    return value;
}

// Appends the currency suffix to the text from PrintedLists::money.
QString PaymentStore::money(double value)
{
    return PrintedLists::money(value) + QStringLiteral(" دج");
}

} // namespace maktab
