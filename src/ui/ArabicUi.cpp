/*
 * Applies the office's Arabic locale to the whole application. install sets the default locale and
 * puts an event filter on the application that right-aligns the document of each plain or rich
 * text edit. It then loads and installs Qt's own qtbase strings for that locale. The two
 * keepLeftToRight overloads keep left-to-right content readable: a line edit through its layout
 * direction, and a view column through a delegate that passes its display text through
 * fmt::isolated.
 */
#include "ui/ArabicUi.h"

#include "ui/Formats.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QEvent>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QStyledItemDelegate>
#include <QTextDocument>
#include <QTextEdit>
#include <QTranslator>

namespace maktab::arabic {

namespace {

void rightAlign(QTextDocument *doc)
{
    QTextOption option = doc->defaultTextOption();
    option.setTextDirection(Qt::RightToLeft);
    // AlignAbsolute makes "right" mean the physical right side, so a right-to-left layout does not
    // mirror it.
    option.setAlignment(Qt::AlignRight | Qt::AlignAbsolute);
    doc->setDefaultTextOption(option);
}

// Catches every multi-line field as it is first shown, whoever built it.
class MultiLineAlignment : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Installed on the application, the filter sees every widget's Polish, which comes before
        // first showing, so edits created later are caught too.
        if (event->type() == QEvent::Polish) {
            if (auto *plain = qobject_cast<QPlainTextEdit *>(watched))
                rightAlign(plain->document());
            else if (auto *rich = qobject_cast<QTextEdit *>(watched))
                rightAlign(rich->document());
        }
        // Returning false lets every event go on to its widget unchanged.
        return false;
    }
};

class LeftToRightDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QString displayText(const QVariant &value, const QLocale &locale) const override
    {
        return fmt::isolated(QStyledItemDelegate::displayText(value, locale));
    }
};

} // namespace

QLocale officeLocale() { return QLocale(QLocale::Arabic, QLocale::Algeria); }

bool install(QApplication &app)
{
    QLocale::setDefault(officeLocale());
    app.installEventFilter(new MultiLineAlignment(&app));
    auto *qtStrings = new QTranslator(&app);
    // If loading fails, the default locale and the filter stay in place. The translator is left
    // uninstalled, kept alive only as a child of the application.
    if (!qtStrings->load(officeLocale(), QStringLiteral("qtbase"), QStringLiteral("_"),
                         QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        return false;
    return QApplication::installTranslator(qtStrings);
}

void keepLeftToRight(QLineEdit *field)
{
    field->setLayoutDirection(Qt::LeftToRight);
    // With a left-to-right layout, AlignAbsolute still holds the text on the right-hand side.
    field->setAlignment(Qt::AlignRight | Qt::AlignAbsolute | Qt::AlignVCenter);
}

void keepLeftToRight(QAbstractItemView *view, int column)
{
    // Parented to the view, the delegate is deleted with it. It replaces any delegate set earlier
    // for the same column.
    view->setItemDelegateForColumn(column, new LeftToRightDelegate(view));
}

} // namespace maktab::arabic
