/*
 * Lists the office's templates with their dates beside a field for the new document's name, and
 * lets the user add, edit, rename, replace or delete templates from side buttons and a context
 * menu. Each operation is a TemplateOps function; when it reports a change, reload() fetches the
 * list again from TemplateStore, and DataChanges::follow triggers the same reload on outside
 * changes. Each row keeps its template id in Qt::UserRole of column 0, which templateId() reads
 * back. choose() accepts only with a non-empty name and a selected template, so callers read
 * documentName() and templateId() after acceptance.
 */
#include "documents/TCHOIX_TEMPLATE.h"

#include "core/DataChanges.h"
#include "documents/DocumentUi.h"
#include "documents/TemplateOps.h"
#include "documents/TemplateStore.h"
#include "ui/DialogParts.h"
#include "ui/Formats.h"
#include "ui/Prompter.h"

#include <QAction>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QStyle>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace maktab {

namespace {
const QString kTitle = QStringLiteral("اختيار النموذج المناسب للمستند");
}

TCHOIX_TEMPLATE::TCHOIX_TEMPLATE(const QSqlDatabase &db, QWidget *parent)
    : QDialog(parent), m_db(db), m_name(new QLineEdit(this)), m_list(new QTreeWidget(this)), m_menu(new QMenu(this))
{
    dlg::setUp(this, "TCHOIX_TEMPLATE", kTitle);
    auto *lay = new QVBoxLayout(this);
    auto *top = new QHBoxLayout;
    auto *label = new QLabel(QStringLiteral("اسم المستند :  "), this);
    label->setBuddy(m_name);
    m_name->setObjectName(QStringLiteral("EditDocumentName"));
    // The document name is limited to the report table's an_nom column.
    dlg::limitToColumn(m_name, db, QStringLiteral("report"), QStringLiteral("an_nom"));
    top->addWidget(label);
    top->addWidget(m_name, 1);
    lay->addLayout(top);

    auto *middle = new QHBoxLayout;
    m_list->setObjectName(QStringLiteral("ListTemplates"));
    m_list->setRootIsDecorated(false);
    m_list->setHeaderLabels({QStringLiteral("اسم الملف"), QStringLiteral("تاريخ الإضافة")});
    m_list->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    m_list->header()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    m_list->header()->setStretchLastSection(false);
    m_list->setContextMenuPolicy(Qt::CustomContextMenu);
    middle->addWidget(m_list, 1);
    auto *side = new QVBoxLayout;
    // Each call appends a button to the side column, so the order of the calls below is the order
    // on screen.
    auto button = [this, side](const char *name, const QString &text, const QString &hint) {
        auto *b = new QPushButton(text, this);
        b->setObjectName(QLatin1String(name));
        b->setToolTip(hint);
        side->addWidget(b);
        return b;
    };
    auto *add = button("BtnAdd", QStringLiteral("إضافة"), QStringLiteral("اضافة قالب لمستند جديد"));
    auto *edit = button("BtnEdit", QStringLiteral("تعديل"), QStringLiteral("التعديل على القالب الحالي"));
    auto *del = button("BtnDelete", QStringLiteral("حذف"), QStringLiteral("حذف القالب"));
    side->addStretch();
    middle->addLayout(side);
    lay->addLayout(middle, 1);
    auto *select = new QPushButton(QStringLiteral("اختيار النموذج  "), this);
    select->setObjectName(QStringLiteral("BtnChoose"));
    // As the default button, Enter anywhere in the dialog runs choose().
    select->setDefault(true);
    lay->addWidget(select);

    auto action = [this](const char *name, const QString &text) {
        QAction *a = m_menu->addAction(text);
        a->setObjectName(QLatin1String(name));
        return a;
    };
    QAction *rename = action("ActRename", QStringLiteral("اعادة التسمية"));
    QAction *replace = action("ActReplace", QStringLiteral("استبدال النموذج"));
    QAction *editAct = action("ActEdit", QStringLiteral("التعديل على النموذج"));
    QAction *delAct = action("ActDelete", QStringLiteral("حذف النموذج"));

    // Turns a TemplateOps function taking the dialog, database and template id into a slot; with
    // no selection it only tells the user, and the list is reloaded only when the operation
    // returns true.
    auto onSelected = [this](bool (*op)(QWidget *, const QSqlDatabase &, qint64)) {
        return [this, op] {
            const qint64 id = selectedOrTell();
            if (id > 0 && op(this, m_db, id))
                reload();
        };
    };
    connect(add, &QPushButton::clicked, this, [this] {
        if (TemplateOps::add(this, m_db))
            reload();
    });
    connect(edit, &QPushButton::clicked, this, onSelected(&TemplateOps::edit));
    connect(editAct, &QAction::triggered, this, onSelected(&TemplateOps::edit));
    connect(del, &QPushButton::clicked, this, onSelected(&TemplateOps::remove));
    connect(delAct, &QAction::triggered, this, onSelected(&TemplateOps::remove));
    connect(rename, &QAction::triggered, this, onSelected(&TemplateOps::rename));
    connect(replace, &QAction::triggered, this, onSelected(&TemplateOps::replace));
    connect(m_list, &QTreeWidget::customContextMenuRequested, this,
            [this](const QPoint &p) { m_menu->popup(m_list->viewport()->mapToGlobal(p)); });
    connect(m_list, &QTreeWidget::itemClicked, this,
            [this](QTreeWidgetItem *item) { dlg::setTextKept(m_name, item->text(0)); });
    connect(m_list, &QTreeWidget::itemDoubleClicked, this, [this] { choose(); });
    connect(select, &QPushButton::clicked, this, [this] { choose(); });
    DataChanges::follow(this, [this] { reload(); });
    resize(620, 420);
    // The first fill; later fills come from the operations above and from outside data changes.
    reload();
}

void TCHOIX_TEMPLATE::reload()
{
    // Read before clear() so the same template stays selected afterwards; if it was deleted, no
    // row matches and nothing is selected.
    const qint64 keep = templateId();
    QList<TemplateRow> rows;
    // On a failed store call the function returns before clear(), so the previous list stays on
    // screen.
    if (!docui::storeCall(this, kTitle, [&] { rows = TemplateStore(m_db).list(0); }))
        return;
    m_list->clear();
    const QIcon icon = style()->standardIcon(QStyle::SP_FileIcon);
    for (const TemplateRow &r : rows) {
        auto *item = new QTreeWidgetItem(m_list, {r.name, fmt::date(r.createdAt.date())});
        item->setIcon(0, icon);
        // The id travels with the row; templateId() reads it back from here.
        item->setData(0, Qt::UserRole, r.id);
        if (r.id == keep)
            m_list->setCurrentItem(item);
    }
}

void TCHOIX_TEMPLATE::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    // Cleared on every show, so a name typed during an earlier use does not carry over.
    m_name->clear();
    m_name->setFocus();
}

qint64 TCHOIX_TEMPLATE::templateId() const
{
    const QTreeWidgetItem *item = m_list->currentItem();
    // -1 when no row is current, as the header promises.
    return item ? item->data(0, Qt::UserRole).toLongLong() : -1;
}

QString TCHOIX_TEMPLATE::documentName() const { return m_name->text().trimmed(); }

qint64 TCHOIX_TEMPLATE::selectedOrTell()
{
    const qint64 id = templateId();
    // Zero or below counts as no selection; the user is told and the caller still gets the id to
    // test.
    if (id <= 0)
        prompter().information(this, kTitle, QStringLiteral("اختر نموذجا من القائمة أولا"));
    return id;
}

void TCHOIX_TEMPLATE::choose()
{
    // An empty name only moves the focus to the field, with no message.
    if (documentName().isEmpty()) {
        m_name->setFocus();
        return;
    }
    if (selectedOrTell() <= 0)
        return;
    if (dlg::textsFit(this, kTitle))
        accept();
}

} // namespace maktab
