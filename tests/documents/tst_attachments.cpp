/*
 * Tests scanning and file import into a case's attachments, using a temporary scanner set-up that
 * exposes only the SANE test backend. SaneTestConfig is built once in initTestCase. It writes
 * dll.conf and test.conf into its own temporary directory and points SANE_CONFIG_DIR at that
 * directory. Its useDevices lets one test hide every scanner and then bring the test device back
 * for the tests after it. Each test builds an Office fixture with a case and drives
 * TScanner_import, TDlg_Scann_Open or TScanOptions by finding their children by object name and
 * clicking them. Meanwhile ScriptedPrompter answers dialogs, file choices and confirmations, and
 * records what was asked. The attachments helper then reads the annexe table back in insertion
 * order to check what was stored.
 */
#include "clients/OfficeFixture.h"
#include "documents/DocumentFiles.h"
#include "documents/Scanner.h"
#include "documents/TDlg_Scann_Open.h"
#include "documents/TScanOptions.h"
#include "documents/TScanner_import.h"
#include "support/Screenshot.h"
#include "support/ScriptedPrompter.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

using namespace maktab;
using test::Office;

namespace {

// A private scanner set-up holding only the backend's test device, so the
// tests need no scanner and never reach the machine's own.
class SaneTestConfig {
public:
    SaneTestConfig()
    {
        write(QStringLiteral("dll.conf"), "test\n");
        // Without a page size the test device delivers a single pixel.
        write(QStringLiteral("test.conf"),
              "number_of_devices 2\nmode Gray\ndepth 8\nresolution 50.0\ntest-picture \"Color pattern\"\n"
              "geometry_min 0.0\ngeometry_max 200.0\ngeometry_quant 1.0\n"
              "tl_x 0.0\ntl_y 0.0\nbr_x 80.0\nbr_y 100.0\n");
        // useDevices both rewrites dll.conf and exports the directory, so the environment only
        // names the directory once both files are in it.
        useDevices(true);
    }
    // With `on` false no backend is configured: no scanner is found.
    void useDevices(bool on)
    {
        // dll.conf lists one backend per line; an empty line enables none, so every device list
        // comes back empty.
        if (!on)
            write(QStringLiteral("dll.conf"), "\n");
        else
            write(QStringLiteral("dll.conf"), "test\n");
        // Exported on every call, so the directory is in force whichever value was chosen.
        qputenv("SANE_CONFIG_DIR", m_dir.path().toLocal8Bit());
    }

private:
    // Writing truncates, so each call replaces the whole file rather than appending. A file that
    // cannot be opened ends the whole run with qFatal, since no test can run without this set-up.
    void write(const QString &name, const QByteArray &text)
    {
        QFile f(m_dir.filePath(name));
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            qFatal("cannot write the scanner set-up");
        f.write(text);
    }
    // The directory and both files are removed when the config object is destroyed, that is when
    // the test object's unique_ptr lets it go.
    QTemporaryDir m_dir;
};

// One annexe row as read back: the shown name, the extension with its leading dot, the raw stored
// bytes and the owning case from an_aff.
struct Stored {
    QString name;
    QString ext;
    QByteArray bytes;
    qint64 caseId = -1;
};

QList<Stored> attachments(const Office &o)
{
    QList<Stored> out;
    // ORDER BY an_id returns rows in insertion order, so rows[0] is the first stored. The column
    // order matches the brace order of Stored on the next lines.
    QSqlQuery q = sql::exec(o.db(), QStringLiteral("SELECT an_nom, Ext, Bfile, an_aff FROM annexe ORDER BY an_id"));
    while (q.next())
        out.append({q.value(0).toString(), q.value(1).toString(), q.value(2).toByteArray(), q.value(3).toLongLong()});
    return out;
}

} // namespace

class TstAttachments : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void testDeviceDeliversOnePage_data();
    void testDeviceDeliversOnePage();
    void scanIsStoredAsRealJpegWithItsName();
    void scanWithOptionsAppliesThem();
    void scanNeedsASourceANameAndAPage();
    void caseIsAskedWhenNoneGiven();
    void importedFileKeepsItsExtension();
    void windowsFitTheScreen();

private:
    // Lives for the whole run, so every test, and the toggling in scanNeedsASourceANameAndAPage,
    // works on the same directory.
    std::unique_ptr<SaneTestConfig> m_sane;
};

void TstAttachments::initTestCase()
{
    m_sane = std::make_unique<SaneTestConfig>();
}

// Each row gives the option values passed to acquire and whether the image must hold colour. The
// feeder row uses a source that can deliver more than one page, yet only one image is expected
// from each acquire.
void TstAttachments::testDeviceDeliversOnePage_data()
{
    QTest::addColumn<QVariantMap>("settings");
    QTest::addColumn<bool>("colour");
    const QString mode = QStringLiteral("mode");
    QTest::newRow("gray") << QVariantMap{{mode, QStringLiteral("Gray")}} << false;
    QTest::newRow("colour") << QVariantMap{{mode, QStringLiteral("Color")}} << true;
    QTest::newRow("colour in three passes")
        << QVariantMap{{mode, QStringLiteral("Color")}, {QStringLiteral("three-pass"), true}} << true;
    QTest::newRow("16 bits") << QVariantMap{{QStringLiteral("depth"), 16}} << false;
    QTest::newRow("feeder of several pages")
        << QVariantMap{{QStringLiteral("source"), QStringLiteral("Automatic Document Feeder")}} << false;
}

void TstAttachments::testDeviceDeliversOnePage()
{
    QFETCH(QVariantMap, settings);
    QFETCH(bool, colour);
    Scanner s;
    // test:0 is the first of the two devices that number_of_devices 2 asks the test backend for.
    QVERIFY(s.isAvailable());
    const QList<ScanDevice> devices = s.devices();
    QVERIFY(devices.size() >= 1);
    QCOMPARE(devices.front().name, QStringLiteral("test:0"));
    QVERIFY(!devices.front().product.isEmpty());
    QString error;
    // acquire returns a null image and fills error on failure; VERIFY2 prints that message when it
    // fails.
    const QImage img = s.acquire(devices.front().name, settings, &error);
    QVERIFY2(!img.isNull(), qPrintable(error));
    // 80 x 100 mm at 50 dpi.
    QCOMPARE(img.width(), 157);
    QCOMPARE(img.height(), 196);
    // The colour pattern in a grey mode gives only grey pixels; in Color mode it gives coloured
    // ones, so allGray must be the opposite of the row's colour flag.
    QCOMPARE(img.allGray(), !colour);
    // A second scan right after (a feeder's other pages were let go).
    QVERIFY2(!s.acquire(devices.front().name, settings, &error).isNull(), qPrintable(error));
    // A value the device refuses is reported, not scanned.
    QVERIFY(s.acquire(devices.front().name, {{QStringLiteral("mode"), QStringLiteral("Infrared")}}, &error).isNull());
    QVERIFY(!error.isEmpty());
}

void TstAttachments::scanIsStoredAsRealJpegWithItsName()
{
    Office o;
    const qint64 c = o.addCase(o.addClient(QStringLiteral("كريم حداد")), 1, 0);
    // The prompter records every question put to the user; the empty list checked after saving
    // shows the save asked nothing.
    test::ScriptedPrompter p;
    TScanner_import w(o.db(), c);
    w.show();
    auto *sources = w.findChild<QComboBox *>(QStringLiteral("ComboSources"));
    QVERIFY(sources->count() >= 1);
    // The device's own name tells two scanners of one model apart.
    QVERIFY2(sources->itemText(0).contains(QStringLiteral("test:0")), qPrintable(sources->itemText(0)));
    // The scan runs within the click, so image() holds the page as soon as click returns.
    w.findChild<QPushButton *>(QStringLiteral("BtnScan"))->click();
    const QImage first = w.image();
    QVERIFY(!first.isNull());
    // Scanning again before saving keeps the second page.
    w.findChild<QPushButton *>(QStringLiteral("BtnScan"))->click();
    QVERIFY(!w.image().isNull());
    // The name carries both double and single quotes, and the stored name must come back
    // unchanged.
    const QString name = QStringLiteral("تقرير \"الخبرة\" 'أ'");
    w.findChild<QLineEdit *>(QStringLiteral("EditName"))->setText(name);
    w.findChild<QPushButton *>(QStringLiteral("BtnSave"))->click();
    QCOMPARE(w.result(), int(QDialog::Accepted));
    QVERIFY(p.asked().empty());

    const QList<Stored> rows = attachments(o);
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows[0].name, name);
    // The extension column is ".jpg" and the bytes begin with the JPEG start-of-image marker FF D8
    // followed by FF, so the data is really JPEG-encoded.
    QCOMPARE(rows[0].ext, QStringLiteral(".jpg"));
    QCOMPARE(rows[0].caseId, c);
    QVERIFY(rows[0].bytes.startsWith("\xFF\xD8\xFF"));   // a JPEG, not a bitmap
    const QImage opened = QImage::fromData(rows[0].bytes);
    // Compared with the current image, which is the second scan, so the saved page is the latest
    // one.
    QCOMPARE(opened.size(), w.image().size());
}

void TstAttachments::scanWithOptionsAppliesThem()
{
    Office o;
    const qint64 c = o.addCase(o.addClient(QStringLiteral("كريم حداد")), 1, 0);
    test::ScriptedPrompter p;
    TScanner_import w(o.db(), c);
    // The handler receives the options dialog. It picks the mode item whose data is "Color", sets
    // 100 dpi and accepts, and the widget then scans with those values.
    p.answerDialog([](QDialog *d) {
        auto *mode = d->findChild<QComboBox *>(QStringLiteral("mode"));
        mode->setCurrentIndex(mode->findData(QStringLiteral("Color")));
        d->findChild<QDoubleSpinBox *>(QStringLiteral("resolution"))->setValue(100);
        return int(QDialog::Accepted);
    });
    w.findChild<QPushButton *>(QStringLiteral("BtnScanOptions"))->click();
    QCOMPARE(p.asked().front().text, QStringLiteral("TScanOptions"));
    QVERIFY(!w.image().allGray());
    // The image is wider than the 157 of the default 50 dpi, so the chosen resolution was applied.
    QCOMPARE(w.image().width(), 314);   // 80 mm at 100 dpi

    // Cancelling the settings scans nothing.
    TScanner_import w2(o.db(), c);
    // A new answerDialog handler replaces the previous one, so this window's options dialog is
    // rejected.
    p.answerDialog([](QDialog *) { return int(QDialog::Rejected); });
    w2.findChild<QPushButton *>(QStringLiteral("BtnScanOptions"))->click();
    QVERIFY(w2.image().isNull());
}

void TstAttachments::scanNeedsASourceANameAndAPage()
{
    Office o;
    const qint64 c = o.addCase(o.addClient(QStringLiteral("كريم حداد")), 1, 0);
    test::ScriptedPrompter p;
    {
        TScanner_import w(o.db(), c);
        // A name but no page yet.
        w.findChild<QLineEdit *>(QStringLiteral("EditName"))->setText(QStringLiteral("محضر"));
        w.findChild<QPushButton *>(QStringLiteral("BtnSave"))->click();
        // Saving without a page is refused with a warning.
        QCOMPARE(p.asked().back().kind, QStringLiteral("warning"));
        // A page but no name: nothing asked, the name field waits.
        w.findChild<QPushButton *>(QStringLiteral("BtnScan"))->click();
        w.findChild<QLineEdit *>(QStringLiteral("EditName"))->clear();
        // The record is cleared so the next check sees only what the second save asks.
        p.clear();
        w.findChild<QPushButton *>(QStringLiteral("BtnSave"))->click();
        QVERIFY(p.asked().empty());
        // An empty name keeps the dialog from being accepted, without any message.
        QCOMPARE(w.result(), int(QDialog::Rejected));
    }
    // With no backend configured the source list is empty, and scanning shows a message asking for
    // a scanner to be chosen first.
    m_sane->useDevices(false);
    {
        TScanner_import w(o.db(), c);
        QCOMPARE(w.findChild<QComboBox *>(QStringLiteral("ComboSources"))->count(), 0);
        w.findChild<QPushButton *>(QStringLiteral("BtnScan"))->click();
        QCOMPARE(p.lastMessage(), QStringLiteral("اختر الماسح الضوئي اولا"));
    }
    // Restored before the end so the tests after this one find the test device again.
    m_sane->useDevices(true);
    // None of the attempts above stored a row.
    QVERIFY(attachments(o).isEmpty());
}

void TstAttachments::caseIsAskedWhenNoneGiven()
{
    Office o;
    const qint64 c1 = o.addCase(o.addClient(QStringLiteral("كريم حداد")), 1, 0);
    const qint64 c2 = o.addCase(o.addClient(QStringLiteral("نادية زروقي")), 2, 0);
    test::ScriptedPrompter p;
    int asked = 0;
    std::optional<qint64> answer;
    // The picker counts its calls and returns the current answer; an empty optional is what the
    // widget gets when the choice is cancelled.
    auto picker = [&](QWidget *) {
        ++asked;
        return answer;
    };
    // A case id of -1 means no case was given, so saving has to ask the picker.
    TScanner_import w(o.db(), -1);
    w.setCasePicker(picker);
    w.findChild<QPushButton *>(QStringLiteral("BtnScan"))->click();
    w.findChild<QLineEdit *>(QStringLiteral("EditName"))->setText(QStringLiteral("محضر"));
    w.findChild<QPushButton *>(QStringLiteral("BtnSave"))->click();   // picker cancelled
    QCOMPARE(asked, 1);
    QVERIFY(attachments(o).isEmpty());
    // With two cases in the office, the stored case id can only match c2 if it came from the
    // picker's answer.
    answer = c2;
    w.findChild<QPushButton *>(QStringLiteral("BtnSave"))->click();
    QCOMPARE(asked, 2);
    QCOMPARE(attachments(o).size(), 1);
    QCOMPARE(attachments(o)[0].caseId, c2);
    Q_UNUSED(c1);
}

void TstAttachments::importedFileKeepsItsExtension()
{
    Office o;
    const qint64 c = o.addCase(o.addClient(QStringLiteral("كريم حداد")), 15, 0);
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("حكم.pdf"));
    {
        QFile f(pdf);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("%PDF-1.4 first");
    }
    test::ScriptedPrompter p;
    // Queues the name for the naming dialog and the path for the file dialog, then clicks import
    // on a fresh dialog. The dialog's result is returned.
    const auto importAs = [&](const QString &name) {
        p.answerDialog([name](QDialog *d) {
            d->findChild<QLineEdit *>(QStringLiteral("EditName"))->setText(name);
            return int(QDialog::Accepted);
        });
        p.answerFile(pdf);
        TDlg_Scann_Open dlg(o.db(), p, c);
        dlg.findChild<QPushButton *>(QStringLiteral("BtnFromComputer"))->click();
        return dlg.result();
    };
    QCOMPARE(importAs(QStringLiteral("الحكم \"الابتدائي\"")), int(QDialog::Accepted));
    QList<Stored> rows = attachments(o);
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows[0].ext, QStringLiteral(".pdf"));
    QCOMPARE(rows[0].name, QStringLiteral("الحكم \"الابتدائي\""));
    QCOMPARE(rows[0].bytes, QByteArray("%PDF-1.4 first"));
    // Besides the database row, the import leaves one copy with the same extension in the case's
    // folder.
    const QDir folder(caseFolder(o.db(), c));
    const QStringList copies = folder.entryList(QDir::Files);
    QCOMPARE(copies.size(), 1);
    QVERIFY(copies[0].endsWith(QStringLiteral(".pdf")));

    // The same name again: the database gets the new file, the folder keeps the older one.
    {
        QFile f(pdf);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write("%PDF-1.4 second");
    }
    QCOMPARE(importAs(QStringLiteral("الحكم \"الابتدائي\"")), int(QDialog::Accepted));
    rows = attachments(o);
    QCOMPARE(rows.size(), 2);
    // Either order is accepted for the two rows with the same name.
    QVERIFY(rows[0].bytes == "%PDF-1.4 second" || rows[1].bytes == "%PDF-1.4 second");
    QFile copy(folder.filePath(copies[0]));
    QVERIFY(copy.open(QIODevice::ReadOnly));
    // The folder copy still holds the first bytes, so the second import did not overwrite it.
    QCOMPARE(copy.readAll(), QByteArray("%PDF-1.4 first"));

    // Cancelling the file dialog stores nothing.
    p.answerDialog([](QDialog *d) {
        d->findChild<QLineEdit *>(QStringLiteral("EditName"))->setText(QStringLiteral("x"));
        return int(QDialog::Accepted);
    });
    // An empty path is what the prompter returns for a cancelled file dialog.
    p.answerFile(QString());
    TDlg_Scann_Open dlg(o.db(), p, c);
    dlg.findChild<QPushButton *>(QStringLiteral("BtnFromComputer"))->click();
    QCOMPARE(dlg.result(), int(QDialog::Rejected));
    QCOMPARE(attachments(o).size(), 2);
}

void TstAttachments::windowsFitTheScreen()
{
    Office o;
    const qint64 c = o.addCase(o.addClient(QStringLiteral("كريم حداد")), 1, 0);
    test::ScriptedPrompter p;
    TScanner_import w(o.db(), c);
    w.show();
    w.findChild<QPushButton *>(QStringLiteral("BtnScan"))->click();
    // The frame, including the window decorations, must fit a 1366 × 768 screen.
    QVERIFY(w.frameGeometry().width() <= 1366 && w.frameGeometry().height() <= 768);
    test::screenshot(&w, QStringLiteral("TScanner_import"));
    TDlg_Scann_Open d(o.db(), p, c);
    d.show();
    test::screenshot(&d, QStringLiteral("TDlg_Scann_Open"));
    // The option list comes straight from the test device and is what the options dialog lays out.
    const QList<ScanOption> options = Scanner().options(QStringLiteral("test:0"));
    QVERIFY(!options.isEmpty());
    TScanOptions opt(options);
    opt.show();
    // Only the height is checked for the options dialog, which can grow with the number of
    // options.
    QVERIFY(opt.frameGeometry().height() <= 768);
    test::screenshot(&opt, QStringLiteral("TScanOptions"));
}

QTEST_MAIN(TstAttachments)
#include "tst_attachments.moc"
