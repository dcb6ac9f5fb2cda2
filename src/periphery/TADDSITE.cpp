/*
 * A form dialog for one web link's name and address, whose result goes to a saver the caller
 * supplies. The caller fills it with setRecord and installs a saver; accept checks the trimmed
 * fields, runs the saver inside dbCall and closes only when that succeeds.
 */
#include "periphery/TADDSITE.h"

#include "ui/DbGuard.h"
#include "ui/DialogParts.h"
#include "ui/Prompter.h"

#include <QFormLayout>
#include <QLineEdit>
#include <QVBoxLayout>

namespace maktab {

TADDSITE::TADDSITE(const QSqlDatabase &db, QWidget *parent)
    : QDialog(parent)
{
    dlg::setUp(this, "TADDSITE", caption());
    auto *form = new QFormLayout;
    m_name = dlg::lineEdit(form, QStringLiteral("اسم الموقع :"), "EditNom");
    dlg::limitToColumn(m_name, db, QStringLiteral("tsites"), QStringLiteral("Sitenom"));
    m_address = dlg::lineEdit(form, QStringLiteral("رابط الموقع :"), "EditAdresse");
    dlg::limitToColumn(m_address, db, QStringLiteral("tsites"), QStringLiteral("Siteadd"));
    // Addresses are read left to right even in an Arabic window.
    m_address->setLayoutDirection(Qt::LeftToRight);
    m_address->setMinimumWidth(320);

    auto *lay = new QVBoxLayout(this);
    lay->addLayout(form);
    dlg::addButtons(this, lay, QStringLiteral("تــاكيــد المعلومــات "));
}

void TADDSITE::setRecord(const SiteRecord &rec)
{
    // The id is kept as given so record() returns it; an empty id tells the saver to add rather
    // than update.
    m_id = rec.id;
    m_name->setText(rec.name);
    m_address->setText(rec.address);
}

SiteRecord TADDSITE::record() const
{
    // Both fields are trimmed, so a name of only blanks counts as empty in accept.
    return {m_id, m_name->text().trimmed(), m_address->text().trimmed()};
}

// Closes with OK only once the link is complete and saved.
void TADDSITE::accept()
{
    const SiteRecord rec = record();
    if (rec.name.isEmpty()) {
        prompter().warning(this, caption(), QStringLiteral("اكتب اسم الموقع"));
        m_name->setFocus();
        return;
    }
    if (rec.address.isEmpty()) {
        prompter().warning(this, caption(), QStringLiteral("اكتب رابط الموقع"));
        m_address->setFocus();
        return;
    }
    // The checks run name, then address, then address form; each failure warns, focuses the field
    // at fault and keeps the dialog open.
    if (!SiteStore::isWebAddress(rec.address)) {
        prompter().warning(this, caption(),
                           QStringLiteral("ليس هذا رابط موقع: اكتب عنوانا يبدأ بـ http:// أو https:// أو اسم الموقع مثل www.example.dz"));
        m_address->setFocus();
        return;
    }
    // With no saver set the dialog closes without saving; with one, a failed call leaves it open
    // for another try.
    if (m_saver && !dbCall(this, caption(), [&] { m_saver(rec); }))
        return;
    QDialog::accept();
}

} // namespace maktab
