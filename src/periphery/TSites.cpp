/*
 * A modal register of the office's web links, built on SiteStore. load fills an icon grid from the
 * store and keeps the selection by id; it runs after every change and whenever the window is
 * activated again. Add and edit go through a TADDSITE dialog whose saver writes to the store.
 * remove soft-deletes after a confirmation, and a double click opens the address in the system
 * browser.
 */
#include "periphery/TSites.h"

#include "core/TFData.h"
#include "periphery/TADDSITE.h"
#include "ui/DbGuard.h"
#include "ui/Prompter.h"

#include <QDesktopServices>
#include <QEvent>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QStyle>
#include <QUrl>
#include <QVBoxLayout>

namespace maktab {

namespace {

const QString kCaption = QStringLiteral("مواقع مهمة");

} // namespace

TSites::TSites(TFData &data, QWidget *parent)
    : QDialog(parent)
    , m_data(data)
    , m_store(data.db())
{
    setObjectName(QStringLiteral("TSites"));
    setWindowTitle(kCaption);
    setLayoutDirection(Qt::RightToLeft);

    auto *lay = new QVBoxLayout(this);
    auto *bar = new QHBoxLayout;
    auto button = [this, bar](const char *name, const QString &caption, void (TSites::*slot)()) {
        auto *b = new QPushButton(caption, this);
        b->setObjectName(QLatin1String(name));
        // Not auto-default, so Enter in the dialog does not trigger one of these commands.
        b->setAutoDefault(false);
        connect(b, &QPushButton::clicked, this, slot);
        bar->addWidget(b);
    };
    button("btnAdd", QStringLiteral("اضــافة موقــع جــديد "), &TSites::add);
    button("btnEdit", QStringLiteral("التعــــديل على الموقع"), &TSites::edit);
    button("btnDelete", QStringLiteral("حذف عنوان الموقع"), &TSites::remove);
    bar->addStretch(1);
    lay->addLayout(bar);

    m_list = new QListWidget(this);
    m_list->setObjectName(QStringLiteral("ListView1"));
    m_list->setAccessibleName(kCaption);
    m_list->setViewMode(QListView::IconMode);
    m_list->setIconSize(QSize(48, 48));
    m_list->setGridSize(QSize(190, 110));
    m_list->setResizeMode(QListView::Adjust);
    // Static movement keeps the icons where they are laid out, and Adjust lays them out again when
    // the window is resized.
    m_list->setMovement(QListView::Static);
    m_list->setWordWrap(true);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    connect(m_list, &QListWidget::itemDoubleClicked, this, &TSites::openSelected);
    lay->addWidget(m_list, 1);

    resize(820, 520);
    // The first load is not quiet, so a failure to read shows an error box.
    load();
}

void TSites::showModal(TFData &data, QWidget *parent)
{
    TSites window(data, parent);
    prompter().exec(&window);
}

bool TSites::event(QEvent *e)
{
    // Links saved elsewhere in the meantime show up whenever the window comes back.
    // Quietly: an error box closing would activate the window again.
    if (e->type() == QEvent::WindowActivate)
        load(true);
    return QDialog::event(e);
}

void TSites::load(bool quiet)
{
    // The selected id is read before the list is cleared, and the item with the same id is
    // selected again; a link with id 7 that was just edited stays selected after the reload.
    const QString keep = selectedId();
    QList<SiteRecord> rows;
    if (quiet) {
        try {
            rows = m_store.list();
        } catch (const DbError &) {
            return; // the list stays as it was; the next command reports the failure
        }
    } else if (!dbCall(this, kCaption, [&] { rows = m_store.list(); })) {
        return;
    }
    m_rows = rows;
    m_list->clear();
    const QIcon icon = style()->standardIcon(QStyle::SP_DriveNetIcon);
    for (const SiteRecord &r : m_rows) {
        auto *item = new QListWidgetItem(icon, r.name + QLatin1Char('\n') + r.address, m_list);
        // The row's id is kept in UserRole so selectedId can find its record in m_rows.
        item->setData(Qt::UserRole, r.id);
        item->setToolTip(r.address);
        if (r.id == keep)
            m_list->setCurrentItem(item);
    }
}

QString TSites::selectedId() const
{
    const QListWidgetItem *item = m_list->currentItem();
    // A current item can exist without being selected, so both are required.
    return item && item->isSelected() ? item->data(Qt::UserRole).toString() : QString();
}

bool TSites::editInDialog(SiteRecord &rec)
{
    TADDSITE dlg(m_data.db(), this);
    dlg.setRecord(rec);
    const QString user = m_data.GetUserID();
    // The user id is read once, before the dialog runs. The saver is called from the dialog's
    // accept, where a DbError keeps the dialog open.
    dlg.setSaver([this, user](const SiteRecord &r) {
        if (r.id.isEmpty())
            m_store.add(r, user);
        else
            m_store.update(r, user);
    });
    return prompter().exec(&dlg) == QDialog::Accepted;
}

void TSites::add()
{
    SiteRecord rec;
    editInDialog(rec);
    // Reloads whether the dialog was confirmed or cancelled.
    load();
}

void TSites::edit()
{
    const QString id = selectedId();
    for (SiteRecord rec : m_rows) {
        // An empty id means nothing is selected, so no row matches and nothing is edited.
        if (rec.id != id || id.isEmpty())
            continue;
        editInDialog(rec);
        load();
        return;
    }
}

void TSites::remove()
{
    const QString id = selectedId();
    if (id.isEmpty())
        return;
    if (!prompter().confirm(this, kCaption, QStringLiteral("هل تريد ازالة الموقع من القائمة")))
        return;
    // The list is reloaded only when the delete succeeded; dbCall has already reported any
    // failure.
    if (dbCall(this, kCaption, [&] { m_store.softDelete(id); }))
        load();
}

void TSites::openSelected()
{
    const QString id = selectedId();
    for (const SiteRecord &rec : m_rows) {
        if (rec.id != id || id.isEmpty())
            continue;
        if (!QDesktopServices::openUrl(QUrl::fromUserInput(rec.address)))
            prompter().warning(this, kCaption, QStringLiteral("تعذر فتح الموقع في متصفح الانترنت"));
        return;
    }
}

} // namespace maktab
