/*
 * Provides field helpers for agenda dialogs: a date edit that can be blank, a right-to-left
 * multi-line text field, and input checks. Each check shows a prompter warning titled after the
 * parent window and returns false on failure, and returns true silently otherwise. A caller can
 * therefore chain the checks in an accept handler and stop at the first false.
 */
#include "agenda/AgendaFields.h"
#include "ui/DialogParts.h"

#include "agenda/WorkingDays.h"
#include "core/ColumnLimits.h"
#include "ui/Prompter.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextDocument>
#include <QTextOption>

namespace maktab::agenda {

namespace {
// The blank value: a day before any date an office types.
const QDate kEmpty(1900, 1, 1);
} // namespace

OptionalDateEdit::OptionalDateEdit(const char *name, QWidget *parent)
    : QDateEdit(parent)
{
    setObjectName(QLatin1String(name));
    setCalendarPopup(true);
    dlg::showDayFirst(this);
    // "Blank" is the minimum date, 1900-01-01. Its special value text is a single space, so the
    // field looks empty whenever it holds that date.
    setMinimumDate(kEmpty);
    setSpecialValueText(QStringLiteral(" "));
    setDate(kEmpty);
}

// The minimum date maps back to an invalid QDate, so callers never see 1900-01-01 as a real value.
QDate OptionalDateEdit::value() const { return date() == minimumDate() ? QDate() : date(); }

// Invalid dates, and any date on or before 1900-01-01, clear the field. For example, 1899-12-31
// shows as empty.
void OptionalDateEdit::setValue(const QDate &date) { setDate(date.isValid() && date > kEmpty ? date : kEmpty); }

QPlainTextEdit *arabicMemo(const char *name, QWidget *parent)
{
    auto *memo = new QPlainTextEdit(parent);
    memo->setObjectName(QLatin1String(name));
    memo->setTabChangesFocus(true);
    memo->setLayoutDirection(Qt::RightToLeft);
    // Reads from the right even when a line starts with digits or Latin letters.
    QTextOption option = memo->document()->defaultTextOption();
    option.setTextDirection(Qt::RightToLeft);
    option.setAlignment(Qt::AlignRight | Qt::AlignAbsolute);
    memo->document()->setDefaultTextOption(option);
    return memo;
}

bool fitsColumn(QWidget *parent, const QSqlDatabase &db, const QString &table, const QString &column,
                const QString &text, const QString &fieldName)
{
    if (columns::fits(db, table, column, text))
        return true;
    // The warning states the column's limit as reported by columns::maxLength for the same table
    // and column.
    prompter().warning(parent, parent ? parent->windowTitle() : QString(),
                       QStringLiteral("النص في حقل \"%1\" أطول مما يتسع له (%2 حرفا على الأكثر)")
                           .arg(fieldName)
                           .arg(columns::maxLength(db, table, column)));
    return false;
}

bool fitsText(QWidget *parent, const QString &text, const QString &fieldName)
{
    constexpr int kTextBytes = 65535;
    // The limit counts UTF-8 bytes, not characters. Each Arabic letter takes two bytes, so about
    // 32767 Arabic letters fit.
    if (text.toUtf8().size() <= kTextBytes)
        return true;
    prompter().warning(parent, parent ? parent->windowTitle() : QString(),
                       QStringLiteral("النص في حقل \"%1\" أطول مما يتسع له").arg(fieldName));
    return false;
}

bool checkDuration(QWidget *parent, QLineEdit *field)
{
    if (DeadlineRule::isValidDuration(field->text()))
        return true;
    prompter().warning(parent, parent ? parent->windowTitle() : QString(),
                       QStringLiteral("المدة عدد صحيح من الأيام (من %1 إلى %2)")
                           .arg(-DeadlineRule::kMaxDays)
                           .arg(DeadlineRule::kMaxDays));
    // Focus returns to the rejected field so the user can correct it at once.
    field->setFocus();
    return false;
}

} // namespace maktab::agenda
