#include "LoopbackSite.h"
#include "OfficeFixture.h"

#include "core/Sql.h"
#include "periphery/CourtLookup.h"
#include "periphery/EmbeddedBrowser.h"
#include "periphery/TGetInfSite.h"
#include "support/ScriptedPrompter.h"

#include <QApplication>
#include <QSignalSpy>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineView>
#include <QtTest>

using namespace maktab;

namespace {

// Milliseconds allowed for a page load, a pageChecked signal or a script answer.
constexpr int kLoadTimeout = 30000;

// Both fields start as "preset", so any other value shows that a fill took place.
const QString kForm = QStringLiteral("<form><input name=\"user\" value=\"preset\">"
                                     "<input name=\"pw\" type=\"password\" value=\"preset\"></form>");

// The value of the first element named `name`, or "<none>".
QString fieldValue(QWebEnginePage *page, const QString &name)
{
    // runJavaScript answers asynchronously, so the event loop runs until the callback sets done;
    // "<no answer>" is returned after kLoadTimeout.
    QString value;
    bool done = false;
    page->runJavaScript(QStringLiteral("(function (n) { var e = document.getElementsByName(n);"
                                       " return e.length ? e[0].value : '<none>'; })('%1')")
                            .arg(name),
                        [&](const QVariant &v) {
                            value = v.toString();
                            done = true;
                        });
    if (!QTest::qWaitFor([&] { return done; }, kLoadTimeout))
        return QStringLiteral("<no answer>");
    return value;
}

} // namespace

class TstCourtLookup : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void lookupPageFromTheSetting_data();
    void lookupPageFromTheSetting();
    void sameSite_data();
    void sameSite();
    void openingStampsTheCaseAndReadsItsLogin();
    void pagesGetTheLoginOnlyFromTheCourtSite_data();
    void pagesGetTheLoginOnlyFromTheCourtSite();
    void scriptChecksTheDocumentItself();
    void runFromTheCaseGrid();
    void runWithoutACourtSiteRefuses();
    void windowFitsTheScreen();

private:
    qint64 addCase(test::Office &office, int num, const QVariant &user, const QVariant &pass);

    // Court and other-host servers, created once in initTestCase and shared by every test.
    std::unique_ptr<test::LoopbackSite> m_court;
    std::unique_ptr<test::LoopbackSite> m_other;
};

void TstCourtLookup::initTestCase()
{
    // Kept as members so both servers outlive every window the tests open.
    m_court = std::make_unique<test::LoopbackSite>(QStringLiteral("127.0.0.1"));
    m_other = std::make_unique<test::LoopbackSite>(QStringLiteral("127.0.0.2"));
    // The "other" link is absolute and points at the second host, so following it leaves the court
    // site.
    const QString links = QStringLiteral("<a id=\"next\" href=\"/affaire/next\">next</a>"
                                         "<a id=\"nouser\" href=\"/nouser\">nouser</a>"
                                         "<a id=\"other\" href=\"%1\">other</a>")
                              .arg(m_other->url(QStringLiteral("/affaire/")).toString());
    m_court->setPage(QStringLiteral("/affaire/"), QStringLiteral("<html><body>") + kForm + links
                                                      + QStringLiteral("</body></html>"));
    m_court->setPage(QStringLiteral("/affaire/next"), QStringLiteral("<html><body>") + kForm
                                                          + QStringLiteral("</body></html>"));
    // /nouser has a pw field but no user field.
    m_court->setPage(QStringLiteral("/nouser"),
                     QStringLiteral("<html><body><input name=\"pw\" value=\"keep\"></body></html>"));
    m_other->setPage(QStringLiteral("/affaire/"), QStringLiteral("<html><body>") + kForm
                                                      + QStringLiteral("</body></html>"));
}

void TstCourtLookup::lookupPageFromTheSetting_data()
{
    QTest::addColumn<QString>("setting");
    QTest::addColumn<QString>("page");
    QTest::newRow("address with port") << "http://127.0.0.1:8080" << "http://127.0.0.1:8080/affaire/";
    // A bare host defaults to https and gets /affaire/ as its path.
    QTest::newRow("bare host is https") << "courts.example" << "https://courts.example/affaire/";
    QTest::newRow("host with port") << "courts.example:8443" << "https://courts.example:8443/affaire/";
    // Surrounding spaces, path and query are dropped and the host is lowercased.
    QTest::newRow("path and case ignored") << " https://Courts.Example/x?y=1 " << "https://courts.example/affaire/";
    // An empty setting or a non-http scheme gives an invalid URL.
    QTest::newRow("not set") << "" << "";
    QTest::newRow("other scheme") << "ftp://courts.example" << "";
}

void TstCourtLookup::lookupPageFromTheSetting()
{
    QFETCH(QString, setting);
    QFETCH(QString, page);
    const QUrl url = courtsite::lookupPage(setting);
    // An invalid URL is compared as an empty string, which is what the last two rows expect.
    QCOMPARE(url.isValid() ? url.toString() : QString(), page);
}

void TstCourtLookup::sameSite_data()
{
    QTest::addColumn<QString>("page");
    QTest::addColumn<bool>("same");
    QTest::newRow("another path") << "https://courts.example/affaire/42?x=1" << true;
    // 443 is the https default port, so it is the same origin as no port.
    QTest::newRow("explicit default port") << "https://courts.example:443/" << true;
    QTest::newRow("another host") << "https://evil.example/affaire/" << false;
    QTest::newRow("a sub-domain") << "https://a.courts.example/affaire/" << false;
    // The part before @ is user info, so the actual host is evil.example.
    QTest::newRow("host as user info") << "https://courts.example@evil.example/" << false;
    QTest::newRow("another port") << "https://courts.example:8443/affaire/" << false;
    // The same host over http differs in scheme and default port.
    QTest::newRow("plain http") << "http://courts.example/affaire/" << false;
    QTest::newRow("local file") << "file:///affaire/" << false;
}

void TstCourtLookup::sameSite()
{
    QFETCH(QString, page);
    QFETCH(bool, same);
    QCOMPARE(courtsite::sameSite(QUrl(page), courtsite::lookupPage(QStringLiteral("courts.example"))), same);
}

// Inserts case num for 2026 with the given site login, then reads back its af_Id by number and
// year; a null QVariant stores SQL NULL.
qint64 TstCourtLookup::addCase(test::Office &office, int num, const QVariant &user, const QVariant &pass)
{
    sql::exec(office.db(),
              QStringLiteral("INSERT INTO affaire (af_Num, af_Class, af_TypeClient, af_Client, af_objectife, "
                             "af_DateDossier, af_Contre, af_Anne, Af_Nature, af_user, af_Arch, af_NetUser, af_NetPass) "
                             "VALUES (?, 0, '', 1, '', '2026-01-05', 'خصم', 2026, 1, '1', 2, ?, ?)"),
              {num, user, pass});
    return sql::scalar(office.db(), QStringLiteral("SELECT af_Id FROM affaire WHERE af_Num = ? AND af_Anne = 2026"),
                       {num})
        .toLongLong();
}

void TstCourtLookup::openingStampsTheCaseAndReadsItsLogin()
{
    test::Office office;
    // Quotes and angle brackets in the password must come back unchanged.
    const qint64 withLogin = addCase(office, 1, QStringLiteral("u-17"), QStringLiteral("p'\"<x>"));
    // Null string variants leave the case with no stored login.
    const qint64 without = addCase(office, 2, QVariant(QMetaType(QMetaType::QString)), QVariant(QMetaType(QMetaType::QString)));
    CourtLookupStore store(office.db());

    // open() yields a value that tests true for both existing cases, even one with a NULL login,
    // and false for the unknown id 999999.
    const auto login = store.open(withLogin);
    QVERIFY(login);
    QCOMPARE(login->user, QStringLiteral("u-17"));
    QCOMPARE(login->password, QStringLiteral("p'\"<x>"));
    const auto none = store.open(without);
    QVERIFY(none);
    QVERIFY(none->user.isEmpty() && none->password.isEmpty());
    QVERIFY(!store.open(999999));

    // Seconds since af_dernier_up; a value of 0 to 59 means open() stamped each case with the
    // current time.
    const QString stamped = QStringLiteral("SELECT TIMESTAMPDIFF(SECOND, af_dernier_up, NOW()) FROM affaire WHERE af_Id = ?");
    for (qint64 id : {withLogin, without}) {
        const QVariant age = sql::scalar(office.db(), stamped, {id});
        QVERIFY(!age.isNull());
        QVERIFY(age.toInt() >= 0 && age.toInt() < 60);
    }
}

void TstCourtLookup::pagesGetTheLoginOnlyFromTheCourtSite_data()
{
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("pass");
    QTest::addColumn<QString>("link");   // followed after the lookup page; empty: stay
    QTest::addColumn<bool>("filled");
    QTest::addColumn<QString>("userValue");
    QTest::addColumn<QString>("pwValue");
    // The password mixes quotes, a backslash and </script>, so a fill script built without
    // escaping would break on it.
    const QString u = QStringLiteral("u-17"), p = QStringLiteral("p'\"\\</script>");
    QTest::newRow("lookup page") << u << p << "" << true << u << p;
    QTest::newRow("no stored login empties both") << "" << "" << "" << true << "" << "";
    QTest::newRow("another court page filled again") << u << p << "next" << true << u << p;
    // The other host is not the court site, so its fields keep their preset values.
    QTest::newRow("another host gets nothing") << u << p << "other" << false << "preset" << "preset";
    // A page without a user field is left alone, so pw keeps "keep".
    QTest::newRow("page without user untouched") << u << p << "nouser" << false << "<none>" << "keep";
}

void TstCourtLookup::pagesGetTheLoginOnlyFromTheCourtSite()
{
    QFETCH(QString, user);
    QFETCH(QString, pass);
    QFETCH(QString, link);
    QFETCH(bool, filled);
    QFETCH(QString, userValue);
    QFETCH(QString, pwValue);

    TGetInfSite window(m_court->url(QStringLiteral("/affaire/")), {user, pass});
    QSignalSpy checked(&window, &TGetInfSite::pageChecked);
    window.show();
    // pageChecked carries the page URL and whether the page was filled; the first signal arrives
    // for the lookup page itself.
    QTRY_COMPARE_WITH_TIMEOUT(checked.count(), 1, kLoadTimeout);
    QCOMPARE(checked.at(0).at(0).toUrl(), m_court->url(QStringLiteral("/affaire/")));
    QCOMPARE(checked.at(0).at(1).toBool(), true);
    QWebEnginePage *page = window.browser()->page();
    if (!link.isEmpty()) {
        // Clicking the link by id loads a new page, which must raise a second pageChecked.
        page->runJavaScript(QStringLiteral("document.getElementById('%1').click()").arg(link));
        QTRY_COMPARE_WITH_TIMEOUT(checked.count(), 2, kLoadTimeout);
    }
    QCOMPARE(checked.last().at(1).toBool(), filled);
    QCOMPARE(fieldValue(page, QStringLiteral("user")), userValue);
    QCOMPARE(fieldValue(page, QStringLiteral("pw")), pwValue);
}

void TstCourtLookup::scriptChecksTheDocumentItself()
{
    // Even run on a document of another site, the fill script writes nothing.
    QWebEngineProfile profile;
    QWebEnginePage page(&profile);
    QSignalSpy loaded(&page, &QWebEnginePage::loadFinished);
    page.load(m_other->url(QStringLiteral("/affaire/")));
    QTRY_COMPARE_WITH_TIMEOUT(loaded.count(), 1, kLoadTimeout);
    QVariant result;
    bool done = false;
    // Given the court origin, the script runs on the other host's page and must report false while
    // leaving the fields preset.
    page.runJavaScript(courtsite::fillScript({QStringLiteral("u"), QStringLiteral("p")},
                                             courtsite::origin(m_court->url())),
                       [&](const QVariant &v) {
                           result = v;
                           done = true;
                       });
    QTRY_VERIFY_WITH_TIMEOUT(done, kLoadTimeout);
    QCOMPARE(result.toBool(), false);
    QCOMPARE(fieldValue(&page, QStringLiteral("user")), QStringLiteral("preset"));
}

void TstCourtLookup::runFromTheCaseGrid()
{
    test::Office office;
    // Points the court site at the loopback court, so run() goes on to open the window.
    office.cfg.setCourtSite(m_court->url().toString());
    const qint64 id = addCase(office, 3, QStringLiteral("u-9"), QStringLiteral("s3"));
    test::ScriptedPrompter prompts;
    QString shownUser;
    // run() shows the window through the prompter; the callback waits for the first check, reads
    // the user field, then closes the window by rejecting it.
    prompts.answerDialog([&](QDialog *d) {
        auto *window = qobject_cast<TGetInfSite *>(d);
        QSignalSpy checked(window, &TGetInfSite::pageChecked);
        if (checked.wait(kLoadTimeout))
            shownUser = fieldValue(window->browser()->page(), QStringLiteral("user"));
        return int(QDialog::Rejected);
    });
    // The rejected window makes run() return false, yet the case is still stamped.
    QVERIFY(!TGetInfSite::run(*office.data, id, nullptr));
    QCOMPARE(prompts.asked().size(), size_t(1));
    QCOMPARE(prompts.asked().at(0).title, QStringLiteral("معلومات القضية في الموقع"));
    QCOMPARE(shownUser, QStringLiteral("u-9"));
    QVERIFY(!sql::scalar(office.db(), QStringLiteral("SELECT af_dernier_up FROM affaire WHERE af_Id = ?"), {id}).isNull());
}

void TstCourtLookup::runWithoutACourtSiteRefuses()
{
    test::Office office;
    const qint64 id = addCase(office, 4, QStringLiteral("u"), QStringLiteral("p"));
    test::ScriptedPrompter prompts;
    // Without a court site, run() shows one warning and returns false before stamping the case.
    QVERIFY(!TGetInfSite::run(*office.data, id, nullptr));
    QCOMPARE(prompts.asked().size(), size_t(1));
    QCOMPARE(prompts.asked().at(0).kind, QStringLiteral("warning"));
    QVERIFY(prompts.lastMessage().contains(QStringLiteral("عنوان موقع المحاكم")));
    QVERIFY(sql::scalar(office.db(), QStringLiteral("SELECT af_dernier_up FROM affaire WHERE af_Id = ?"), {id}).isNull());
}

// The window fits a 1366x768 screen; its picture goes to $MAKTAB_SCREENSHOT_DIR when set.
void TstCourtLookup::windowFitsTheScreen()
{
    TGetInfSite window(m_court->url(QStringLiteral("/affaire/")), {QStringLiteral("u-17"), QStringLiteral("p")});
    QSignalSpy checked(&window, &TGetInfSite::pageChecked);
    window.show();
    QTRY_COMPARE_WITH_TIMEOUT(checked.count(), 1, kLoadTimeout);
    QVERIFY(window.width() <= 1366 && window.height() <= 730);
    const QString dir = qEnvironmentVariable("MAKTAB_SCREENSHOT_DIR");
    if (dir.isEmpty())
        return;
    QTest::qWait(1500); // a page grabbed right after loading is still blank
    QVERIFY(window.grab().save(dir + QStringLiteral("/TGetInfSite.png")));
}

int main(int argc, char **argv)
{
    // Called before QApplication is constructed, so main is written out instead of using
    // QTEST_MAIN.
    periphery::prepareEmbeddedBrowser();
    QApplication app(argc, argv);
    TstCourtLookup tc;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&tc, argc, argv);
}

#include "tst_courtlookup.moc"
