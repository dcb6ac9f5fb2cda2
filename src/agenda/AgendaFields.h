#pragma once
#include <QDateEdit>
#include <QString>

class QLineEdit;
class QPlainTextEdit;
class QSqlDatabase;
class QWidget;

namespace maktab::agenda {

// A date field that may be left empty (shown blank), displayed "yyyy-MM-dd".
class OptionalDateEdit : public QDateEdit {
    Q_OBJECT
public:
    explicit OptionalDateEdit(const char *name, QWidget *parent = nullptr);
    // Invalid when empty.
    QDate value() const;
    // An invalid date empties the field.
    void setValue(const QDate &date);
};

// A multi-line Arabic field: right to left and right-aligned, Tab moves on.
QPlainTextEdit *arabicMemo(const char *name, QWidget *parent = nullptr);

// Refuses (with an Arabic warning naming the field) a text longer than its
// column; true when it fits. Limited text columns only.
bool fitsColumn(QWidget *parent, const QSqlDatabase &db, const QString &table, const QString &column,
                const QString &text, const QString &fieldName);

// Refuses (with an Arabic warning) a text too long for a TEXT column (64 KB).
bool fitsText(QWidget *parent, const QString &text, const QString &fieldName);

// Refuses (with an Arabic warning, focusing the field) a duration that is not
// a whole number of days within the accepted range; blank is accepted.
bool checkDuration(QWidget *parent, QLineEdit *field);

} // namespace maktab::agenda
