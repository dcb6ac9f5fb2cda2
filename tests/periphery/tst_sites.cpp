/*
 * Exercises the saved-links window TSites, its edit dialog TADDSITE and the SiteStore table layer
 * against a fresh test office database. init seeds two links through SiteStore, sets their
 * creation times a minute apart so the list order is fixed, and only then opens the window.
 * cleanup destroys the window before the office. ScriptedPrompter scripts the answers to dialogs
 * and message boxes, and routing the http and https schemes to UrlCatcher catches browser
 * launches. Each check reads both the on-screen list and the tsites row, the latter through
 * column().
 */
#include "OfficeFixture.h"

#include "core/Sql.h"
#include "periphery/SiteStore.h"
#include "periphery/TADDSITE.h"
#include "periphery/TSites.h"
#include "support/ScriptedPrompter.h"

#include <QAbstractButton>
#include <QDesktopServices>
#include <QLineEdit>
#include <QListWidget>
#include <QSqlQuery>
#include <QtTest>

using namespace maktab;

// Catches the addresses handed to the web browser.
class UrlCatcher : public QObject {
    Q_OBJECT
public:
    // Every URL handed over for a routed scheme, in call order. Tests compare it to an exact list,
    // so a single activation must add exactly one entry.
    QList<QUrl> opened;
public slots:
    // The slot must keep the name "open": setUrlHandler finds it by that string, and renaming it
    // would quietly stop the capture.
    void open(const QUrl &url) { opened.append(url); }
};

// Each private slot is one QtTest case. A slot ending in _data feeds rows to the slot of the same
// name without the suffix, which runs once per row, with init and cleanup around every run.
class TstSites : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void storeKeepsDeletedRowsAndTheSaver();
    void addAndEditThroughTheDialog();
    void deleteAsksAndLeavesTheRow_data();
    void deleteAsksAndLeavesTheRow();
    void incompleteLinkIsRefused_data();
    void incompleteLinkIsRefused();
    void databaseErrorKeepsTheDialogOpen();
    void fieldsTakeTheirColumnLength();
    void nothingSelectedDoesNothing();
    void doubleClickOpensTheAddress_data();
    void doubleClickOpensTheAddress();
    void linkSavedElsewhereShowsOnActivation();
    void windowsFitTheScreen();

private:
    // Names shown in ListView1, from top to bottom. An item's text holds the name on its first
    // line, so only the part before the first newline is kept.
    QStringList listed() const;
    // Every item whose text starts with name becomes current in turn, so when several items share
    // the prefix the last one wins. A QVERIFY failure here returns only from this helper, but the
    // test is still marked failed.
    void select(const QString &name);
    // Presses a window button found by its object name, which runs its slot synchronously, as a
    // real click would.
    void click(const char *button) { m_window->findChild<QAbstractButton *>(QLatin1String(button))->click(); }
    QVariant column(const QString &name, const char *col) const
    {
        // Reads one column of the row with this name, whether or not that row is soft-deleted. The
        // column name is spliced into the SQL text while the row name is bound, so callers pass
        // only fixed column names. The cancelled-edit check reads an invalid result as "no such
        // row".
        return sql::scalar(m_office->db(),
                           QStringLiteral("SELECT %1 FROM tsites WHERE Sitenom = ?").arg(QLatin1String(col)), {name});
    }

    // A fresh office for every test case, so rows added or deleted by one case never reach the
    // next.
    std::unique_ptr<test::Office> m_office;
    std::unique_ptr<TSites> m_window;
};

// Fills and confirms the link dialog; returns its result.
static std::function<int(QDialog *)> typeLink(const QString &name, const QString &address)
{
    // Name and address are captured by value, so the callback outlives the caller's strings.
    // Clicking BtnOk lets the dialog validate the input and possibly refuse it; d->result() then
    // tells whether it really accepted.
    return [name, address](QDialog *d) {
        d->findChild<QLineEdit *>(QStringLiteral("EditNom"))->setText(name);
        d->findChild<QLineEdit *>(QStringLiteral("EditAdresse"))->setText(address);
        d->findChild<QAbstractButton *>(QStringLiteral("BtnOk"))->click();
        return d->result();
    };
}

void TstSites::init()
{
    m_office = std::make_unique<test::Office>();
    SiteStore store(m_office->db());
    store.add({{}, QStringLiteral("المحكمة العليا"), QStringLiteral("https://coursupreme.example")}, QStringLiteral("1"));
    store.add({{}, QStringLiteral("الجريدة الرسمية"), QStringLiteral("www.journal.example")}, QStringLiteral("1"));
    // Saved a minute apart, as the list orders by saving time.
    sql::exec(m_office->db(), QStringLiteral("UPDATE tsites SET created_at = NOW() - INTERVAL 2 MINUTE WHERE Sitenom = ?"),
              {QStringLiteral("المحكمة العليا")});
    // The first seed is the older one, so it lists first, and rows added later appear after both
    // seeds.
    sql::exec(m_office->db(), QStringLiteral("UPDATE tsites SET created_at = NOW() - INTERVAL 1 MINUTE WHERE Sitenom = ?"),
              {QStringLiteral("الجريدة الرسمية")});
    // The window is built after the timestamps are adjusted, so its first load already shows the
    // fixed order.
    m_window = std::make_unique<TSites>(*m_office->data);
    m_window->show();
}

void TstSites::cleanup()
{
    // The window goes first, while the database it reads from still exists.
    m_window.reset();
    m_office.reset();
}

QStringList TstSites::listed() const
{
    QStringList names;
    auto *list = m_window->findChild<QListWidget *>(QStringLiteral("ListView1"));
    for (int i = 0; i < list->count(); ++i)
        names << list->item(i)->text().section(QLatin1Char('\n'), 0, 0);
    return names;
}

void TstSites::select(const QString &name)
{
    auto *list = m_window->findChild<QListWidget *>(QStringLiteral("ListView1"));
    for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->text().startsWith(name))
            list->setCurrentRow(i);
    QVERIFY(!m_window->selectedId().isEmpty());
}

// Uses SiteStore alone. list() returns only live rows, each with a stored id. update() records the
// saving user in siteuser (2 here, against the seeds' 1). softDelete() sets deleted = 1 instead of
// removing the row, so column() still finds it.
void TstSites::storeKeepsDeletedRowsAndTheSaver()
{
    SiteStore store(m_office->db());
    QList<SiteRecord> rows = store.list();
    QCOMPARE(rows.size(), 2);
    QVERIFY(!rows[0].id.isEmpty() && rows[0].id != QLatin1String("-1"));
    rows[1].address = QStringLiteral("https://joradp.example");
    store.update(rows[1], QStringLiteral("2"));
    QCOMPARE(column(rows[1].name, "siteuser").toInt(), 2);
    store.softDelete(rows[0].id);
    rows = store.list();
    QCOMPARE(rows.size(), 1);
    // The survivor is the second seed with its new address, which confirms both the update and
    // which row was deleted.
    QCOMPARE(rows[0].address, QStringLiteral("https://joradp.example"));
    QCOMPARE(column(QStringLiteral("المحكمة العليا"), "deleted").toInt(), 1);
}

// A dialog save appends the new link after the two seeds and stamps its row with siteuser 1.
void TstSites::addAndEditThroughTheDialog()
{
    test::ScriptedPrompter prompts;
    prompts.answerDialog(typeLink(QStringLiteral("مجلس الدولة"), QStringLiteral("https://conseil.example")));
    click("btnAdd");
    QCOMPARE(listed(), (QStringList{QStringLiteral("المحكمة العليا"), QStringLiteral("الجريدة الرسمية"),
                                    QStringLiteral("مجلس الدولة")}));
    QCOMPARE(column(QStringLiteral("مجلس الدولة"), "siteuser").toInt(), 1);

    // Edit shows the selected link's values and saves the change.
    select(QStringLiteral("الجريدة الرسمية"));
    // These are read before typeLink overwrites the fields, which shows that Edit fills them from
    // the selected row.
    QString shownName, shownAddress;
    prompts.answerDialog([&](QDialog *d) {
        shownName = d->findChild<QLineEdit *>(QStringLiteral("EditNom"))->text();
        shownAddress = d->findChild<QLineEdit *>(QStringLiteral("EditAdresse"))->text();
        return typeLink(QStringLiteral("الجريدة"), QStringLiteral("https://jo.example"))(d);
    });
    click("btnEdit");
    QCOMPARE(shownName, QStringLiteral("الجريدة الرسمية"));
    QCOMPARE(shownAddress, QStringLiteral("www.journal.example"));
    QVERIFY(listed().contains(QStringLiteral("الجريدة")));
    QCOMPARE(column(QStringLiteral("الجريدة"), "Siteadd").toString(), QStringLiteral("https://jo.example"));
    // There are still three rows: the edit updated the row in place instead of adding one.
    QCOMPARE(sql::scalar(m_office->db(), QStringLiteral("SELECT COUNT(*) FROM tsites")).toInt(), 3);

    // A cancelled edit changes nothing.
    select(QStringLiteral("الجريدة"));
    // Returns Rejected without pressing OK, as when the user closes the dialog. The typed name
    // must not be saved, and no message box may appear.
    prompts.answerDialog([](QDialog *d) {
        d->findChild<QLineEdit *>(QStringLiteral("EditNom"))->setText(QStringLiteral("لا يحفظ"));
        return int(QDialog::Rejected);
    });
    click("btnEdit");
    QVERIFY(!column(QStringLiteral("لا يحفظ"), "siteid").isValid());
    QVERIFY(prompts.messages().isEmpty());
}

void TstSites::deleteAsksAndLeavesTheRow_data()
{
    QTest::addColumn<bool>("confirmed");
    QTest::newRow("confirmed") << true;
    QTest::newRow("cancelled") << false;
}

void TstSites::deleteAsksAndLeavesTheRow()
{
    // The scripted answer picks the branch. Confirmed removes the link from the list and sets
    // deleted = 1; cancelled changes neither. In both cases the question text must be shown.
    QFETCH(bool, confirmed);
    test::ScriptedPrompter prompts;
    prompts.answerConfirm(confirmed);
    select(QStringLiteral("المحكمة العليا"));
    click("btnDelete");
    QCOMPARE(prompts.lastMessage(), QStringLiteral("هل تريد ازالة الموقع من القائمة"));
    QCOMPARE(listed().contains(QStringLiteral("المحكمة العليا")), !confirmed);
    QCOMPARE(column(QStringLiteral("المحكمة العليا"), "deleted").toInt(), confirmed ? 1 : 0);
}

void TstSites::incompleteLinkIsRefused_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("message");
    // A name made only of spaces counts as missing, so the name is expected to be trimmed before
    // it is tested.
    QTest::newRow("no name") << "  " << "https://x.example" << "اكتب اسم الموقع";
    QTest::newRow("no address") << "موقع" << "" << "اكتب رابط الموقع";
    // The four bad-address rows below (plain text, a non-web scheme, a script scheme, no host) all
    // expect this same message.
    const QString notALink = QStringLiteral("ليس هذا رابط موقع: اكتب عنوانا يبدأ بـ http:// أو https:// أو اسم الموقع مثل www.example.dz");
    QTest::newRow("not an address") << "موقع" << "ليس رابطا %% <>" << notALink;
    QTest::newRow("other scheme") << "موقع" << "ftp://files.example" << notALink;
    QTest::newRow("script") << "موقع" << "javascript:alert(1)" << notALink;
    QTest::newRow("no host") << "موقع" << "https://" << notALink;
}

void TstSites::incompleteLinkIsRefused()
{
    QFETCH(QString, name);
    QFETCH(QString, address);
    QFETCH(QString, message);
    test::ScriptedPrompter prompts;
    // Read inside the callback, right after OK. A refused save must leave the dialog visible with
    // its message, and the table must keep only its two seeds.
    bool stayedOpen = false;
    prompts.answerDialog([&](QDialog *d) {
        const int r = typeLink(name, address)(d);
        stayedOpen = d->isVisible();
        return r;
    });
    click("btnAdd");
    QVERIFY(stayedOpen);
    QCOMPARE(prompts.lastMessage(), message);
    QCOMPARE(sql::scalar(m_office->db(), QStringLiteral("SELECT COUNT(*) FROM tsites")).toInt(), 2);
}

void TstSites::databaseErrorKeepsTheDialogOpen()
{
    test::ScriptedPrompter prompts;
    // Renaming the table makes the insert fail while the connection stays open. The rename back
    // comes before any QVERIFY, so a failed check cannot leave later tests without tsites.
    sql::execPlain(m_office->db(), QStringLiteral("RENAME TABLE tsites TO tsites_away"));
    QString kept;
    bool stayedOpen = false;
    prompts.answerDialog([&](QDialog *d) {
        const int r = typeLink(QStringLiteral("موقع"), QStringLiteral("https://x.example"))(d);
        stayedOpen = d->isVisible();
        // The typed address must still be in the field after the failure, so the user loses
        // nothing.
        kept = d->findChild<QLineEdit *>(QStringLiteral("EditAdresse"))->text();
        return r;
    });
    click("btnAdd");
    sql::execPlain(m_office->db(), QStringLiteral("RENAME TABLE tsites_away TO tsites"));
    QVERIFY(stayedOpen);
    QCOMPARE(kept, QStringLiteral("https://x.example"));
    // The second recorded prompt follows the dialog itself. Its main text must not expose the
    // table name, which appears only in the detail.
    const auto &error = prompts.asked().at(1);
    QCOMPARE(error.kind, QStringLiteral("error"));
    QVERIFY(!error.text.contains(QLatin1String("tsites")));
    QVERIFY(error.detail.contains(QLatin1String("tsites")));
}

void TstSites::fieldsTakeTheirColumnLength()
{
    TADDSITE dlg(m_office->db());
    QCOMPARE(dlg.findChild<QLineEdit *>(QStringLiteral("EditNom"))->maxLength(), 30);
    QCOMPARE(dlg.findChild<QLineEdit *>(QStringLiteral("EditAdresse"))->maxLength(), 50);
}

void TstSites::nothingSelectedDoesNothing()
{
    test::ScriptedPrompter prompts;
    UrlCatcher catcher;
    // Installed before anything runs, so a stray open would be caught. It is removed before the
    // checks, so a failing QVERIFY cannot leave it in place for later cases.
    QDesktopServices::setUrlHandler(QStringLiteral("https"), &catcher, "open");
    // With the selection cleared, Edit, Delete and openSelected must all return without a prompt,
    // a browser call or a change to the list.
    m_window->findChild<QListWidget *>(QStringLiteral("ListView1"))->clearSelection();
    click("btnEdit");
    click("btnDelete");
    m_window->openSelected();
    QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
    QVERIFY(prompts.asked().empty());
    QVERIFY(catcher.opened.isEmpty());
    QCOMPARE(listed().size(), 2);
}

void TstSites::doubleClickOpensTheAddress_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QUrl>("opened");
    QTest::newRow("full address") << "المحكمة العليا" << QUrl(QStringLiteral("https://coursupreme.example"));
    QTest::newRow("host only") << "الجريدة الرسمية" << QUrl(QStringLiteral("http://www.journal.example"));
}

void TstSites::doubleClickOpensTheAddress()
{
    QFETCH(QString, name);
    QFETCH(QUrl, opened);
    UrlCatcher catcher;
    QDesktopServices::setUrlHandler(QStringLiteral("https"), &catcher, "open");
    // Both schemes are routed, so the host-only row's http URL is caught as well instead of
    // reaching a real browser.
    QDesktopServices::setUrlHandler(QStringLiteral("http"), &catcher, "open");
    select(name);
    auto *list = m_window->findChild<QListWidget *>(QStringLiteral("ListView1"));
    const QRect r = list->visualItemRect(list->currentItem());
    // A real double click: press and release, then the second press.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, r.center());
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, r.center());
    QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
    QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
    // An exact one-element list: the click pair must open the address once, not twice.
    QCOMPARE(catcher.opened, QList<QUrl>{opened});
}

void TstSites::linkSavedElsewhereShowsOnActivation()
{
    // Saved by user 2 directly into the table, behind the window's back, so the window does not
    // show it until it reloads.
    SiteStore(m_office->db()).add({{}, QStringLiteral("النقابة"), QStringLiteral("https://barreau.example")},
                                  QStringLiteral("2"));
    QVERIFY(!listed().contains(QStringLiteral("النقابة")));
    // Sending WindowActivate directly triggers the window's reload without relying on a real
    // change of focus.
    QEvent activate(QEvent::WindowActivate);
    QCoreApplication::sendEvent(m_window.get(), &activate);
    QVERIFY(listed().contains(QStringLiteral("النقابة")));

    // A failure then keeps the list and shows nothing: an error box closing
    // would activate the window again, without end.
    test::ScriptedPrompter prompts;
    sql::execPlain(m_office->db(), QStringLiteral("RENAME TABLE tsites TO tsites_away"));
    QCoreApplication::sendEvent(m_window.get(), &activate);
    sql::execPlain(m_office->db(), QStringLiteral("RENAME TABLE tsites_away TO tsites"));
    QVERIFY(prompts.asked().empty());
    // Three rows are still listed: the failed reload left the earlier list in place.
    QCOMPARE(listed().size(), 3);
}

// Both windows fit a 1366x768 screen; pictures go to $MAKTAB_SCREENSHOT_DIR when set.
void TstSites::windowsFitTheScreen()
{
    // setRecord fills the fields the way an edit would, so the dialog is measured and captured
    // with content.
    TADDSITE dlg(m_office->db(), m_window.get());
    dlg.setRecord({{}, QStringLiteral("المحكمة العليا"), QStringLiteral("https://coursupreme.example")});
    dlg.show();
    const QString dir = qEnvironmentVariable("MAKTAB_SCREENSHOT_DIR");
    for (QWidget *w : {static_cast<QWidget *>(m_window.get()), static_cast<QWidget *>(&dlg)}) {
        // Width may use the full 1366 while height is held to 730. The object name tells which
        // widget failed.
        QVERIFY2(w->width() <= 1366 && w->height() <= 730, qPrintable(w->objectName()));
        // Screenshots are written only when the variable is set, one file per widget, named after
        // its object name.
        if (!dir.isEmpty())
            QVERIFY(w->grab().save(dir + QLatin1Char('/') + w->objectName() + QStringLiteral(".png")));
    }
}

QTEST_MAIN(TstSites)
#include "tst_sites.moc"
