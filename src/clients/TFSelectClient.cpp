/*
 * Dialog that lists clients from ClientStore::pickerQuery, re-running the query on every change of
 * the search text. Column 0 holds each client's key and stays hidden; current reads the key and
 * the name from the current row. The choose button and a double click accept only when a row is
 * current. pick returns that row's ClientPick, or nothing when the dialog is cancelled.
 */
#include "clients/TFSelectClient.h"

#include "clients/ClientStore.h"
#include "core/DbError.h"
#include "core/TFData.h"
#include "ui/DbGuard.h"
#include "ui/Prompter.h"

#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQueryModel>
#include <QTableView>
#include <QVBoxLayout>

namespace maktab {

TFSelectClient::TFSelectClient(TFData &data, QWidget *parent)
    : QDialog(parent)
    , m_data(data)
{
    setObjectName(QStringLiteral("TFSelectClient"));
    setWindowTitle(QStringLiteral("اختيار اسم الموكل"));
    setLayoutDirection(Qt::RightToLeft);
    resize(560, 420);

    m_search = new QLineEdit;
    m_search->setObjectName(QStringLiteral("EditSearch"));
    m_search->setPlaceholderText(QStringLiteral("البحث في قائمة الموكلين"));
    m_search->setAccessibleName(QStringLiteral("البحث في قائمة الموكلين"));

    m_model = new QSqlQueryModel(this);
    m_grid = new QTableView;
    m_grid->setObjectName(QStringLiteral("DBGrid1"));
    m_grid->setModel(m_model);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->horizontalHeader()->setStretchLastSection(true);
    m_grid->verticalHeader()->hide();

    auto *ok = new QPushButton(QStringLiteral("اختيـــار"));
    ok->setObjectName(QStringLiteral("BtnChoisir"));

    auto *lay = new QVBoxLayout(this);
    lay->addWidget(m_search);
    lay->addWidget(m_grid);
    lay->addWidget(ok);

    connect(m_search, &QLineEdit::textChanged, this, &TFSelectClient::reload);
    connect(ok, &QPushButton::clicked, this, &TFSelectClient::choose);
    connect(m_grid, &QTableView::doubleClicked, this, &TFSelectClient::choose);
    reload();
}

void TFSelectClient::reload()
{
    try {
        m_model->setQuery(ClientStore::pickerQuery(m_search->text()).run(m_data.db()));
    } catch (const DbError &e) {
        // The grid is emptied on a failed query, so choose finds no row.
        m_model->clear();
        showDbError(this, windowTitle(), e);
        return;
    }
    const QStringList titles{QStringLiteral("رقم الموكل"), QStringLiteral("اللقب والاسم"),
                             QStringLiteral("الموكلين الإضافيين")};
    // Three titles: key, name and additional clients.
    for (int i = 0; i < titles.size(); ++i)
        m_model->setHeaderData(i, Qt::Horizontal, titles[i]);
    // The first column holds the client's internal key: kept for the choice, never shown.
    m_grid->setColumnHidden(0, true);
    // The first row becomes current on column 1, the first visible column, so choosing works
    // without a click; an empty result leaves no row current.
    if (m_model->rowCount() > 0)
        m_grid->setCurrentIndex(m_grid->model()->index(0, 1));
}

std::optional<ClientPick> TFSelectClient::current() const
{
    const QModelIndex idx = m_grid->currentIndex();
    if (!idx.isValid())
        return std::nullopt;
    const int row = idx.row();
    // The key comes from column 0 and the name from column 1.
    return ClientPick{m_model->index(row, 0).data().toLongLong(), m_model->index(row, 1).data().toString()};
}

void TFSelectClient::choose()
{
    // With no current row, as on an empty list, OK does nothing and the dialog stays open.
    if (current())
        accept();
}

std::optional<ClientPick> TFSelectClient::pick(TFData &data, QWidget *parent)
{
    TFSelectClient dlg(data, parent);
    if (prompter().exec(&dlg) != QDialog::Accepted)
        return std::nullopt;
    // Read after exec returns, from the dialog that is still alive on the stack.
    return dlg.current();
}

} // namespace maktab
