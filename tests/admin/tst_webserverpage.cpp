// The settings' web server page: address and token empty until set, a plain
// http address refused unless it is this computer, the token never shown again.
#include "admin/WebServerPage.h"
#include "core/Config.h"
#include "core/Sql.h"
#include "core/TFData.h"
#include "support/ScriptedPrompter.h"
#include "support/TestDb.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

using namespace maktab;

// Each case sets the address and token fields, clicks save, and checks the saved address, TFData's
// BaseURL and the access token, plus the prompt that was shown.
class TstWebServerPage : public QObject {
    Q_OBJECT
private slots:
    // Unlike the office network test, no database password is set in the Config here; only the
    // connection opened from p is used.
    void init()
    {
        DbParams p;
        // The returned handle is kept in m_db so the connection stays open for the whole case.
        m_db = test::createOfficeDb(QStringLiteral("webpage"), &p);
        m_dir = std::make_unique<QTemporaryDir>();
        m_config = std::make_unique<Config>(m_dir->path() + QStringLiteral("/settings"));
        m_data = std::make_unique<TFData>(*m_config);
        QVERIFY(m_data->openConnection(p));
    }
    // The data object is released before the config it was built from; the stored handle is
    // dropped by assigning an empty QSqlDatabase.
    void cleanup()
    {
        m_data.reset();
        m_config.reset();
        m_db = QSqlDatabase();
    }

    // Accepted rows save all three values. Refused rows save none of them, not even the token.
    void addressIsSafeOrRefused_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("https") << "https://web.example.org/api/win_v1" << true;
        QTest::newRow("http loopback") << "http://127.0.0.1:8080/api/win_v1" << true;
        QTest::newRow("http other host") << "http://web.example.org/api/win_v1" << false;
        QTest::newRow("no scheme") << "web.example.org" << false;
        // Worked row: an empty address is accepted, so the config value and BaseURL are saved
        // empty while the token is saved as T-123.
        QTest::newRow("empty turns it off") << "" << true;
    }
    void addressIsSafeOrRefused()
    {
        QFETCH(QString, address);
        QFETCH(bool, accepted);
        WebServerPage page(*m_data);
        // A fresh page shows an empty address field, since nothing has been saved yet.
        QCOMPARE(page.findChild<QLineEdit *>(QStringLiteral("EdtWebAddress"))->text(), QString());
        page.findChild<QLineEdit *>(QStringLiteral("EdtWebAddress"))->setText(address);
        page.findChild<QLineEdit *>(QStringLiteral("EdtWebToken"))->setText(QStringLiteral("T-123"));
        test::ScriptedPrompter prompter;
        page.findChild<QPushButton *>(QStringLiteral("BtnSaveWebServer"))->click();
        // One expected value serves both outcomes: the typed address when accepted, an empty
        // string when refused.
        QCOMPARE(m_config->value(WebServerPage::addressKey()).toString(), accepted ? address : QString());
        QCOMPARE(m_data->BaseURL, accepted ? address : QString());
        QCOMPARE(m_data->GetAccessToken(), accepted ? QStringLiteral("T-123") : QString());
        QCOMPARE(prompter.messages().size(), 1);
        if (!accepted) {
            QVERIFY(prompter.messages().first().contains(QStringLiteral("https://")));
            // What was typed stays for correction.
            QCOMPARE(page.findChild<QLineEdit *>(QStringLiteral("EdtWebAddress"))->text(), address);
        } else {
            // The token is kept but never shown again.
            QCOMPARE(page.findChild<QLineEdit *>(QStringLiteral("EdtWebToken"))->text(), QString());
        }
    }

private:
    // Holds the connection handle returned by createOfficeDb until cleanup clears it.
    QSqlDatabase m_db;
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<Config> m_config;
    std::unique_ptr<TFData> m_data;
};

QTEST_MAIN(TstWebServerPage)
#include "tst_webserverpage.moc"
