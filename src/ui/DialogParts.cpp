/*
 * Builds and checks the right-to-left record dialogs: window set-up, labelled fields, date and
 * time edits, the confirm / cancel row, and column-length limits on text fields. limitToColumn
 * stores a field's limit as a dynamic property, and columnLimit reads it back. Both LimitGuard,
 * while a line edit is typed into, and textsFit, on confirmation for every field under the dialog,
 * read that property. Confirmation goes through acceptSteps: textsFit first, then the steps
 * onAccept collected in an AcceptSteps child of the dialog, in the order they were added; the
 * first false stops and keeps the dialog open. CheckedDialog::accept and tryAccept both reach
 * acceptSteps, and tryAccept avoids calling it twice for a CheckedDialog.
 */
#include "ui/DialogParts.h"

#include "core/ColumnLimits.h"
#include "ui/Formats.h"
#include "ui/Prompter.h"

#include <QApplication>
#include <QBoxLayout>
#include <QClipboard>
#include <QComboBox>
#include <QCalendarWidget>
#include <QDateEdit>
#include <QTimeEdit>
#include <QDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTextEdit>
#include <vector>

namespace maktab::dlg {

// Modal and right to left, so the fields and boxes parented to it inherit the direction; the
// object name lets findChild locate the dialog.
void setUp(QDialog *d, const char *objectName, const QString &caption)
{
    d->setObjectName(QLatin1String(objectName));
    d->setWindowTitle(caption);
    d->setLayoutDirection(Qt::RightToLeft);
    d->setModal(true);
}

void addRow(QFormLayout *form, const QString &label, QWidget *field)
{
    // The label becomes the field's buddy, which is what fieldName searches for when it names the
    // field in a message.
    auto *l = new QLabel(label);
    l->setBuddy(field);
    form->addRow(l, field);
}

namespace {

// Dynamic property carrying a field's limit; absent reads as 0 through toInt, meaning no limit.
const char kLimitProperty[] = "maktabColumnLimit";
// The names below mark the single guard or steps object a widget may own, so a second call finds
// and reuses it instead of adding another.
const QString kGuardName = QStringLiteral("maktabLimitGuard");
const QString kStepsName = QStringLiteral("maktabAcceptSteps");

// The window's title for messages about one of its fields.
QString titleOf(const QWidget *field)
{
    const QWidget *w = field->window();
    return w ? w->windowTitle() : QString();
}

// Refuses a key or a paste that would take a line edit past its limit, telling
// the user instead of cutting the text silently.
class LimitGuard : public QObject {
public:
    // Parented to the line edit, so it is deleted with it; the object name is what limitToColumn
    // checks before installing a guard.
    explicit LimitGuard(QLineEdit *e)
        : QObject(e)
    {
        setObjectName(kGuardName);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        auto *e = qobject_cast<QLineEdit *>(watched);
        // Only line edits are filtered, and a read-only one takes no typed text, so there is
        // nothing to refuse.
        if (!e || e->isReadOnly())
            return false;
        QString incoming;
        if (event->type() == QEvent::InputMethod) {
            // Text composed by an input method arrives here, not as keys.
            incoming = static_cast<QInputMethodEvent *>(event)->commitString();
            // An empty commit string is only composition in progress and adds nothing yet.
            if (incoming.isEmpty())
                return false;
            return refused(e, incoming);
        }
        if (event->type() != QEvent::KeyPress)
            return false;
        auto *key = static_cast<QKeyEvent *>(event);
        // A paste adds the whole clipboard text at once, so that text, not the key's own text, is
        // what must fit.
        if (key->matches(QKeySequence::Paste)) {
            incoming = QApplication::clipboard()->text();
        } else {
            incoming = key->text();
            // Backspace, arrows, Enter and other control keys have empty or non-printing text and
            // never lengthen the field, so they pass.
            if (incoming.isEmpty() || !incoming.at(0).isPrint())
                return false;
        }
        // Returning true swallows the event, leaving the text as it was.
        return refused(e, incoming);
    }

private:
    static bool refused(QLineEdit *e, const QString &incoming)
    {
        const int max = columnLimit(e);
        // Selected text is replaced by what comes in, so it is subtracted: limit 10, text of 9
        // with 3 selected, one key gives 9 - 3 + 1 = 7 and passes; no selection and a 2-character
        // paste gives 11 and is refused.
        const int after = e->text().size() - e->selectedText().size() + incoming.size();
        if (max <= 0 || after <= max)
            return false;
        prompter().warning(e->window(), titleOf(e),
                           QStringLiteral("لا يتسع حقل «%1» لأكثر من %2 حرفا").arg(fieldName(e)).arg(max));
        return true;
    }
};

void remember(QWidget *field, const QSqlDatabase &db, const QString &table, const QString &column)
{
    // A non-positive length stores nothing, so the field stays unlimited and columnLimit returns
    // 0.
    const int max = columns::maxLength(db, table, column);
    if (max > 0)
        field->setProperty(kLimitProperty, max);
}

// Characters the field's text takes in its column. Several columns keep their
// lines with CR LF, so a line break counts twice: never less than stored.
qsizetype storedLength(const QWidget *w)
{
    // Counted in code points, so a character outside the basic plane counts once though QString
    // holds it as two units.
    if (auto *e = qobject_cast<const QLineEdit *>(w))
        return e->text().toUcs4().size();
    QString text;
    if (auto *e = qobject_cast<const QPlainTextEdit *>(w))
        text = e->toPlainText();
    else if (auto *e = qobject_cast<const QTextEdit *>(w))
        text = e->toPlainText();
    // Example: "ab\ncd" is 5 code points plus 1 line break, 6 in all; a widget of any other type
    // yields empty text and length 0.
    return text.toUcs4().size() + text.count(QLatin1Char('\n'));
}

// Holds a dialog's confirmation steps; as a child of the dialog it lives and dies with it.
class AcceptSteps : public QObject {
public:
    explicit AcceptSteps(QObject *parent)
        : QObject(parent)
    {
        setObjectName(kStepsName);
    }
    std::vector<std::function<bool()>> steps;
};

AcceptSteps *stepsOf(const QDialog *d)
{
    // Direct children only, so the steps of a dialog nested inside are not taken; dynamic_cast
    // gives null if another object carries the name.
    return dynamic_cast<AcceptSteps *>(d->findChild<QObject *>(kStepsName, Qt::FindDirectChildrenOnly));
}

} // namespace

void limitToColumn(QLineEdit *e, const QSqlDatabase &db, const QString &table, const QString &column)
{
    remember(e, db, table, column);
    // Read back through the property, so a column without a length leaves the field untouched.
    const int max = columnLimit(e);
    if (max <= 0)
        return;
    // QLineEdit's own maximum also cuts text given by setText, which is why setTextKept raises it
    // before setting a longer value.
    e->setMaxLength(max);
    // A second call for the same field finds the guard by name and installs no second one.
    if (!e->findChild<QObject *>(kGuardName, Qt::FindDirectChildrenOnly))
        e->installEventFilter(new LimitGuard(e));
}

void setTextKept(QLineEdit *e, const QString &text)
{
    // Only raises the maximum, never lowers it; the stored column limit is unchanged, so textsFit
    // still refuses the long text on confirmation.
    if (text.size() > e->maxLength())
        e->setMaxLength(text.size());
    e->setText(text);
}

void limitToColumn(QPlainTextEdit *e, const QSqlDatabase &db, const QString &table, const QString &column)
{
    // Only the limit is recorded; no key guard is installed, the check is textsFit at
    // confirmation.
    remember(e, db, table, column);
}

void limitToColumn(QTextEdit *e, const QSqlDatabase &db, const QString &table, const QString &column)
{
    remember(e, db, table, column);
}

int columnLimit(const QWidget *field) { return field->property(kLimitProperty).toInt(); }

QString fieldName(const QWidget *field)
{
    // An editable combo box's line edit is named by the combo's label.
    const QWidget *named = field;
    // An editable combo's line edit has no label of its own, so the combo, the label's buddy, is
    // named instead.
    if (auto *combo = qobject_cast<const QComboBox *>(field->parentWidget()); combo && combo->lineEdit() == field)
        named = combo;
    QString name;
    if (const QWidget *w = named->window()) {
        // Searches every label in the window; the first whose buddy is the field wins.
        for (const QLabel *l : w->findChildren<QLabel *>()) {
            if (l->buddy() == named) {
                name = l->text();
                break;
            }
        }
    }
    // Without a buddy label the accessible name is used; with neither the name is empty.
    if (name.isEmpty())
        name = named->accessibleName();
    if (Qt::mightBeRichText(name))
        name = QTextDocumentFragment::fromHtml(name).toPlainText();
    // Mnemonic ampersands are dropped so "&Name" reads as "Name".
    name.remove(QLatin1Char('&'));
    name.remove(QChar(0x0640)); // tatweel stretches a caption, not a word
    // Example: a label "المبلغ :* " loses the trailing space, star, colon and space in turn,
    // leaving "المبلغ".
    while (!name.isEmpty() && (name.back().isSpace() || name.back() == QLatin1Char(':') || name.back() == QLatin1Char('*')))
        name.chop(1);
    return name.trimmed();
}

bool textsFit(QWidget *root, const QString &title)
{
    // Walks every descendant but reports only the first field that does not fit; fields without a
    // limit are skipped.
    for (QWidget *w : root->findChildren<QWidget *>()) {
        const int max = columnLimit(w);
        if (max <= 0 || storedLength(w) <= max)
            continue;
        prompter().warning(root, title,
                           QStringLiteral("النص المكتوب في حقل «%1» أطول من %2 حرفا، قصّره ثم أعد المحاولة")
                               .arg(fieldName(w))
                               .arg(max));
        // Focus goes to the offending field so the user can shorten it at once.
        w->setFocus();
        return false;
    }
    return true;
}

bool readAmount(QLineEdit *e, const QString &title, double *value, bool emptyIsZero)
{
    // A text of spaces only counts as empty and reads as 0.
    if (emptyIsZero && e->text().trimmed().isEmpty()) {
        *value = 0.0;
        return true;
    }
    // parseNumber refuses for example "12.345" (three decimals) and "-5" (no sign accepted), which
    // falls through to the warning.
    if (const std::optional<double> v = fmt::parseNumber(e->text())) {
        *value = *v;
        return true;
    }
    prompter().warning(e->window(), title,
                       QStringLiteral("يجب أن يكون حقل «%1» مبلغا بالأرقام فقط (مثال : 1500 أو 1500.50)")
                           .arg(fieldName(e)));
    e->setFocus();
    return false;
}

void onAccept(QDialog *d, std::function<bool()> step)
{
    AcceptSteps *steps = stepsOf(d);
    // The holder is created on the first step, so a dialog with no steps has none and acceptSteps
    // runs only textsFit.
    if (!steps)
        steps = new AcceptSteps(d);
    steps->steps.push_back(std::move(step));
}

bool acceptSteps(QDialog *d)
{
    // Lengths are checked before any step, so a save step never receives text its column cannot
    // hold.
    if (!textsFit(d, d->windowTitle()))
        return false;
    if (AcceptSteps *steps = stepsOf(d)) {
        for (const auto &step : steps->steps)
            if (!step())
                return false;
    }
    return true;
}

bool tryAccept(QDialog *d)
{
    // A CheckedDialog's accept() runs acceptSteps itself, so running it here too would run every
    // step, saves included, twice.
    if (qobject_cast<CheckedDialog *>(d))
        d->accept();
    else if (acceptSteps(d))
        d->accept();
    // A refused accept() leaves result() unchanged, so the same test reports both branches.
    return d->result() == QDialog::Accepted;
}

void CheckedDialog::accept()
{
    if (acceptSteps(this))
        QDialog::accept();
}

QLineEdit *lineEdit(QFormLayout *form, const QString &label, const char *name, int maxLength)
{
    auto *e = new QLineEdit;
    e->setObjectName(QLatin1String(name));
    // 0 keeps QLineEdit's default maximum.
    if (maxLength > 0)
        e->setMaxLength(maxLength);
    addRow(form, label, e);
    return e;
}

QDateEdit *dateEdit(QFormLayout *form, const QString &label, const char *name, const QDate &value)
{
    auto *e = new QDateEdit(value);
    e->setObjectName(QLatin1String(name));
    // Turned on before showDayFirst, which sets the calendar's direction only when the popup is
    // on.
    e->setCalendarPopup(true);
    showDayFirst(e);
    addRow(form, label, e);
    return e;
}

void keepSectionsLeftToRight(QDateTimeEdit *e, const QString &format)
{
    // Direction first: the format's sections are laid out by the direction in force.
    e->setLayoutDirection(Qt::LeftToRight);
    e->setDisplayFormat(format);
    // AlignAbsolute keeps "right" meaning the physical right edge, so the value lines up with the
    // right-to-left fields around it.
    e->setAlignment(Qt::AlignRight | Qt::AlignAbsolute | Qt::AlignVCenter);
}

QTimeEdit *timeEdit(QFormLayout *form, const QString &label, const char *name, const QTime &value)
{
    auto *e = new QTimeEdit(value);
    e->setObjectName(QLatin1String(name));
    showTimeLeftToRight(e);
    addRow(form, label, e);
    return e;
}

void showTimeLeftToRight(QTimeEdit *e) { keepSectionsLeftToRight(e, QStringLiteral("HH:mm")); }

void showDayFirst(QDateEdit *e)
{
    keepSectionsLeftToRight(e, QLatin1String(fmt::kDateFormat));
    // Only the popup calendar goes back to right to left; the edit itself keeps its sections left
    // to right.
    if (e->calendarPopup() && e->calendarWidget())
        e->calendarWidget()->setLayoutDirection(Qt::RightToLeft);
}

void addButtons(QDialog *d, QBoxLayout *layout, const QString &okText, const QString &cancelText, const char *okName)
{
    auto *row = new QHBoxLayout;
    auto *ok = new QPushButton(okText);
    ok->setObjectName(QLatin1String(okName));
    // As default button, Enter triggers OK, which also goes through tryAccept.
    ok->setDefault(true);
    auto *cancel = new QPushButton(cancelText);
    cancel->setObjectName(QStringLiteral("BtnCancel"));
    // The stretch comes first, so in a right-to-left dialog the buttons are pushed to the left end
    // with OK to the right of cancel.
    row->addStretch();
    row->addWidget(ok);
    row->addWidget(cancel);
    layout->addLayout(row);
    // OK calls tryAccept rather than accept, so a plain QDialog still gets the checks and steps;
    // the dialog as context drops the connection with it.
    QObject::connect(ok, &QPushButton::clicked, d, [d] { tryAccept(d); });
    QObject::connect(cancel, &QPushButton::clicked, d, &QDialog::reject);
}

} // namespace maktab::dlg
