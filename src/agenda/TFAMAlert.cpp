/*
 * Editor dialog for one appointment. The constructor fills the fields from the given record, using
 * today's date and midnight when the record has none; record() reads them back onto a copy of the
 * held record, so the id carries through. accept checks the subject's length, saves through
 * AlertStore and closes only after success, keeping the returned id for savedId. addNew and
 * editExisting run the dialog through prompter().exec.
 */
#include "agenda/TFAMAlert.h"

#include "agenda/AgendaFields.h"
#include "ui/DbGuard.h"
#include "ui/DialogParts.h"
#include "ui/Prompter.h"

#include <QDateEdit>
#include <QFormLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTimeEdit>
#include <QVBoxLayout>

namespace maktab {

TFAMAlert::TFAMAlert(QSqlDatabase db, const AlertRecord &record, QWidget *parent)
    : QDialog(parent)
    , m_db(std::move(db))
    , m_record(record)
{
    dlg::setUp(this, "FAMAlert", QStringLiteral("معلومات التنبيه"));
    auto *layout = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    m_topic = dlg::lineEdit(form, QStringLiteral("الموضوع"), "EditTopic");
    // Ties the topic field's length to the alert table's topic column; the client field below gets
    // the same treatment.
    dlg::limitToColumn(m_topic, m_db, QStringLiteral("alert"), QStringLiteral("topic"));
    m_date = dlg::dateEdit(form, QStringLiteral("التاريخ و التوقيت"), "DateAppointment",
                           record.date.isValid() ? record.date : QDate::currentDate());
    m_time = dlg::timeEdit(form, QStringLiteral("الوقت"), "TimeAppointment",
                           record.time.isValid() ? record.time : QTime(0, 0));
    m_client = dlg::lineEdit(form, QStringLiteral("الشخص أو الجهة المعنية"), "EditClient");
    dlg::limitToColumn(m_client, m_db, QStringLiteral("alert"), QStringLiteral("client"));
    m_subject = agenda::arabicMemo("MemoSubject");
    m_subject->setMinimumHeight(110);
    dlg::addRow(form, QStringLiteral("نص الموضوع"), m_subject);
    layout->addLayout(form);
    dlg::addButtons(this, layout, QStringLiteral("تاكيد المعلومات"), QStringLiteral("الغاء الامر "));
    resize(520, 360);

    m_topic->setText(record.topic);
    m_client->setText(record.client);
    m_subject->setPlainText(record.subject);
}

AlertRecord TFAMAlert::record() const
{
    // Starting from m_record keeps its id, so saving an existing appointment updates it instead of
    // adding a new one.
    AlertRecord r = m_record;
    r.topic = m_topic->text().trimmed();
    r.date = m_date->date();
    r.time = m_time->time();
    r.client = m_client->text().trimmed();
    r.subject = m_subject->toPlainText().trimmed();
    // Urgency and priority are reset on every save, whatever the loaded record held.
    r.isUrgent = 0;
    r.priority = 0;
    return r;
}

void TFAMAlert::accept()
{
    const AlertRecord r = record();
    // The subject is checked against its column before saving; returning here leaves the dialog
    // open with the typed text.
    if (!agenda::fitsColumn(this, m_db, QStringLiteral("alert"), QStringLiteral("Subject"), r.subject,
                            QStringLiteral("نص الموضوع")))
        return;
    QString id;
    // On a database error dbCall returns false and the dialog stays open.
    if (!dbCall(this, windowTitle(), [&] { id = AlertStore(m_db).save(r); }))
        return;
    // m_record takes the saved values only after the save succeeds, so savedId is empty until then
    // for a new appointment.
    m_record = r;
    m_record.id = id;
    QDialog::accept();
}

bool TFAMAlert::addNew(const QSqlDatabase &db, const QDate &date, QWidget *parent, QString *savedId)
{
    // A default record has an empty id, so the save inserts a new row.
    AlertRecord r;
    r.date = date;
    r.time = QTime(0, 0);
    TFAMAlert editor(db, r, parent);
    if (prompter().exec(&editor) != QDialog::Accepted)
        return false;
    if (savedId)
        *savedId = editor.savedId();
    return true;
}

bool TFAMAlert::editExisting(const QSqlDatabase &db, const QString &id, QWidget *parent)
{
    std::optional<AlertRecord> r;
    // A failed lookup and an id that is not found (r empty) both return false without opening the
    // editor.
    if (!dbCall(parent, QStringLiteral("معلومات التنبيه"), [&] { r = AlertStore(db).find(id); }) || !r)
        return false;
    TFAMAlert editor(db, *r, parent);
    return prompter().exec(&editor) == QDialog::Accepted;
}

} // namespace maktab
