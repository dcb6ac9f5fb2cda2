#pragma once
#include <QDate>
#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <optional>

namespace maktab {

// A case of a client with its money (from vaffaire).
struct ClientCase {
    qint64 id = 0;
    qint64 client = 0;
    QString fileNumber;   // the office's own "year/number"
    QString numCourt;
    QString subject;
    QString against;   // opposing parties, comma separated
    QString verdict;
    QString nature;
    QString court;
    double fee = 0;    // af_Prix
    double paid = 0;   // Vers
    double rest = 0;   // Rest
};

// Sums over the cases listed in the details window.
struct CaseTotals {
    double total = 0;  // TotalAll
    double paid = 0;   // VersAll
    double rest = 0;   // RestAll
};

struct Payment {
    qint64 id = 0;
    double amount = 0;
    QDate date;
};

// A client with his money (from vclients).
struct ClientMoney {
    qint64 id = 0;
    QString name;
    QStringList additional;  // additional clients, one per entry
    int cases = 0;           // Nbr_Affaire
    double total = 0;        // Total_Affaire
    double paid = 0;         // Versement
    double credit = 0;       // Credit
};

// Fees, payments and debts of clients. Every statement binds its values;
// database failures throw DbError.
class PaymentStore {
public:
    explicit PaymentStore(const QSqlDatabase &db) : m_db(db) {}

    // The client's cases not deleted, oldest first.
    QList<ClientCase> clientCases(qint64 clientId) const;
    static CaseTotals totals(const QList<ClientCase> &cases);
    // The payments of `caseId` made by `clientId`, oldest first.
    QList<Payment> casePayments(qint64 caseId, qint64 clientId) const;
    // The client's money; nullopt when there is no such client (or he was deleted).
    std::optional<ClientMoney> client(qint64 clientId) const;
    // Records a payment dated today and returns its key. `amount` must be a
    // positive amount of the office currency (parseAmount), else DbError.
    qint64 addPayment(qint64 clientId, qint64 caseId, double amount) const;

    // The amount the user typed: digits (Latin or Arabic-Indic), thousands
    // optionally grouped with ",", at most two decimals after "." (or a lone
    // ","); greater than zero. nullopt with a message otherwise.
    static std::optional<double> parseAmount(const QString &text, QString *message = nullptr);
    // An amount as shown in the windows: "12,500.00 دج".
    static QString money(double value);

    static const QString kEmptyAmount;
    static const QString kInvalidAmount;
    static const QString kTooLargeAmount;

private:
    QSqlDatabase m_db;
};

} // namespace maktab
