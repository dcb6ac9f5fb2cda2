/*
 * Runs the client details window: a grid of the client's cases, the overall money, the selected
 * case's money and its payments, plus buttons to record a payment and print a receipt. reload is
 * the refresh path. It rereads the cases through PaymentStore, recomputes the totals and rebuilds
 * the case grid. It then calls caseChanged, which shows the case money and calls loadPayments.
 * m_cases and m_payments mirror the rows of the two grids by index, and each handler checks a grid
 * row against them before using it. addPayment hands entry to TFPAIEMET, stores through
 * PaymentStore, emits paymentAdded and reloads.
 */
#include "clients/TCLDETAIL.h"

#include "clients/TFPAIEMET.h"
#include "core/DataChanges.h"
#include "core/DbError.h"
#include "core/TFData.h"
#include "documents/PrintedLists.h"
#include "ui/DbGuard.h"
#include "ui/Prompter.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>
#include <QVBoxLayout>

namespace maktab {

namespace {

const QString kCaption = QStringLiteral("تفاصيل الموكل");

// Builds a read-only grid that selects one whole row at a time, with the last column stretched to
// the width.
QTableView *makeGrid(QWidget *parent, const QString &name, QStandardItemModel *model)
{
    auto *grid = new QTableView(parent);
    grid->setObjectName(name);
    grid->setModel(model);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->verticalHeader()->hide();
    grid->horizontalHeader()->setStretchLastSection(true);
    return grid;
}

// Amount labels accept mouse selection so a figure can be copied.
QLabel *moneyLabel(QWidget *parent, const QString &name)
{
    auto *l = new QLabel(parent);
    l->setObjectName(name);
    l->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return l;
}

// Every grid cell is made non-editable.
QStandardItem *cell(const QString &text)
{
    auto *item = new QStandardItem(text);
    item->setEditable(false);
    return item;
}

} // namespace

TCLDETAIL::TCLDETAIL(TFData &data, qint64 clientId, QWidget *parent)
    : QDialog(parent)
    , m_data(data)
    , m_store(data.db())
    , m_clientId(clientId)
{
    // reload also runs whenever DataChanges::follow calls back, besides the direct calls in this
    // window.
    DataChanges::follow(this, [this] { reload(); });
    setObjectName(QStringLiteral("TCLDETAIL"));
    setWindowTitle(kCaption);
    setLayoutDirection(Qt::RightToLeft);
    resize(1000, 620);

    // There are seven columns, matching the seven cells that reload appends for each case.
    m_caseModel = new QStandardItemModel(0, 7, this);
    // The office's file number stands where the client's internal key was.
    m_caseModel->setHorizontalHeaderLabels({QStringLiteral("رقم الملف"), QStringLiteral("رقم القضية"),
                                            QStringLiteral("الموضوع"), QStringLiteral("اسم الخصم"),
                                            QStringLiteral("الحكم والقرار"), QStringLiteral("القسم / الغرفة"),
                                            QStringLiteral("الجهة القضائية")});
    m_caseGrid = makeGrid(this, QStringLiteral("gridAffaire"), m_caseModel);
    m_caseGrid->setAccessibleName(QStringLiteral("قضايا الموكل"));

    m_general = new QGroupBox(QStringLiteral("احصائيات مالية عامة"), this);
    m_general->setObjectName(QStringLiteral("grpGeneral"));
    m_totalAll = moneyLabel(m_general, QStringLiteral("lblTotalAll"));
    m_versAll = moneyLabel(m_general, QStringLiteral("lblVersAll"));
    m_restAll = moneyLabel(m_general, QStringLiteral("lblRestAll"));
    auto *generalForm = new QFormLayout(m_general);
    generalForm->addRow(QStringLiteral("المبلغ الاجمالي :"), m_totalAll);
    generalForm->addRow(QStringLiteral("المبلغ المدفوع :"), m_versAll);
    generalForm->addRow(QStringLiteral("المبلغ المدان :"), m_restAll);

    auto *caseBox = new QGroupBox(QStringLiteral("احصائيات مالية"), this);
    caseBox->setObjectName(QStringLiteral("grpCase"));
    m_prix = moneyLabel(caseBox, QStringLiteral("lblPrix"));
    m_vers = moneyLabel(caseBox, QStringLiteral("lblVers"));
    m_rest = moneyLabel(caseBox, QStringLiteral("lblRest"));
    auto *caseForm = new QFormLayout(caseBox);
    caseForm->addRow(QStringLiteral("أتعاب القضية :"), m_prix);
    caseForm->addRow(QStringLiteral("المبلغ المدفوع :"), m_vers);
    caseForm->addRow(QStringLiteral("المبلغ المتبقي :"), m_rest);

    m_paymentModel = new QStandardItemModel(0, 2, this);
    m_paymentModel->setHorizontalHeaderLabels({QStringLiteral("المبلغ المدفوع"), QStringLiteral("تاريخ الدفع")});
    m_paymentGrid = makeGrid(this, QStringLiteral("gridPaiement"), m_paymentModel);
    m_paymentGrid->setAccessibleName(QStringLiteral("دفوعات القضية"));
    auto *add = new QPushButton(QStringLiteral("اضافة مبلغ"), this);
    add->setObjectName(QStringLiteral("btnAddPayment"));
    auto *print = new QPushButton(QStringLiteral("طباعة الوصل"), this);
    print->setObjectName(QStringLiteral("btnPrintReceipt"));

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(add);
    buttons->addWidget(print);
    auto *paymentsColumn = new QVBoxLayout;
    paymentsColumn->addWidget(m_paymentGrid);
    paymentsColumn->addLayout(buttons);

    auto *bottom = new QHBoxLayout;
    bottom->addWidget(m_general);
    bottom->addWidget(caseBox);
    bottom->addLayout(paymentsColumn, 1);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_caseGrid, 1);
    layout->addLayout(bottom);

    // A row change in the case grid refreshes the case money and payments. Double-clicking a
    // payment prints its receipt, as the print button does.
    connect(m_caseGrid->selectionModel(), &QItemSelectionModel::currentRowChanged, this, &TCLDETAIL::caseChanged);
    connect(add, &QPushButton::clicked, this, &TCLDETAIL::addPayment);
    connect(print, &QPushButton::clicked, this, &TCLDETAIL::printReceipt);
    connect(m_paymentGrid, &QTableView::doubleClicked, this, &TCLDETAIL::printReceipt);

    // The client's totals are for lawyers; without a readable account the
    // window shows what an assistant sees.
    try {
        // Any user class other than 0 counts as an assistant. If the class cannot be read, the
        // window falls back to the assistant view with the totals hidden.
        m_assistant = m_data.GetUserClasse() != 0;
    } catch (const DbError &) {
        m_assistant = true;
    }
    m_general->setVisible(!m_assistant);

    // The grids are filled only once the widgets and m_assistant are set.
    reload();
}

bool TCLDETAIL::showModal(TFData &data, qint64 clientId, QWidget *parent)
{
    TCLDETAIL window(data, clientId, parent);
    bool paid = false;
    // The lambda's context is the window itself, and both the flag and the window live until exec
    // returns, so capturing paid by reference stays valid.
    connect(&window, &TCLDETAIL::paymentAdded, &window, [&paid] { paid = true; });
    prompter().exec(&window);
    return paid;
}

void TCLDETAIL::dbError(const DbError &e) { showDbError(this, kCaption, e); }

qint64 TCLDETAIL::currentCaseId() const
{
    const int row = m_caseGrid->currentIndex().row();
    // Returns 0 when no valid row is current; loadPayments reads 0 as "no case" and clears the
    // payments.
    return row >= 0 && row < m_cases.size() ? m_cases[row].id : 0;
}

void TCLDETAIL::reload()
{
    // The key is taken before m_cases is replaced, because currentCaseId looks the row up in the
    // old list.
    const qint64 keep = currentCaseId();
    QList<ClientCase> cases;
    try {
        cases = m_store.clientCases(m_clientId);
    } catch (const DbError &e) {
        dbError(e);
        // On a failed read, the old cases, totals and grids stay as they were.
        return;
    }
    m_cases = cases;
    m_totals = PaymentStore::totals(m_cases);
    m_totalAll->setText(PaymentStore::money(m_totals.total));
    m_versAll->setText(PaymentStore::money(m_totals.paid));
    m_restAll->setText(PaymentStore::money(m_totals.rest));

    // Blocks currentRowChanged while the model is cleared and refilled, so caseChanged does not
    // run on a half-built grid; it is called once by hand at the end.
    const QSignalBlocker block(m_caseGrid->selectionModel());
    m_caseModel->removeRows(0, m_caseModel->rowCount());
    // The selected case is kept by key. With ids 5, 9 and 12 and keep 9, the second row is chosen.
    // If keep is gone or 0, the first row is chosen, and no row on an empty list.
    int select = m_cases.isEmpty() ? -1 : 0;
    for (int i = 0; i < m_cases.size(); ++i) {
        const ClientCase &c = m_cases[i];
        m_caseModel->appendRow({cell(c.fileNumber), cell(c.numCourt), cell(c.subject), cell(c.against),
                                cell(c.verdict), cell(c.nature), cell(c.court)});
        if (c.id == keep)
            select = i;
    }
    m_caseGrid->resizeColumnsToContents();
    // Column 1 only sets where the current cell lands; the row is what caseChanged uses.
    if (select >= 0)
        m_caseGrid->setCurrentIndex(m_caseModel->index(select, 1));
    caseChanged();
}

void TCLDETAIL::showCaseMoney(const ClientCase *c)
{
    m_prix->setText(c ? PaymentStore::money(c->fee) : QString());
    m_vers->setText(c ? PaymentStore::money(c->paid) : QString());
    m_rest->setText(c ? PaymentStore::money(c->rest) : QString());
}

void TCLDETAIL::caseChanged()
{
    const int row = m_caseGrid->currentIndex().row();
    // The case money is cleared when no valid row is current.
    showCaseMoney(row >= 0 && row < m_cases.size() ? &m_cases[row] : nullptr);
    loadPayments();
}

void TCLDETAIL::loadPayments()
{
    const qint64 caseId = currentCaseId();
    QList<Payment> payments;
    // With no case the list stays empty, so the payments grid is cleared.
    if (caseId != 0) {
        try {
            payments = m_store.casePayments(caseId, m_clientId);
        } catch (const DbError &e) {
            dbError(e);   // the previous list stays
            return;
        }
    }
    m_payments = payments;
    m_paymentModel->removeRows(0, m_paymentModel->rowCount());
    for (const Payment &p : m_payments)
        m_paymentModel->appendRow({cell(PaymentStore::money(p.amount)), cell(PrintedLists::dateText(p.date))});
    // Payments come oldest first, so the newest one is made current, ready for printing.
    if (!m_payments.isEmpty())
        m_paymentGrid->setCurrentIndex(m_paymentModel->index(m_payments.size() - 1, 0));
}

void TCLDETAIL::addPayment()
{
    const int row = m_caseGrid->currentIndex().row();
    if (row < 0 || row >= m_cases.size()) {
        prompter().information(this, kCaption, QStringLiteral("اختر القضية أولا"));
        return;
    }
    // The case is copied so its data stays fixed even if m_cases is replaced during the calls
    // below.
    const ClientCase c = m_cases[row];
    try {
        PaymentForm form;
        // The form lists the client and the additional clients, one per line; if the client is not
        // found, the field keeps its default.
        if (const auto client = m_store.client(m_clientId))
            form.clients = (QStringList{client->name} + client->additional).join(QLatin1Char('\n'));
        form.caseNumber = c.numCourt;
        form.fee = c.fee;
        // An assistant does not see the client's totals: the case's own rest instead.
        form.owed = m_assistant ? PaymentStore::money(c.rest) : m_restAll->text();
        qint64 paymentId = 0;
        // The store call runs inside the payment form, which records the payment under the case's
        // own client key. A false result means the form was cancelled, and nothing is reloaded.
        if (!TFPAIEMET::ask(this, form, [&](double amount) { paymentId = m_store.addPayment(c.client, c.id, amount); }))
            return;
        emit paymentAdded(paymentId);
        if (prompter().confirm(this, kCaption, QStringLiteral("تم تسجيل المبلغ. هل تريد طباعة وصل التسديد ؟")))
            PrintedLists::printPaymentReceipt(m_data, paymentId, this);
    } catch (const DbError &e) {
        dbError(e);
    }
    // Reloads after a stored payment or a database error so the money and payments match the
    // database.
    reload();
}

void TCLDETAIL::printReceipt()
{
    // Prints the current payment's receipt; without a valid current row it does nothing.
    const int row = m_paymentGrid->currentIndex().row();
    if (row < 0 || row >= m_payments.size())
        return;
    PrintedLists::printPaymentReceipt(m_data, m_payments[row].id, this);
}

} // namespace maktab
