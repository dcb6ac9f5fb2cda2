// Shared look and formats: skins, date and money texts, the date picker.
#include "cases/TFSelectDate.h"
#include "ui/ArabicUi.h"
#include "ui/DialogParts.h"
#include "ui/Formats.h"
#include "ui/Themes.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QDateEdit>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QTextEdit>
#include <QSignalSpy>
#include <QTextCharFormat>
#include <QtTest>

using namespace maktab;

// Slots run in the order declared here, so arabicEverywhere comes last: the locale and translated
// strings it installs for the whole application would change the texts the earlier checks compare.
class TstUi : public QObject {
    Q_OBJECT
private slots:
    void everySkinLoads();
    void skinIndexes_data();
    void skinIndexes();
    void formats();
    void money_data();
    void money();
    void selectDate();
    void arabicEverywhere();   // last: it installs the application's locale and strings
};

// Each of the kCount skins must style QTableView and leave no '@' placeholder unreplaced;
// collecting the sheets in a set also checks that no two indexes give the same text.
void TstUi::everySkinLoads()
{
    QSet<QString> seen;
    for (int i = 0; i < Themes::kCount; ++i) {
        const QString sheet = Themes::styleSheet(i);
        QVERIFY2(sheet.contains(QStringLiteral("QTableView")), qPrintable(QString::number(i)));
        QVERIFY2(!sheet.contains(QLatin1Char('@')), "placeholder left in a skin");
        seen.insert(sheet);
    }
    // A set smaller than kCount means two skin indexes produced identical sheets.
    QCOMPARE(seen.size(), Themes::kCount);
    QCOMPARE(Themes::names().size(), Themes::kCount);
    // Applying a skin must put exactly that index's sheet on the application.
    Themes::apply(5);
    QCOMPARE(qApp->styleSheet(), Themes::styleSheet(5));
    // Cleared so the later slots run with no skin applied.
    qApp->setStyleSheet(QString());
}

// Per the rows, clamp keeps 0 through 10 and turns anything else into 0, while next steps through
// 0 to 9 and sends both 9 and 10 back to 0.
void TstUi::skinIndexes_data()
{
    QTest::addColumn<int>("current");
    QTest::addColumn<int>("next");
    QTest::addColumn<int>("clamped");
    QTest::newRow("first") << 0 << 1 << 0;
    QTest::newRow("middle") << 4 << 5 << 4;
    QTest::newRow("second to last wraps") << 9 << 0 << 9;
    QTest::newRow("last (stored) wraps") << 10 << 0 << 10;
    QTest::newRow("negative") << -1 << 0 << 0;   // -1 + 1
    // 11 is out of range for both: next gives 0 and clamp gives 0.
    QTest::newRow("too large") << 11 << 0 << 0;
}

void TstUi::skinIndexes()
{
    QFETCH(int, current);
    QFETCH(int, next);
    QFETCH(int, clamped);
    QCOMPARE(Themes::next(current), next);
    QCOMPARE(Themes::clamp(current), clamped);
}

// Dates are day/month/year with zero padding; an invalid date or a null variant gives an empty
// string, and dateValue accepts either a QDate or an ISO text.
void TstUi::formats()
{
    QCOMPARE(fmt::date(QDate(2026, 3, 4)), QStringLiteral("04/03/2026"));
    QCOMPARE(fmt::date(QDate()), QString());
    QCOMPARE(fmt::dateValue(QVariant(QDate(2026, 12, 31))), QStringLiteral("31/12/2026"));
    QCOMPARE(fmt::dateValue(QVariant(QStringLiteral("2026-01-02"))), QStringLiteral("02/01/2026"));
    QCOMPARE(fmt::dateValue(QVariant()), QString());
    // The 59 seconds are dropped, not rounded up to 09:06.
    QCOMPARE(fmt::time(QTime(9, 5, 59)), QStringLiteral("09:05"));
}

// Money has two decimals, a space between thousands groups and the minus sign before the digits.
void TstUi::money_data()
{
    QTest::addColumn<double>("amount");
    QTest::addColumn<QString>("text");
    QTest::newRow("zero") << 0.0 << QStringLiteral("0.00");
    QTest::newRow("cents") << 0.5 << QStringLiteral("0.50");
    QTest::newRow("thousands") << 1234567.5 << QStringLiteral("1 234 567.50");
    // A four-digit amount already gets a group separator.
    QTest::newRow("exact thousand") << 1000.0 << QStringLiteral("1 000.00");
    // 2.675 is stored as a double slightly below 2.675, so plain two-decimal printing gives 2.67;
    // the expected 2.68 requires the formatter to round to the decimal value.
    QTest::newRow("rounding") << 2.675 << QStringLiteral("2.68");
    QTest::newRow("negative") << -15000.25 << QStringLiteral("-15 000.25");
}

void TstUi::money()
{
    QFETCH(double, amount);
    QFETCH(QString, text);
    QCOMPARE(fmt::money(amount), text);
}

// The dialog opens on the date it is given, has an Arabic title and a right-to-left layout, and
// colours Fridays red while leaving Saturday's foreground with no brush.
void TstUi::selectDate()
{
    const QDate today(2026, 3, 4);
    TFSelectDate d(nullptr, today);
    QCOMPARE(d.windowTitle(), QStringLiteral("اختيار التاريخ"));
    QCOMPARE(d.selectedDate(), today);
    QCOMPARE(d.layoutDirection(), Qt::RightToLeft);
    QCOMPARE(d.calendar()->weekdayTextFormat(Qt::Friday).foreground().color(), QColor(Qt::red));
    QVERIFY(d.calendar()->weekdayTextFormat(Qt::Saturday).foreground().style() == Qt::NoBrush);
    // Choosing a day with a double click (activation) ends with OK.
    QSignalSpy accepted(&d, &QDialog::accepted);
    // Emitting activated by hand does not move the calendar's selection, so the date is set first;
    // the dialog must accept on the signal and still report that date.
    d.setSelectedDate(QDate(2026, 3, 10));
    emit d.calendar()->activated(QDate(2026, 3, 10));
    // Exactly one accepted signal: the activation ends the dialog once.
    QCOMPARE(accepted.count(), 1);
    QCOMPARE(d.result(), int(QDialog::Accepted));
    QCOMPARE(d.selectedDate(), QDate(2026, 3, 10));
}

// Qt's own strings and calendars in Arabic, multi-line fields right to left,
// dates as dd/MM/yyyy, and phone numbers kept as typed.
void TstUi::arabicEverywhere()
{
    // The widgets below are created after the install so they take its locale; the default locale
    // it sets is put back to C at the end of the slot.
    QVERIFY(arabic::install(*qApp));
    QDialogButtonBox box(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    QCOMPARE(box.button(QDialogButtonBox::Ok)->text(), QStringLiteral("حسنًا"));
    // Only checked for not being the English text, not for a particular translation.
    QVERIFY(!box.button(QDialogButtonBox::Cancel)->text().contains(QLatin1String("Cancel")));
    QCalendarWidget calendar;
    // Month 1 and day 5 (Friday, since Qt counts Monday as 1) must come from the installed
    // locale's names.
    QCOMPARE(calendar.locale().monthName(1), QStringLiteral("جانفي"));
    QCOMPARE(calendar.locale().dayName(5), QStringLiteral("الجمعة"));

    QPlainTextEdit plain;
    QTextEdit rich;
    // Shown before the check, so the right-to-left option must still hold on a displayed widget
    // whose text starts with a Latin letter.
    plain.setPlainText(QStringLiteral("Note 1"));   // a first Latin letter must not turn it left to right
    plain.show();
    rich.show();
    for (QTextDocument *doc : {plain.document(), rich.document()}) {
        QCOMPARE(doc->defaultTextOption().textDirection(), Qt::RightToLeft);
        QVERIFY(doc->defaultTextOption().alignment() & Qt::AlignRight);
    }

    QFormLayout form;
    // The edit is added to the form under the given label and object name, and its displayed text
    // must use dd/MM/yyyy.
    QDateEdit *date = dlg::dateEdit(&form, QStringLiteral("التاريخ"), "EditDate", QDate(2026, 1, 5));
    QCOMPARE(date->text(), QStringLiteral("05/01/2026"));

    QLineEdit phone;
    // Set right to left first, so the check proves keepLeftToRight overrides a right-to-left
    // direction while the text stays aligned right.
    phone.setLayoutDirection(Qt::RightToLeft);
    arabic::keepLeftToRight(&phone);
    phone.setText(QStringLiteral("+213 555 12 34 56"));
    QCOMPARE(phone.layoutDirection(), Qt::LeftToRight);
    QVERIFY(phone.alignment() & Qt::AlignRight);
    QTableView list;
    // Column 1 gets its own delegate, which wraps each shown text in U+2066 (left-to-right
    // isolate) and U+2069 (pop directional isolate).
    arabic::keepLeftToRight(&list, 1);
    auto *delegate = qobject_cast<QStyledItemDelegate *>(list.itemDelegateForColumn(1));
    QVERIFY(delegate);
    QCOMPARE(delegate->displayText(QStringLiteral("+213 555"), QLocale()),
             QChar(0x2066) + QStringLiteral("+213 555") + QChar(0x2069));
    // Restores the default locale that the install changed.
    QLocale::setDefault(QLocale::c());
}

QTEST_MAIN(TstUi)
#include "tst_ui.moc"
