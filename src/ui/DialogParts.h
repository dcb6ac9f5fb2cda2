#pragma once
#include <QDate>
#include <QDialog>
#include <QString>
#include <functional>

class QBoxLayout;
class QDateEdit;
class QDateTimeEdit;
class QTimeEdit;
class QTime;
class QFormLayout;
class QLineEdit;
class QPlainTextEdit;
class QTextEdit;
class QPushButton;
class QSqlDatabase;
class QWidget;

namespace maktab::dlg {

// Pieces shared by the small record dialogs: right-to-left set-up, labelled
// fields (the label is the field's buddy, so screen readers name it) and the
// confirm / cancel row.
void setUp(QDialog *d, const char *objectName, const QString &caption);
QLineEdit *lineEdit(QFormLayout *form, const QString &label, const char *name, int maxLength = 0);
QDateEdit *dateEdit(QFormLayout *form, const QString &label, const char *name, const QDate &value);
// Shows `e`'s date as dd/MM/yyyy whatever the window's direction (a right-to-left
// date edit mirrors its sections into 2026/01/05); its calendar stays Arabic.
void showDayFirst(QDateEdit *e);
// A time field shown and typed HH:mm left to right like the date fields (a
// right-to-left one takes 15 then 30 as 00:30:15).
QTimeEdit *timeEdit(QFormLayout *form, const QString &label, const char *name, const QTime &value);
void showTimeLeftToRight(QTimeEdit *e);
// The one set-up of every date or time field: sections in `format`, left to right.
void keepSectionsLeftToRight(QDateTimeEdit *e, const QString &format);
// Limits `e` to the length of `table`.`column` (see core/ColumnLimits.h). A key
// or a paste that would go past it is refused in Arabic, the text kept as it was.
void limitToColumn(QLineEdit *e, const QSqlDatabase &db, const QString &table, const QString &column);
// Puts `text` in a limited field whole, never cut: a text longer than the column
// is then refused in Arabic by textsFit when the dialog is confirmed.
void setTextKept(QLineEdit *e, const QString &text);
// Multi-line fields cannot be cut while typing: their length is checked by tryAccept.
void limitToColumn(QPlainTextEdit *e, const QSqlDatabase &db, const QString &table, const QString &column);
void limitToColumn(QTextEdit *e, const QSqlDatabase &db, const QString &table, const QString &column);
// The length `field` was limited to (0: none).
int columnLimit(const QWidget *field);
// The field's name as the user reads it: its buddy label without the colon or star.
QString fieldName(const QWidget *field);
// Refuses, in Arabic naming the field, the first column-limited field under `root`
// whose text does not fit; focuses it and returns false.
bool textsFit(QWidget *root, const QString &title);
// Reads an amount typed in `e` (Latin or Arabic-Indic digits); empty is 0 when
// `emptyIsZero`. A text that is not an amount is refused in Arabic naming the field.
bool readAmount(QLineEdit *e, const QString &title, double *value, bool emptyIsZero = true);

// A step run when the dialog is confirmed, after the fields are checked; false keeps
// it open with everything typed (the opener saves here, so a refused save loses nothing).
void onAccept(QDialog *d, std::function<bool()> step);
// textsFit, then every onAccept step of `d`.
bool acceptSteps(QDialog *d);
// What the confirm button does: the checks and steps, then accept(); true when accepted.
bool tryAccept(QDialog *d);

// A record dialog whose accept() itself runs acceptSteps, so whichever way it is
// confirmed, a refusal keeps it open with its input.
class CheckedDialog : public QDialog {
    Q_OBJECT
public:
    using QDialog::QDialog;
    void accept() override;
};
void addRow(QFormLayout *form, const QString &label, QWidget *field);
// "تاكيـــــد " ends with OK through `tryAccept`, "الغاء الامر " rejects.
void addButtons(QDialog *d, QBoxLayout *layout, const QString &okText = QStringLiteral("تاكيـــــد "),
                const QString &cancelText = QStringLiteral("الغاء الامر "), const char *okName = "BtnOk");

} // namespace maktab::dlg
