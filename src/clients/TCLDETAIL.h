#pragma once
// The client details window: the client's cases and their money, payments, a new payment and its receipt.
#include "clients/PaymentStore.h"

#include <QDialog>

class QGroupBox;
class QLabel;
class QStandardItemModel;
class QTableView;

namespace maktab {

class DbError;

class TFData;

// Client details: the client's cases with their money, the payments of the
// selected case, recording a payment and printing its receipt.
class TCLDETAIL : public QDialog {
    Q_OBJECT
public:
    TCLDETAIL(TFData &data, qint64 clientId, QWidget *parent = nullptr);

    // Opens the window modally on client `clientId` (the client list's
    // "عرض التفاصيل"); true when a payment was recorded, so the caller
    // refreshes the client's money.
    static bool showModal(TFData &data, qint64 clientId, QWidget *parent);

    // Reloads the cases (keeping the selected one), the totals and the payments.
    void reload();
    qint64 currentCaseId() const;
    CaseTotals totals() const { return m_totals; }

signals:
    // A payment was stored; the client list refreshes its money columns.
    void paymentAdded(qint64 paymentId);

private:
    void caseChanged();
    void loadPayments();
    void addPayment();
    void printReceipt();
    void showCaseMoney(const ClientCase *c);
    void dbError(const DbError &e);

    TFData &m_data;
    PaymentStore m_store;
    qint64 m_clientId;
    bool m_assistant = true;
    QList<ClientCase> m_cases;
    QList<Payment> m_payments;
    CaseTotals m_totals;

    QTableView *m_caseGrid;
    QStandardItemModel *m_caseModel;
    QTableView *m_paymentGrid;
    QStandardItemModel *m_paymentModel;
    QGroupBox *m_general;
    QLabel *m_totalAll;
    QLabel *m_versAll;
    QLabel *m_restAll;
    QLabel *m_prix;
    QLabel *m_vers;
    QLabel *m_rest;
};

} // namespace maktab
