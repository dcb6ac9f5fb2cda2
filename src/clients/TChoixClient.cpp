/*
 * Asks whether the case's client is new or already registered and returns the chosen client's key
 * and name. The new-client path opens the person form with a blank client and inserts the record
 * from inside the form's save, so a failed insert keeps the form open. The existing-client path
 * uses TFSelectClient::pick. Both paths store the result in m_choice, mirror it into the hidden
 * key and name fields, and accept. choose reads the choice only after the dialog is accepted.
 */
#include "clients/TChoixClient.h"

#include "clients/ClientStore.h"
#include "clients/TAddCient.h"
#include "core/DbError.h"
#include "core/TFData.h"
#include "ui/DbGuard.h"
#include "ui/Prompter.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace maktab {

TChoixClient::TChoixClient(TFData &data, QWidget *parent)
    : QDialog(parent)
    , m_data(data)
{
    setObjectName(QStringLiteral("TChoixClient"));
    setWindowTitle(QStringLiteral("اختيار الموكل"));
    setLayoutDirection(Qt::RightToLeft);

    auto *text = new QLabel(QStringLiteral("  اذا كان الموكل زبون مسجل مسبقا في  المكتب فعليك النقر على الزر الثاني لاختياره \n"
                                           "من قائمة الزبائن اما اذا كان الموكل جديد على المكتب انقر زر زبون جديد لاضافة معلوماته"));
    text->setWordWrap(true);

    auto *btnNew = new QPushButton(QStringLiteral("زبـــــــون جديــــــــد"));
    btnNew->setObjectName(QStringLiteral("BtnNewClient"));
    auto *btnOld = new QPushButton(QStringLiteral("زبون مسجل مسبقا"));
    btnOld->setObjectName(QStringLiteral("BtnExistingClient"));

    m_key = new QLineEdit;
    m_key->setObjectName(QStringLiteral("EditKey"));
    m_key->hide();
    m_name = new QLineEdit;
    m_name->setObjectName(QStringLiteral("EditName"));
    m_name->hide();

    auto *row = new QHBoxLayout;
    row->addWidget(btnNew);
    row->addWidget(btnOld);
    auto *lay = new QVBoxLayout(this);
    lay->addWidget(text);
    lay->addLayout(row);
    lay->addWidget(m_key);
    lay->addWidget(m_name);

    connect(btnNew, &QPushButton::clicked, this, &TChoixClient::newClient);
    connect(btnOld, &QPushButton::clicked, this, &TChoixClient::existingClient);
}

void TChoixClient::newClient()
{
    ClientRecord blank;
    blank.type = 0;
    // type is forced to 0 again inside save, and the key that insert returns is written into the
    // record, so saved carries the new client's id.
    const auto saved = TAddCient::editRecord(m_data.db(), blank, [this](ClientRecord &r) {
        r.type = 0;
        r.id = ClientStore(m_data.db()).insert(r);
    }, this);
    // A cancelled person form leaves this dialog open for another choice.
    if (!saved)
        return;
    const ClientRecord &rec = *saved;
    m_choice = ClientPick{rec.id, rec.nom};
    m_key->setText(QString::number(rec.id));
    m_name->setText(rec.nom);
    accept();
}

void TChoixClient::existingClient()
{
    const auto pick = TFSelectClient::pick(m_data, this);
    // Cancelling the selection also leaves this dialog open.
    if (!pick)
        return;
    m_choice = pick;
    m_key->setText(QString::number(pick->id));
    m_name->setText(pick->name);
    accept();
}

std::optional<ClientPick> TChoixClient::choose(TFData &data, QWidget *parent)
{
    TChoixClient dlg(data, parent);
    // Only an accepted dialog yields a choice; closing it any other way returns nothing.
    if (prompter().exec(&dlg) != QDialog::Accepted)
        return std::nullopt;
    return dlg.choice();
}

} // namespace maktab
