#pragma once
// The appointment form: topic, day and hour, who it concerns and a note.
#include "agenda/AlertStore.h"

#include <QDialog>
#include <QSqlDatabase>

class QDateEdit;
class QLineEdit;
class QPlainTextEdit;
class QTimeEdit;

namespace maktab {

// The appointment editor ("معلومات التنبيه"): topic, day and hour, the person or
// body concerned and the text. Confirming stores the appointment and closes only
// once it is stored; a refused input or a database error keeps everything typed.
class TFAMAlert : public QDialog {
    Q_OBJECT
public:
    TFAMAlert(QSqlDatabase db, const AlertRecord &record, QWidget *parent = nullptr);

    // What the fields hold (is_urgent and priority 0).
    AlertRecord record() const;
    // The stored appointment's id once confirmed.
    QString savedId() const { return m_record.id; }

    // A new appointment on `date` (midnight); true when one was stored.
    static bool addNew(const QSqlDatabase &db, const QDate &date, QWidget *parent, QString *savedId = nullptr);
    // The appointment `id`; false when it is gone or nothing was stored.
    static bool editExisting(const QSqlDatabase &db, const QString &id, QWidget *parent);

public slots:
    // "تاكيد المعلومات".
    void accept() override;

private:
    QSqlDatabase m_db;
    AlertRecord m_record;
    QLineEdit *m_topic;
    QDateEdit *m_date;
    QTimeEdit *m_time;
    QLineEdit *m_client;
    QPlainTextEdit *m_subject;
};

} // namespace maktab
