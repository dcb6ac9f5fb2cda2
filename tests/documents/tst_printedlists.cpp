/*
 * Checks the printed lists and the payment receipt in two ways. Most tests build a report, export
 * it to PDF and read the extracted text back. The label test instead lays the report out in a
 * QTextDocument and measures where each piece of text is drawn. Office fixtures fill a database,
 * and PrintedLists turns its rows into ScheduleRow, ContactListRow or ReceiptData and then into a
 * ReportPrinter that renderedText exports. Preview tests drive dialogs through ScriptedPrompter,
 * so its answers must be queued before the call that opens the dialog. Text checks go line by line
 * through hasLine.
 */
#include "clients/OfficeFixture.h"
#include "core/DbError.h"
#include "documents/PrintedLists.h"
#include "support/Screenshot.h"
#include "support/ScriptedPrompter.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QAbstractTextDocumentLayout>
#include <QSqlQueryModel>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>
#include <QToolBar>
#include <QToolButton>
#include <QtTest>

using namespace maktab;
using test::Office;

namespace {

const QString kOffice = QStringLiteral("مكتب الأستاذ سليم بن علي للمحاماة");

// Writes the layout to PDF (kept in MAKTAB_KEEP_PDF when set, for looking at) and returns its text.
QString renderedText(const ReportPrinter &report, const QString &name, QString *pdfPath = nullptr, bool byRow = false)
{
    // The static directory lives until the test process exits, so every PDF written during the run
    // stays readable by later calls. When MAKTAB_KEEP_PDF is set, files go to that directory
    // instead and are left there.
    static QTemporaryDir dir;
    const QString keep = qEnvironmentVariable("MAKTAB_KEEP_PDF");
    const QString path = (keep.isEmpty() ? dir.path() : keep) + QLatin1Char('/') + name + QStringLiteral(".pdf");
    QString err;
    // A failed export aborts the whole run with qFatal rather than failing one test, since nothing
    // after it could be checked.
    if (!report.exportPdf(path, &err))
        qFatal("export failed: %s", qPrintable(err));
    if (pdfPath)
        *pdfPath = path;
    // byRow is handed to test::pdfText unchanged; only the receipt test sets it.
    return test::pdfText(path, byRow);
}

// Every word of `expected` is found in `text` in that order on one line: the
// extractor may break a right-to-left line into runs, never a word.
bool hasLine(const QString &text, const QString &expected)
{
    // Empty pieces are dropped, so an all-blank expected string gives no words and the first line
    // already passes.
    const QStringList words = expected.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    for (const QString &line : text.split(QLatin1Char('\n'))) {
        // Each word is looked up by itself with contains on the same line. A line passes once it
        // holds every word; otherwise the next line is tried.
        bool all = true;
        for (const QString &w : words)
            all = all && line.contains(w);
        if (all)
            return true;
    }
    return false;
}

} // namespace

class TstPrintedLists : public QObject {
    Q_OBJECT
private slots:
    void hearingScheduleGroupsByDate();
    void longScheduleRepeatsHeadingsOnEveryPage();
    void clientListShowsContacts();
    void receiptOnItsOwnPage();
    void receiptPreviewExportsPdf();
    void receiptOfUnknownPaymentIsReported();
    void labelsStandRightOfTheirValues_data();
    void labelsStandRightOfTheirValues();
    void previewKeepsPrintAndPdfInSight();
};

void TstPrintedLists::hearingScheduleGroupsByDate()
{
    Office o;
    o.setOffice(kOffice);
    const qint64 court = o.addCourt(QStringLiteral("محكمة البليدة"));
    const qint64 court2 = o.addCourt(QStringLiteral("مجلس قضاء الجزائر"));
    const qint64 karim = o.addClient(QStringLiteral("كريم حداد"));
    const qint64 nadia = o.addClient(QStringLiteral("نادية زروقي"));
    o.addCase(karim, 1, 10000, QStringLiteral("25/00112"), court);
    o.addCase(nadia, 2, 20000, QStringLiteral("25/00340"), court2);
    o.addCase(nadia, 3, 30000, QStringLiteral("26/00007"), court);
    o.addHearing(1, QDate(2026, 3, 10), QStringLiteral("تبادل المذكرات"));
    o.addHearing(2, QDate(2026, 3, 10), QStringLiteral("المرافعة"));
    o.addHearing(3, QDate(2026, 4, 2), QStringLiteral("خبرة"));
    o.addCase(karim, 4, 5000, QStringLiteral("26/00099"), court);   // no hearing yet

    QSqlQueryModel model;
    // Rows come sorted by hearing date and then by case number. The test expects the case with no
    // hearing first, which is why rows[0] has an invalid date and rows[2] is the second case of 10
    // March.
    model.setQuery(sql::exec(o.db(), QStringLiteral("SELECT * FROM vaffaire ORDER BY FDATE, af_Num")));
    const QList<ScheduleRow> rows = PrintedLists::scheduleRows(&model);
    // Four cases, the one without a hearing included, give four rows.
    QCOMPARE(rows.size(), 4);
    QVERIFY(!rows[0].date.isValid());
    QCOMPARE(rows[2].client, QStringLiteral("نادية زروقي"));
    QCOMPARE(rows[2].court, QStringLiteral("مجلس قضاء الجزائر"));

    const QString text = renderedText(
        PrintedLists::hearingSchedule(PrintedLists::officeHeading(o.db()), QStringLiteral("جدول جلسات الأسبوع"), rows),
        QStringLiteral("hearing-schedule"));
    QVERIFY2(hasLine(text, kOffice), qPrintable(text));
    QVERIFY(hasLine(text, QStringLiteral("جدول جلسات الأسبوع")));
    // One heading per hearing date, each followed by the column headings;
    // the case without a hearing has a group of its own.
    QCOMPARE(text.count(QStringLiteral("جلسة")), 3);
    QVERIFY(hasLine(text, QStringLiteral("غير محددة")));
    // Dates are printed as dd/MM/yyyy.
    QVERIFY(text.contains(QStringLiteral("10/03/2026")));
    QVERIFY(text.contains(QStringLiteral("02/04/2026")));
    // There is one note heading per group, and there are three groups.
    QCOMPARE(text.count(QStringLiteral("ملاحظة")), 3);
    for (const QString &h : {QStringLiteral("الجهة القضائية"), QStringLiteral("النوع"), QStringLiteral("في حق"),
                             QStringLiteral("الغرض")})
        QVERIFY2(hasLine(text, h), qPrintable(h));
    // The rows' values, Arabic included.
    for (const QString &v : {QStringLiteral("محكمة البليدة"), QStringLiteral("مجلس قضاء الجزائر"),
                             QStringLiteral("كريم حداد"), QStringLiteral("نادية زروقي"), QStringLiteral("تبادل المذكرات"),
                             QStringLiteral("المرافعة"), QStringLiteral("خبرة"), QStringLiteral("الغرفة المدنية"),
                             QStringLiteral("25/00112"), QStringLiteral("25/00340"), QStringLiteral("26/00007")})
        QVERIFY2(hasLine(text, v), qPrintable(v));
    // Both cases of 10 March sit under the first date heading, the third under the second.
    const int firstDate = text.indexOf(QStringLiteral("10/03/2026"));
    // indexOf gives the first occurrence, so comparing these positions with those of the case
    // numbers shows which group each case falls under in the extracted text.
    const int secondDate = text.indexOf(QStringLiteral("02/04/2026"));
    QVERIFY(firstDate < text.indexOf(QStringLiteral("25/00340")));
    QVERIFY(text.indexOf(QStringLiteral("25/00340")) < secondDate);
    QVERIFY(secondDate < text.indexOf(QStringLiteral("26/00007")));
    // The undated group's label comes before 26/00099, the case added without a hearing.
    QVERIFY(text.indexOf(QStringLiteral("غير محددة")) < text.indexOf(QStringLiteral("26/00099")));
}

void TstPrintedLists::longScheduleRepeatsHeadingsOnEveryPage()
{
    QList<ScheduleRow> rows;
    // Ninety rows on one date form one group long enough to need at least two pages.
    for (int i = 1; i <= 90; ++i)
        rows.append({QDate(2026, 5, 4), QStringLiteral("محكمة البليدة"), QStringLiteral("الغرفة المدنية"),
                     QStringLiteral("موكل رقم %1").arg(i), QStringLiteral("المرافعة"),
                     QStringLiteral("26/%1").arg(i, 5, 10, QLatin1Char('0'))});
    // An empty title is passed, and the heading is the raw office name.
    const QString text = renderedText(PrintedLists::hearingSchedule(kOffice, QString(), rows),
                                      QStringLiteral("long-schedule"));
    // Pages are separated by form feeds in the extracted text. SkipEmptyParts drops the empty
    // piece after the last form feed.
    const QStringList pages = text.split(QLatin1Char('\f'), Qt::SkipEmptyParts);
    QVERIFY2(pages.size() >= 2, qPrintable(QString::number(pages.size())));
    // Every page, not only the first, must carry the column heading.
    for (const QString &page : pages)
        QVERIFY(page.contains(QStringLiteral("الجهة القضائية")));
    // Case numbers are zero-padded to five digits, so i = 7 gives 26/00007. Each must appear
    // exactly once, so no row is lost or repeated at a page break.
    for (int i = 1; i <= 90; ++i)
        QCOMPARE(text.count(QStringLiteral("26/%1").arg(i, 5, 10, QLatin1Char('0'))), 1);
}

void TstPrintedLists::clientListShowsContacts()
{
    Office o;
    o.setOffice(kOffice);
    // The second client has no second phone, so that cell is an empty QString and is left out of
    // the value checks.
    const QList<ContactListRow> rows{
        {QStringLiteral("سمير بوزيد"), QStringLiteral("0550123456"), QStringLiteral("حي النصر البليدة"),
         QStringLiteral("0661987654")},
        {QStringLiteral("ليلى قاسمي"), QStringLiteral("0770111222"), QStringLiteral("شارع العربي بن مهيدي"), QString()},
    };
    QString pdf;
    const QString text = renderedText(PrintedLists::clientList(PrintedLists::officeHeading(o.db()),
                                                                QStringLiteral("الموكلون"), rows),
                                       QStringLiteral("client-list"), &pdf);
    QVERIFY2(hasLine(text, kOffice), qPrintable(text));
    QVERIFY(hasLine(text, QStringLiteral("الموكلون")));
    for (const QString &h : {QStringLiteral("الاسم و اللقب"), QStringLiteral("رقم الهاتف 1"), QStringLiteral("العنوان"),
                             QStringLiteral("رقم الهاتف 2")})
        QVERIFY2(hasLine(text, h), qPrintable(h));
    for (const QString &v : {QStringLiteral("سمير بوزيد"), QStringLiteral("0550123456"), QStringLiteral("حي النصر البليدة"),
                             QStringLiteral("0661987654"), QStringLiteral("ليلى قاسمي"), QStringLiteral("0770111222"),
                             QStringLiteral("شارع العربي بن مهيدي")})
        QVERIFY2(hasLine(text, v), qPrintable(v));
    // 612 x 792 points is the Letter size; startsWith allows for the unit suffix the tool appends.
    QVERIFY(test::pdfPageSize(pdf).startsWith(QStringLiteral("612 x 792")));
}

void TstPrintedLists::receiptOnItsOwnPage()
{
    Office o;
    o.setOffice(kOffice);
    // The second argument holds further names separated by CRLF. receiptData joins them after the
    // client name with the Arabic comma, as the payer check shows.
    const qint64 client = o.addClient(QStringLiteral("عمر بلقاسم"), QStringLiteral("فاطمة بلقاسم\r\nيوسف بلقاسم"));
    const qint64 c1 = o.addCase(client, 1, 50000);
    o.addCase(client, 2, 25000);
    // 12500.5 is paid on the first case only, yet the remainder counts both cases: 50000 + 25000 -
    // 12500.5 = 62499.5.
    o.addPayment(client, c1, 12500.5);
    const qint64 pay = o.newest("paiement", "Pai_id");

    const ReceiptData r = PrintedLists::receiptData(o.db(), pay);
    QCOMPARE(r.payer, QStringLiteral("عمر بلقاسم، فاطمة بلقاسم، يوسف بلقاسم"));
    QCOMPARE(r.amount, 12500.5);
    QCOMPARE(r.rest, 62499.5);  // both fees less the payment
    QCOMPARE(r.date, QDate::currentDate());

    QString pdf;
    const QString text = renderedText(PrintedLists::paymentReceipt(PrintedLists::officeHeading(o.db()), r),
                                      QStringLiteral("payment-receipt"), &pdf, true);
    QVERIFY2(hasLine(text, kOffice), qPrintable(text));
    QVERIFY(hasLine(text, QStringLiteral("وصل تسديد مبلغ")));
    QVERIFY(hasLine(text, QStringLiteral("دفع من طرف :")));
    QVERIFY(hasLine(text, QStringLiteral("عمر بلقاسم")));
    QVERIFY(hasLine(text, QStringLiteral("يوسف بلقاسم")));
    // Amounts are printed with thousands groups and two decimals, followed by the currency word.
    QVERIFY(hasLine(text, QStringLiteral("المبلغ المدفــــــــوع : 12,500.50 دج")));
    QVERIFY(hasLine(text, QStringLiteral("المبلغ المتبقي : 62,499.50 دج")));
    QVERIFY(hasLine(text, QStringLiteral("تاريخ الدفع : ") + QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy"))));
    QVERIFY(hasLine(text, QStringLiteral("الإمضــــاء")));
    // 150 x 130 mm, one page.
    QCOMPARE(test::pdfPageSize(pdf), QStringLiteral("425 x 369 pts"));
    // The expected page size follows from 72 points per inch: 150 mm ≈ 425.2 pt and 130 mm ≈ 368.5
    // pt. The single form feed closes the only page.
    QCOMPARE(text.count(QLatin1Char('\f')), 1);
}

void TstPrintedLists::receiptPreviewExportsPdf()
{
    Office o;
    o.setOffice(kOffice);
    const qint64 client = o.addClient(QStringLiteral("رشيد منصوري"));
    o.addPayment(client, o.addCase(client, 1, 9000), 4000);
    const qint64 pay = o.newest("paiement", "Pai_id");

    // The target has no extension. The test reads target + ".pdf", so the export is expected to
    // append it.
    QTemporaryDir dir;
    const QString target = dir.path() + QStringLiteral("/وصل");
    // Both answers are queued before printPaymentReceipt. The file answer serves the save prompt,
    // and the dialog answer runs when the preview opens.
    test::ScriptedPrompter p;
    p.answerFile(target);
    p.answerDialog([](QDialog *d) {
        auto *exportPdf = d->findChild<QAction *>(QStringLiteral("actExportPdf"));
        // Without an action of that object name the preview is rejected and no PDF is written.
        if (!exportPdf)
            return int(QDialog::Rejected);
        exportPdf->trigger();
        return int(QDialog::Accepted);
    });
    PrintedLists::printPaymentReceipt(*o.data, pay, nullptr);
    // The first prompt is the preview dialog, recorded under its object name reportPreview.
    QCOMPARE(p.asked().front().text, QStringLiteral("reportPreview"));
    // An empty message list means no message box was shown during preview and export.
    QVERIFY(p.messages().isEmpty());
    const QString text = test::pdfText(target + QStringLiteral(".pdf"));
    QVERIFY(hasLine(text, QStringLiteral("رشيد منصوري")));
    QVERIFY(hasLine(text, QStringLiteral("4,000.00 دج")));
    // The 9000 fee less the 4000 paid leaves 5000 as the remainder.
    QVERIFY(hasLine(text, QStringLiteral("5,000.00 دج")));
}

void TstPrintedLists::receiptOfUnknownPaymentIsReported()
{
    Office o;
    test::ScriptedPrompter p;
    // 424242 is an id the fresh office never stored. Printing must stop at one error prompt
    // instead of opening a preview.
    PrintedLists::printPaymentReceipt(*o.data, 424242, nullptr);
    QCOMPARE(p.asked().size(), size_t(1));
    QCOMPARE(p.asked().front().kind, QStringLiteral("error"));
}

void TstPrintedLists::labelsStandRightOfTheirValues_data()
{
    QTest::addColumn<QString>("layout");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("value");
    // Each row names which report to build, a label as printed and the value printed beside it.
    QTest::newRow("payer") << "receipt" << "دفع من طرف :" << "أحمد بن علي";
    QTest::newRow("amount paid") << "receipt" << "المبلغ المدفــــــــوع :" << "20,000.00 دج";
    QTest::newRow("payment date") << "receipt" << "تاريخ الدفع :" << "05/01/2026";
    QTest::newRow("hearing date") << "schedule" << "جلسة :" << "10/03/2026";
}

// Laid out right to left: the label on the right, its value apart on its left, on one line.
void TstPrintedLists::labelsStandRightOfTheirValues()
{
    QFETCH(QString, layout);
    QFETCH(QString, label);
    QFETCH(QString, value);
    // Receipt fields are set directly so they match the data rows: 20000 prints as 20,000.00 and
    // the date as 05/01/2026.
    ReceiptData receipt;
    receipt.payer = QStringLiteral("أحمد بن علي");
    receipt.amount = 20000;
    receipt.rest = 5000;
    receipt.date = QDate(2026, 1, 5);
    const ScheduleRow row{QDate(2026, 3, 10), QStringLiteral("محكمة البليدة"), QStringLiteral("مدني"),
                          QStringLiteral("كريم حداد"), QStringLiteral("المرافعة"), QStringLiteral("25/00112")};
    const ReportPrinter report = layout == QLatin1String("receipt")
                                     ? PrintedLists::paymentReceipt(kOffice, receipt)
                                     : PrintedLists::hearingSchedule(kOffice, QString(), {row});
    QTextDocument doc;
    // Laying the report out in a QTextDocument instead of a PDF gives exact positions. The width
    // of 500 fixes line breaking, so both lookups use the same layout.
    report.buildDocument(doc);
    doc.setTextWidth(500);
    // Returns the rectangle of the first match at or after from, in document coordinates, or a
    // null QRectF when the text is not found.
    auto place = [&doc](const QString &text, int from = 0) {
        const QTextCursor found = doc.find(text, from);
        if (found.isNull())
            return QRectF();
        QTextBlock block = found.block();
        QRectF r = doc.documentLayout()->blockBoundingRect(block);
        // Where the text itself is drawn inside its block.
        const QTextLine line = block.layout()->lineForTextPosition(found.selectionStart() - block.position());
        // In right-to-left text the selection start may lie to the right of its end, hence qMin
        // for the left edge and qAbs for the width.
        const qreal x1 = line.cursorToX(found.selectionStart() - block.position());
        const qreal x2 = line.cursorToX(found.selectionEnd() - block.position());
        return QRectF(r.left() + qMin(x1, x2), r.top() + line.y(), qAbs(x2 - x1), line.height());
    };
    const QRectF l = place(label);
    const QRectF v = place(value);
    QVERIFY2(!l.isNull() && !v.isNull(), qPrintable(doc.toPlainText()));
    // x grows to the right, so the label's left edge must exceed the value's right edge: the label
    // sits right of the value, not touching it.
    QVERIFY2(l.left() > v.right(), qPrintable(QStringLiteral("label %1..%2, value %3..%4")
                                                  .arg(l.left()).arg(l.right()).arg(v.left()).arg(v.right())));
    // Centres closer than one line height put label and value on the same line.
    QVERIFY(qAbs(l.center().y() - v.center().y()) < l.height());
    // The colon ends the label as Arabic reads it: on the left of its words.
    const int labelAt = doc.find(label).selectionStart();
    // chopped(2) drops the trailing " :" and leaves the label's words. Searching from labelAt
    // keeps both lookups inside this occurrence of the label, so the colon found is the label's
    // own.
    const QRectF words = place(label.chopped(2), labelAt);
    const QRectF colon = place(QStringLiteral(":"), labelAt);
    // One unit of tolerance allows glyph boxes that touch.
    QVERIFY2(colon.right() <= words.left() + 1,
             qPrintable(QStringLiteral("colon at %1..%2, words %3..%4")
                            .arg(colon.left()).arg(colon.right()).arg(words.left()).arg(words.right())));
}

// The preview's tool bar shows print and PDF themselves, not behind an overflow handle.
void TstPrintedLists::previewKeepsPrintAndPdfInSight()
{
    Office o;
    o.setOffice(kOffice);
    const qint64 client = o.addClient(QStringLiteral("رشيد منصوري"));
    o.addPayment(client, o.addCase(client, 1, 9000), 4000);
    test::ScriptedPrompter p;
    QStringList hidden;
    p.answerDialog([&hidden](QDialog *d) {
        // Pending events are processed so the tool bar lays out its buttons before anything is
        // captured or measured.
        QApplication::processEvents();
        test::screenshot(d, QStringLiteral("receipt-preview"));
        auto *bar = d->findChild<QToolBar *>();
        if (!bar)
            return int(QDialog::Rejected);
        // This is the extension button QToolBar shows when actions do not fit. If it is visible,
        // some actions were moved into its menu.
        if (auto *handle = bar->findChild<QToolButton *>(QStringLiteral("qt_toolbar_ext_button")); handle && handle->isVisible())
            hidden << QStringLiteral("overflow handle");
        const QList<QAction *> actions = bar->actions();
        QAction *print = nullptr;
        // The print action is matched by its text as translated in the QPrintPreviewDialog
        // context, so the match follows the installed translation.
        for (QAction *a : actions)
            if (a->text() == QCoreApplication::translate("QPrintPreviewDialog", "Print"))
                print = a;
        // A null action from a failed lookup is recorded as missing. An action counts as hidden
        // when it has no widget, the widget is not visible, or its geometry falls outside the
        // bar's rectangle.
        for (QAction *a : {print, d->findChild<QAction *>(QStringLiteral("actExportPdf"))}) {
            QWidget *w = a ? bar->widgetForAction(a) : nullptr;
            if (!w || !w->isVisible() || !bar->rect().contains(w->geometry()))
                hidden << (a ? a->text() : QStringLiteral("missing action"));
        }
        // The dialog is always rejected; only the recorded list is checked afterwards.
        return int(QDialog::Rejected);
    });
    PrintedLists::printPaymentReceipt(*o.data, o.newest("paiement", "Pai_id"), nullptr);
    // Exactly one prompt, the preview, was shown.
    QCOMPARE(p.asked().size(), size_t(1));
    QCOMPARE(hidden, QStringList());
}

QTEST_MAIN(TstPrintedLists)
#include "tst_printedlists.moc"
