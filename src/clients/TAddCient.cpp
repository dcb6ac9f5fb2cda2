/*
 * Builds the person form, fills it from a ClientRecord and reads it back; editRecord is the entry
 * point that runs the dialog and saves before it closes. setRecord keeps the whole record in
 * m_base, so record() returns the key, the kind and any unshown columns unchanged, overlaid with
 * what was typed. The kind list only displays the record's type, and applyKind uses that type to
 * show the additional-clients box for clients alone. The birth date uses its minimum date as the
 * blank value.
 */
#include "clients/TAddCient.h"

#include "ui/ArabicUi.h"
#include "ui/DbGuard.h"
#include "ui/DialogParts.h"
#include "ui/Prompter.h"

#include <QComboBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace maktab {

namespace {
// An unknown birth date shows as an empty field (the minimum date).
const QDate kNoDate(1900, 1, 1);
} // namespace

// The list index is the record's type, so these names must stay in CL_type order, with index 0 for
// clients.
QStringList TAddCient::kindNames()
{
    return {QStringLiteral("الموكلين"), QStringLiteral("المحامون"), QStringLiteral("جهات عامة"),
            QStringLiteral("المنفذون"), QStringLiteral("الخبراء العدليين"), QStringLiteral("عدول الإشهار")};
}

TAddCient::TAddCient(const QSqlDatabase &db, QWidget *parent)
    : dlg::CheckedDialog(parent)
{
    setObjectName(QStringLiteral("TAddCient"));
    setWindowTitle(QStringLiteral("معلومات  الشخص"));
    setLayoutDirection(Qt::RightToLeft);

    auto *form = new QFormLayout;
    auto addRow = [&](const QString &label, QWidget *w) {
        auto *l = new QLabel(label);
        l->setBuddy(w);
        form->addRow(l, w);
        return l;
    };

    m_nom = new QLineEdit;
    m_nom->setObjectName(QStringLiteral("EditNom"));
    auto *nomLabel = addRow(QStringLiteral("الاسم :"), m_nom);
    // The label text is replaced after addRow to add a red asterisk marking the name as required;
    // the buddy set in addRow stays.
    nomLabel->setText(QStringLiteral("الاسم : <span style='color:red'>*</span>"));

    m_prenom = new QPlainTextEdit;
    m_prenom->setObjectName(QStringLiteral("MemoPrenom"));
    m_prenom->setTabChangesFocus(true);
    m_prenom->setFixedHeight(80);
    m_prenomLabel = addRow(QStringLiteral("الموكلين الإضافيين :"), m_prenom);

    m_date = new QDateEdit;
    m_date->setObjectName(QStringLiteral("DateNaiss"));
    m_date->setCalendarPopup(true);
    dlg::showDayFirst(m_date);
    // The minimum date doubles as "no date": a QDateEdit shows its special value text, here a
    // blank, when its date equals the minimum. record() turns that date back into an invalid
    // QDate.
    m_date->setMinimumDate(kNoDate);
    m_date->setSpecialValueText(QStringLiteral(" "));
    m_date->setDate(kNoDate);
    addRow(QStringLiteral("تاريخ الميلاد :"), m_date);

    m_tell = new QLineEdit;
    m_tell->setObjectName(QStringLiteral("EditTel1"));
    addRow(QStringLiteral("رقم الهاتف 1 :"), m_tell);

    m_tell2 = new QLineEdit;
    m_tell2->setObjectName(QStringLiteral("EditTel2"));
    addRow(QStringLiteral("رقم الهاتف 2 :"), m_tell2);

    m_email = new QLineEdit;
    m_email->setObjectName(QStringLiteral("EditEmail"));
    addRow(QStringLiteral("البريد الالكتروني :"), m_email);

    m_lieu = new QLineEdit;
    m_lieu->setObjectName(QStringLiteral("EditAdresse"));
    addRow(QStringLiteral("عنوان السكن :"), m_lieu);

    m_kind = new QComboBox;
    m_kind->setObjectName(QStringLiteral("ComboType"));
    m_kind->addItems(kindNames());
    // The list is disabled because the opener decides the kind; record() takes the type from
    // m_base, not from this list.
    m_kind->setEnabled(false);
    addRow(QStringLiteral("الصنف :"), m_kind);

    const QString table = QStringLiteral("client");
    dlg::limitToColumn(m_nom, db, table, QStringLiteral("Cl_Nom"));
    dlg::limitToColumn(m_prenom, db, table, QStringLiteral("Cl_Prenom"));
    dlg::limitToColumn(m_tell, db, table, QStringLiteral("Cl_tell"));
    dlg::limitToColumn(m_tell2, db, table, QStringLiteral("Cl_tell2"));
    dlg::limitToColumn(m_email, db, table, QStringLiteral("Cl_Email"));
    dlg::limitToColumn(m_lieu, db, table, QStringLiteral("Cl_lieu"));

    auto *lay = new QVBoxLayout(this);
    lay->addLayout(form);
    dlg::addButtons(this, lay, QStringLiteral("تاكيد المعلومات"), QStringLiteral("الغاء الامر"), "BtnOK");
    // Keeps both telephone fields and the e-mail field left to right inside the right-to-left
    // form.
    for (QLineEdit *phone : {m_tell, m_tell2, m_email})
        arabic::keepLeftToRight(phone);
    // The form starts as a client, with the additional-clients box shown, until setRecord supplies
    // the real kind.
    applyKind(0);
}

void TAddCient::applyKind(int type)
{
    // An out-of-range type selects the first entry rather than leaving the list blank.
    m_kind->setCurrentIndex(type >= 0 && type < m_kind->count() ? type : 0);
    const bool client = type == 0;
    m_prenom->setVisible(client);
    m_prenomLabel->setVisible(client);
    // Resizes the dialog after the additional-clients row is hidden or shown.
    adjustSize();
}

void TAddCient::setRecord(const ClientRecord &rec)
{
    m_base = rec;
    m_nom->setText(rec.nom);
    QString lines = rec.prenom;
    // Stored lines end in CRLF; the editor gets LF lines, and record() widens them back.
    lines.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    m_prenom->setPlainText(lines);
    m_date->setDate(rec.birthDate.isValid() ? rec.birthDate : kNoDate);
    m_tell->setText(rec.tell);
    m_tell2->setText(rec.tell2);
    m_email->setText(rec.email);
    m_lieu->setText(rec.lieu);
    applyKind(rec.type);
}

ClientRecord TAddCient::record() const
{
    ClientRecord r = m_base;
    r.nom = m_nom->text();
    // For other kinds the hidden box is ignored and the stored text is kept as it was. For
    // clients, CRLF is first reduced to LF, so "A\r\nB" becomes "A\r\nB" again and not "A\r\r\nB"
    // when every LF is widened.
    QString lines = r.type == 0 ? m_prenom->toPlainText() : m_base.prenom;
    if (r.type == 0) {
        lines.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        lines.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    }
    // A null string is replaced by an empty one, so prenom is never a null QString.
    r.prenom = lines.isNull() ? QString(QLatin1String("")) : lines;
    r.birthDate = m_date->date() == kNoDate ? QDate() : m_date->date();
    r.tell = m_tell->text();
    r.tell2 = m_tell2->text();
    r.email = m_email->text();
    r.lieu = m_lieu->text();
    return r;
}

void TAddCient::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // A zero-delay single shot moves focus to the name field after the show has been processed.
    QTimer::singleShot(0, m_nom, qOverload<>(&QWidget::setFocus));
}

std::optional<ClientRecord> TAddCient::editRecord(const QSqlDatabase &db, const ClientRecord &rec,
                                                  const std::function<void(ClientRecord &)> &save, QWidget *parent)
{
    TAddCient dlg(db, parent);
    dlg.setRecord(rec);
    ClientRecord saved;
    // The save runs inside the accept check. If save throws, dbCall shows the error and the dialog
    // stays open with the typed values. saved is set only after save returns, and it keeps any
    // change save made to the record, such as a new key.
    dlg::onAccept(&dlg, [&] {
        return dbCall(&dlg, dlg.windowTitle(), [&] {
            ClientRecord r = dlg.record();
            save(r);
            saved = r;
        });
    });
    // A cancelled dialog returns nothing.
    if (prompter().exec(&dlg) != QDialog::Accepted)
        return std::nullopt;
    return saved;
}

} // namespace maktab
