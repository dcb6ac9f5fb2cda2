/*
 * Lists clients from ClientStore::listQuery in a QSqlQueryModel, filtered by the search text and,
 * with the combo's second entry, by debtors only. Every reload re-runs the query, reapplies the
 * column rules for the user's account and puts the cursor back on the client that was current. Add
 * and edit go through TAddCient::editRecord with a save callback into ClientStore. Delete is a
 * soft delete, refused while the client owes money. Column widths are restored on first show and
 * saved on close under the grid name "Client".
 */
#include "clients/TFClient.h"

#include "clients/ClientStore.h"
#include "clients/TAddCient.h"
#include "core/DataChanges.h"
#include "core/DbError.h"
#include "core/TFData.h"
#include "ui/ArabicUi.h"
#include "ui/DbGuard.h"
#include "ui/GridServices.h"
#include "ui/Prompter.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQueryModel>
#include <QTableView>
#include <QVBoxLayout>

namespace maktab {

namespace {
// Positions of the query's columns; ColId, the client key, comes last and is never shown.
enum Column { ColNom, ColDate, ColTell, ColNbr, ColTotal, ColVers, ColCredit, ColLieu, ColId };
const QString kTitle = QStringLiteral("الموكليـــــن");
} // namespace

TFClient::TFClient(TFData &data, GridServices &grids, QWidget *parent)
    : QWidget(parent)
    , m_data(data)
    , m_grids(grids)
{
    // reload is registered with DataChanges::follow, so the list is refreshed through it as well
    // as by the controls below.
    DataChanges::follow(this, [this] { reload(); });
    setObjectName(QStringLiteral("TFClient"));
    setWindowTitle(kTitle);
    setLayoutDirection(Qt::RightToLeft);
    resize(900, 560);

    // Buttons are made without a parent; adding them to the layout below parents them to this
    // widget.
    auto mk = [this](const QString &text, const char *name) {
        auto *b = new QPushButton(text);
        b->setObjectName(QLatin1String(name));
        return b;
    };
    auto *btnAdd = mk(QStringLiteral("اضافة "), "BtnAdd");
    auto *btnEdit = mk(QStringLiteral("التعديل "), "BtnEdit");
    auto *btnDelete = mk(QStringLiteral("حـــذف "), "BtnDelete");
    m_btnDetails = mk(QStringLiteral("عرض التفاصيل"), "BtnDetails");

    m_search = new QLineEdit;
    m_search->setObjectName(QStringLiteral("EditSearch"));
    m_search->setPlaceholderText(QStringLiteral("بحث "));
    m_search->setAccessibleName(QStringLiteral("بحث"));
    m_filter = new QComboBox;
    m_filter->setObjectName(QStringLiteral("ComboFilter"));
    m_filter->addItems({QStringLiteral("الكل"), QStringLiteral("المدانين فقط")});
    m_filter->setAccessibleName(QStringLiteral("تصفية الموكلين"));

    m_model = new QSqlQueryModel(this);
    m_grid = new QTableView;
    m_grid->setObjectName(QStringLiteral("DBGrid1"));
    m_grid->setModel(m_model);
    arabic::keepLeftToRight(m_grid, ColTell);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->verticalHeader()->hide();
    m_grid->horizontalHeader()->setStretchLastSection(true);

    auto *bar = new QHBoxLayout;
    for (QPushButton *b : {btnAdd, btnEdit, btnDelete, m_btnDetails})
        bar->addWidget(b);
    bar->addStretch();
    bar->addWidget(m_filter);
    bar->addWidget(m_search, 1);
    auto *lay = new QVBoxLayout(this);
    lay->addLayout(bar);
    lay->addWidget(m_grid);

    connect(btnAdd, &QPushButton::clicked, this, &TFClient::addClient);
    connect(btnEdit, &QPushButton::clicked, this, &TFClient::editClient);
    connect(btnDelete, &QPushButton::clicked, this, &TFClient::deleteClient);
    connect(m_btnDetails, &QPushButton::clicked, this, &TFClient::showDetails);
    connect(m_grid, &QTableView::doubleClicked, this, &TFClient::showDetails);
    connect(m_search, &QLineEdit::textChanged, this, &TFClient::reload);
    // Filter index 1 means debtors only; both the filter and the search box re-run the query.
    connect(m_filter, &QComboBox::currentIndexChanged, this, &TFClient::reload);
    reload();
}

TFClient *TFClient::open(TFData &data, GridServices &grids, QWidget *parent)
{
    auto *w = new TFClient(data, grids, parent);
    // Qt frees the window when it closes; the Window flag makes it a separate top-level window
    // even though it has a parent.
    w->setAttribute(Qt::WA_DeleteOnClose);
    w->setWindowFlag(Qt::Window);
    w->show();
    return w;
}

bool TFClient::isAssistant() const
{
    try {
        // User class 1 counts as an assistant.
        return m_data.GetUserClasse() == 1;
    } catch (const DbError &) {
        return true;   // unknown account: show no money details
    }
}

void TFClient::applyAccountRules()
{
    // Reapplied after every query because the account is read again each time; the date and key
    // columns are hidden for everyone.
    m_grid->setColumnHidden(ColDate, true);
    m_grid->setColumnHidden(ColId, true);
    const bool assistant = isAssistant();
    m_btnDetails->setVisible(!assistant);
    // Assistants lose the case count, fee total and payment total columns, as well as the details
    // button.
    for (int c : {ColNbr, ColTotal, ColVers})
        m_grid->setColumnHidden(c, assistant);
}

void TFClient::reload()
{
    // The current client's key is read before the query replaces the rows.
    const auto keep = currentClient();
    try {
        m_model->setQuery(ClientStore::listQuery(m_search->text(), m_filter->currentIndex() == 1).run(m_data.db()));
    } catch (const DbError &e) {
        // On error the grid is emptied rather than left showing stale rows.
        m_model->clear();
        showDbError(this, kTitle, e);
        return;
    }
    const QStringList titles{QStringLiteral("الاسم و اللقب"),       QStringLiteral("تاريخ الميلاد"),
                             QStringLiteral("رقم الهاتف 1"),        QStringLiteral("عدد القضايا"),
                             QStringLiteral("مجموع أتعاب القضايا"), QStringLiteral("مجموع الدفوعات"),
                             QStringLiteral("الديـون المتبقية"),    QStringLiteral("العنــوان")};
    // Eight titles for nine columns: the key column gets none.
    for (int i = 0; i < titles.size(); ++i)
        m_model->setHeaderData(i, Qt::Horizontal, titles[i]);
    applyAccountRules();
    int row = 0;
    // Looks up the kept key in the new rows. Example: client 42 at row 5 before a search and at
    // row 2 after it gives row 2; if 42 is gone, or nothing was current, row 0 is used.
    for (int r = 0; keep && r < m_model->rowCount(); ++r)
        if (m_model->index(r, ColId).data().toLongLong() == *keep)
            row = r;
    if (m_model->rowCount() > 0)
        m_grid->setCurrentIndex(m_grid->model()->index(row, 0));
}

std::optional<qint64> TFClient::currentClient() const
{
    const QModelIndex idx = m_grid->currentIndex();
    if (!idx.isValid())
        return std::nullopt;
    // Reads the key from the hidden ColId column of the current row.
    return m_model->index(idx.row(), ColId).data().toLongLong();
}

void TFClient::addClient()
{
    ClientRecord rec;
    // Kind 0 is pinned both before the editor opens and in the save callback; the new key returned
    // by insert is written back into the record.
    rec.type = 0;
    const auto saved = TAddCient::editRecord(m_data.db(), rec, [this](ClientRecord &r) {
        r.type = 0;
        r.id = ClientStore(m_data.db()).insert(r);
    }, this);
    // The list is reloaded only when the record was saved.
    if (saved)
        reload();
}

void TFClient::editClient()
{
    const auto id = currentClient();
    if (!id)
        return;
    std::optional<ClientRecord> rec;
    // Stops when the load fails (dbCall shows the error) or finds no client with that key.
    if (!dbCall(this, kTitle, [&] { rec = ClientStore(m_data.db()).load(*id); }) || !rec)
        return;
    ClientRecord base = *rec;
    base.type = 0;
    const auto saved = TAddCient::editRecord(m_data.db(), base, [this, id](ClientRecord &r) {
        // The key and kind are forced so the editor cannot change which client, or which kind,
        // gets updated.
        r.id = *id;
        r.type = 0;
        ClientStore(m_data.db()).update(r);
    }, this);
    if (saved)
        reload();
}

void TFClient::deleteClient()
{
    const auto id = currentClient();
    if (!id)
        return;
    const QString name = m_model->index(m_grid->currentIndex().row(), ColNom).data().toString();
    // Two confirmations are needed; the second names the client, read from the current row.
    if (!prompter().confirm(this, kTitle, QStringLiteral("سيتم حذف هذا الموكل من قائمة الموكلين، هل تريد المتابعة ؟")))
        return;
    if (!prompter().confirm(this, kTitle, QStringLiteral("هل انت متأكد من حذف الموكل : ") + name))
        return;
    ClientStore store(m_data.db());
    try {
        // The debt is read again now, not taken from the list on screen.
        if (store.credit(*id) > 0) {
            prompter().warning(this, kTitle, QStringLiteral("هذا الزبون يملك ديون غير مسددة"));
            return;
        }
        // Marks the client as deleted instead of removing the row.
        store.softDelete(*id);
    } catch (const DbError &e) {
        showDbError(this, kTitle, e);
        return;
    }
    reload();
}

void TFClient::showDetails()
{
    const auto id = currentClient();
    // Nothing happens until the main window installs a handler.
    if (!id || !m_details)
        return;
    m_details(*id);
    // The handler is modal, so the list is reloaded after it returns to show the current figures.
    reload();
}

void TFClient::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Done only once, so later shows keep the widths the user set.
    if (!m_restored) {
        // Titles readable by default; widths the user saved win.
        m_grid->resizeColumnsToContents();
        // The name column gets at least 220 pixels before saved widths are applied on top.
        m_grid->setColumnWidth(ColNom, std::max(m_grid->columnWidth(ColNom), 220));
        m_grids.ReconaizeGrid(m_grid, QStringLiteral("Client"));
        m_restored = true;
    }
}

void TFClient::closeEvent(QCloseEvent *event)
{
    // Saved under the same key that showEvent reads.
    m_grids.SaveReconaizeGrid(m_grid, QStringLiteral("Client"));
    QWidget::closeEvent(event);
}

} // namespace maktab
