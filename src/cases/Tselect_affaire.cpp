/*
 * Modal picker for one case. The list comes from CaseStore::pickerQuery, filtered by the search
 * text and the current user. A proxy model can pin the list to one case id, and the grid keeps its
 * first row current. pick() runs the dialog and, once it is accepted, reads the chosen row into a
 * PickedCase.
 */
#include "cases/Tselect_affaire.h"

#include "cases/CaseStore.h"
#include "cases/DateDelegate.h"
#include "core/DbError.h"
#include "core/TFData.h"
#include "ui/DbGuard.h"
#include "ui/Prompter.h"

#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSortFilterProxyModel>
#include <QSqlQueryModel>
#include <QTableView>
#include <QVBoxLayout>

namespace maktab {

namespace {
const QString kTitle = QStringLiteral("إختيار القضية المعنية بالمرفق");
// These headers cover model columns 0 to 12; any later column is hidden after each search.
const QStringList kTitles = {
    QStringLiteral("رقم القضية "),   QStringLiteral("اسم ولقب الموكل"), QStringLiteral("الخصم"),
    QStringLiteral("القسم او الغرفة"), QStringLiteral("موضوع القضية"),   QStringLiteral("تاريخ الجلسة"),
    QStringLiteral("سبب التاجيل"),   QStringLiteral("مكان الجلسة"),    QStringLiteral("الحكـــم \\  القرار"),
    QStringLiteral("رقم القضية (المكتب)"), QStringLiteral("المحامي"),  QStringLiteral("رقم التحقيق"),
    QStringLiteral("نوع القضية")};
// The case id column, the first hidden one. The picker query must put the id here for the pin
// filter to work.
constexpr int kIdColumn = 13;
} // namespace

Tselect_affaire::Tselect_affaire(TFData &data, std::optional<qint64> currentCase, QWidget *parent)
    : QDialog(parent)
    , m_data(data)
{
    setObjectName(QStringLiteral("Tselect_affaire"));
    setWindowTitle(kTitle);
    setLayoutDirection(Qt::RightToLeft);
    resize(900, 480);

    m_search = new QLineEdit;
    m_search->setObjectName(QStringLiteral("EditSearch"));
    m_search->setAccessibleName(QStringLiteral("بحث"));
    m_model = new QSqlQueryModel(this);
    m_proxy = new QSortFilterProxyModel(this);
    m_proxy->setSourceModel(m_model);
    // The proxy filters only on the id column.
    m_proxy->setFilterKeyColumn(kIdColumn);
    m_grid = new QTableView;
    m_grid->setObjectName(QStringLiteral("DBGrid1"));
    m_grid->setModel(m_proxy);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->verticalHeader()->hide();
    m_grid->setItemDelegate(new DateDelegate(m_grid));
    auto *ok = new QPushButton(QStringLiteral("تاكيد"));
    ok->setObjectName(QStringLiteral("BtnOK"));

    auto *lay = new QVBoxLayout(this);
    lay->addWidget(m_search);
    lay->addWidget(m_grid);
    lay->addWidget(ok);

    connect(m_search, &QLineEdit::textChanged, this, &Tselect_affaire::search);
    connect(ok, &QPushButton::clicked, this, &Tselect_affaire::confirm);
    // A double-click confirms in the same way as the OK button.
    connect(m_grid, &QTableView::doubleClicked, this, &Tselect_affaire::confirm);

    // Loads the list with an empty search text.
    search(QString());
    if (currentCase)
        m_proxy->setFilterRegularExpression(
            QRegularExpression(QStringLiteral("^%1$").arg(*currentCase)));
    selectFirst();
}

void Tselect_affaire::search(const QString &text)
{
    try {
        // Each keystroke runs a new query.
        m_model->setQuery(CaseStore::pickerQuery(text, m_data.GetUserID().toInt()).run(m_data.db()));
    } catch (const DbError &e) {
        // When the query fails, the grid is emptied, the error is shown and nothing is selected.
        m_model->clear();
        showDbError(this, kTitle, e);
        return;
    }
    // Clears any pinned case, so typing a search shows every match again.
    m_proxy->setFilterRegularExpression(QRegularExpression());
    for (int i = 0; i < kTitles.size(); ++i)
        m_model->setHeaderData(i, Qt::Horizontal, kTitles[i]);
    // Hides the columns past the titled ones, including the id column.
    for (int c = kTitles.size(); c < m_model->columnCount(); ++c)
        m_grid->setColumnHidden(c, true);
    selectFirst();
}

void Tselect_affaire::selectFirst()
{
    if (m_proxy->rowCount() > 0)
        m_grid->setCurrentIndex(m_grid->model()->index(0, 0));
}

// Counts rows after the pin filter, not all rows that were loaded.
int Tselect_affaire::visibleRows() const { return m_proxy->rowCount(); }

std::optional<PickedCase> Tselect_affaire::current() const
{
    const QModelIndex idx = m_grid->currentIndex();
    if (!idx.isValid())
        return std::nullopt;
    // The view's index belongs to the proxy, so it is mapped back to the source row before the
    // record is read.
    const int row = m_proxy->mapToSource(idx).row();
    PickedCase p;
    p.row = m_model->record(row);
    // Fields are read by name, so the query's column order does not matter here.
    p.afId = p.row.value(QStringLiteral("af_Id")).toLongLong();
    p.num = p.row.value(QStringLiteral("af_Num")).toInt();
    p.year = p.row.value(QStringLiteral("af_Anne")).toInt();
    return p;
}

void Tselect_affaire::confirm()
{
    // With no current row the dialog stays open and shows a warning.
    if (!current()) {
        prompter().warning(this, kTitle, QStringLiteral("يجب عليك اختيار قضية من القائمة"));
        return;
    }
    accept();
}

std::optional<PickedCase> Tselect_affaire::pick(TFData &data, std::optional<qint64> currentCase, QWidget *parent)
{
    Tselect_affaire dlg(data, currentCase, parent);
    // The dialog lives until the end of this function, so its selection can still be read after
    // exec returns; a cancel gives nullopt.
    if (prompter().exec(&dlg) != QDialog::Accepted)
        return std::nullopt;
    return dlg.current();
}

} // namespace maktab
