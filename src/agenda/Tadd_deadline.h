#pragma once
// The new-deadline form: a case, the kind of deadline, the start date and the days; the end date is computed.
#include "agenda/DeadlineStore.h"
#include "agenda/WorkingDays.h"

#include <QDate>
#include <QDialog>

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;

namespace maktab {

class TFData;
namespace agenda {
class OptionalDateEdit;
}

// The new-deadline dialog ("إضافة أحال"): a case, the kind, the base date and
// the number of days; the deadline is computed (and, when the office asks for
// it, moved off a non-working day, saying so) and may still be overwritten.
class Tadd_deadline : public QDialog {
    Q_OBJECT
public:
    Tadd_deadline(TFData &data, QWidget *parent = nullptr, const QDate &today = QDate::currentDate());

    // Cases offered by the picker, in list order.
    const QList<DeadlineCase> &cases() const { return m_cases; }
    void chooseCase(int index);
    DeadlineRecord record() const;
    // The key of the stored deadline once saved.
    quint64 savedId() const { return m_savedId; }

    // Shows the dialog; true when a deadline was stored.
    static bool run(TFData &data, QWidget *parent = nullptr);

public slots:
    // "حفظ".
    void accept() override;

private:
    void compute();

    TFData &m_data;
    WorkingDays m_calendar;
    bool m_extend = false;
    bool m_computing = false;
    quint64 m_savedId = 0;
    qint64 m_affaire = 0;
    QList<DeadlineCase> m_cases;

    QComboBox *m_case;
    QLineEdit *m_title;
    QLineEdit *m_number;
    QComboBox *m_type;
    agenda::OptionalDateEdit *m_base;
    QLineEdit *m_duration;
    agenda::OptionalDateEdit *m_deadline;
    QLabel *m_extension;
    QPlainTextEdit *m_note;
};

} // namespace maktab
