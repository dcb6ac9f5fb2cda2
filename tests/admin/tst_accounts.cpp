/*
 * Tests the account and settings dialogs against a fresh office database for each test. init()
 * creates the database, a Config in a temporary folder and a TFData connection, then logs in as
 * account 1. cleanup() tears these down in reverse order. Each test builds a window and scripts
 * the dialog, file and confirm answers through a ScriptedPrompter. It then clicks buttons found by
 * object name and checks the prompts raised and the rows written. In the seeded database there are
 * two accounts: 1 is a lawyer and 2 is an assistant.
 */
#include "OfficeFixture.h"
#include "admin/AdminTexts.h"
#include "admin/TADD_USER.h"
#include "admin/TChangeCompt.h"
#include "admin/TChangePass.h"
#include "admin/TDirForm.h"
#include "admin/TFCHANGEUSER.h"
#include "admin/TFChoixClose.h"
#include "admin/TFSetting.h"
#include "core/Config.h"
#include "core/Password.h"
#include "core/TFData.h"
#include "support/ScriptedPrompter.h"
#include "support/TestDb.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QSqlQueryModel>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QtTest>

using namespace maktab;

namespace {

// The widget type defaults to QPushButton, so button lookups need no template argument. A missing
// object name aborts the run at once, so a crash on a null pointer never hides the cause.
template <typename T = QPushButton>
T *child(QObject *w, const char *name)
{
    T *c = w->findChild<T *>(QLatin1String(name));
    if (!c)
        qFatal("no child %s", name);
    return c;
}

// Fills the account dialog, presses its confirm button and returns its result.
std::function<int(QDialog *)> fillAccount(const QString &name, const QString &pass, int type)
{
    // The values are captured by copy, so the returned closure can outlive the arguments. `type`
    // is the index in the class combo box.
    return [=](QDialog *d) {
        child<QLineEdit>(d, "DBEdit1")->setText(name);
        child<QLineEdit>(d, "DBEdit2")->setText(pass);
        child<QComboBox>(d, "sComboBox1")->setCurrentIndex(type);
        // The result is read right after the click, so a dialog that refused the input and stayed
        // open reports its current result instead of Accepted.
        child(d, "sButton1")->click();
        return d->result();
    };
}

} // namespace

class TstAccounts : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void assistantIsRefused_data();
    void assistantIsRefused();
    void editAssistantShowsItsClass();
    void addAccount_data();
    void addAccount();
    void addRefusesEmptyFields_data();
    void addRefusesEmptyFields();
    void editKeepsPasswordAndPhoto();
    void deleteKeepsCasesOwner();
    void changePasswordAcceptsAnyCurrent_data();
    void changePasswordAcceptsAnyCurrent();
    void changeName();
    void accountChoice_data();
    void accountChoice();
    void settingsHeading();
    void settingsListsChambersAndTemplates();
    void calendarPageLoadsAndSavesTheRestDays();
    void closingAndFolderDialogs();
    void screenshot();

private:
    void loginAs(int id);
    void selectUser(TFSetting &w, int id);

    QTemporaryDir m_cfgDir;
    std::unique_ptr<Config> m_config;
    std::unique_ptr<TFData> m_data;
    QSqlDatabase m_db;
};

void TstAccounts::init()
{
    DbParams p;
    // Each test gets its own database from createOfficeDb. Its parameters are filled into `p` so
    // TFData can open a connection to the same database.
    m_db = test::createOfficeDb(QStringLiteral("office"), &p);
    m_config = std::make_unique<Config>(m_cfgDir.path());
    m_data = std::make_unique<TFData>(*m_config);
    QVERIFY(m_data->openConnection(p));
    loginAs(1);
}

void TstAccounts::cleanup()
{
    // The objects are released in reverse order of creation. TFData goes before the Config it was
    // built from.
    m_data.reset();
    m_config.reset();
    // Dropping the handle releases this copy of the connection before the next test builds its
    // own.
    m_db = QSqlDatabase();
}

void TstAccounts::loginAs(int id)
{
    const QString name = sql::scalar(m_db, QStringLiteral("SELECT Us_Nom FROM `user` WHERE Us_id = ?"), {id}).toString();
    // Sets the session's account from the id and the stored name, the way a login would.
    m_data->SetUserInf(QString::number(id), name, QStringLiteral("0"));
}

void TstAccounts::selectUser(TFSetting &w, int id)
{
    // Page 1 holds the account grid, so it is shown before the grid is searched.
    child<QTabWidget>(&w, "sPageControl1")->setCurrentIndex(1);
    auto *grid = child<QTableView>(&w, "DBGrid1");
    for (int r = 0; r < grid->model()->rowCount(); ++r)
        if (grid->model()->index(r, 0).data().toInt() == id) {
            // The row is found by the id in column 0, and column 1 is selected. A missing id
            // aborts with the id in the message.
            grid->setCurrentIndex(grid->model()->index(r, 1));
            return;
        }
    qFatal("account %d not listed", id);
}

void TstAccounts::assistantIsRefused_data()
{
    QTest::addColumn<QString>("button");
    QTest::newRow("add") << "sButton2";
    QTest::newRow("edit") << "sButton3";
    QTest::newRow("delete") << "sButton4";
}

void TstAccounts::assistantIsRefused()
{
    QFETCH(QString, button);
    // Account 2 is the assistant, so every account action must be refused for it.
    loginAs(2);
    TFSetting w(*m_data);
    selectUser(w, 1);
    test::ScriptedPrompter prompts;
    child(&w, button.toLatin1().constData())->click();
    // Exactly one prompt, a warning with the refusal text, and still two accounts: no dialog
    // opened and nothing was written.
    QCOMPARE(prompts.asked().size(), size_t(1));
    QCOMPARE(prompts.asked().front().kind, QStringLiteral("warning"));
    QCOMPARE(prompts.lastMessage(), admin_texts::assistantRefusal());
    QCOMPARE(sql::scalar(m_db, QStringLiteral("SELECT COUNT(*) FROM `user`")).toInt(), 2);
}

void TstAccounts::calendarPageLoadsAndSavesTheRestDays()
{
    TFSetting w(*m_data);
    w.show();
    auto *tabs = child<QTabWidget>(&w, "sPageControl1");
    // The calendar page is chosen by widget, not by index, so the test does not depend on its tab
    // position.
    tabs->setCurrentWidget(child<QWidget>(&w, "HolidaysPage"));
    // The office's rest days as stored (Friday and Saturday), and its holidays.
    QVERIFY(child<QCheckBox>(&w, "chkRest5")->isChecked());
    QVERIFY(child<QCheckBox>(&w, "chkRest6")->isChecked());
    QVERIFY(!child<QCheckBox>(&w, "chkRest1")->isChecked());
    QVERIFY(child<QTableView>(&w, "gridHolidays")->model()->rowCount() > 0);
    // The prompter is in place before the save, so any message the save raises is answered by the
    // script.
    test::ScriptedPrompter prompts;
    child(&w, "btnSaveCalendar")->click();
    // The boxes are saved as they were loaded, and the stored value must then be 48.
    QCOMPARE(sql::scalar(m_db, QStringLiteral("SELECT cal_rest_days FROM office_calendar")).toInt(), 48);
    // The other pages still load theirs.
    tabs->setCurrentIndex(0);
    tabs->setCurrentIndex(1);
    QVERIFY(child<QTableView>(&w, "DBGrid1")->model()->rowCount() >= 2);
}

void TstAccounts::editAssistantShowsItsClass()
{
    TFSetting w(*m_data);
    selectUser(w, 2);
    test::ScriptedPrompter prompts;
    QString shown;
    // The dialog is rejected after its class is read, so the edit saves nothing.
    prompts.answerDialog([&](QDialog *d) {
        shown = child<QComboBox>(d, "sComboBox1")->currentText();
        return int(QDialog::Rejected);
    });
    child(&w, "sButton3")->click();
    QCOMPARE(shown, QStringLiteral("مســـاعد"));
}

void TstAccounts::addAccount_data()
{
    QTest::addColumn<bool>("choosePhoto");
    QTest::newRow("default photo") << false;
    QTest::newRow("chosen photo") << true;
}

void TstAccounts::addAccount()
{
    QFETCH(bool, choosePhoto);
    QTemporaryDir dir;
    // An Arabic file name checks that the photo path handles non-ASCII names.
    const QString jpg = dir.filePath(QStringLiteral("صورة.jpg"));
    QImage img(40, 30, QImage::Format_RGB32);
    img.fill(Qt::darkGreen);
    QVERIFY(img.save(jpg, "JPG"));
    QByteArray jpgBytes;
    {
        QFile f(jpg);
        QVERIFY(f.open(QIODevice::ReadOnly));
        // The exact file bytes are kept so the stored BLOB can be compared byte for byte.
        jpgBytes = f.readAll();
    }

    TFSetting w(*m_data);
    test::ScriptedPrompter prompts;
    // The file answer is queued before the click, so the photo link inside the dialog gets it.
    if (choosePhoto)
        prompts.answerFile(jpg);
    prompts.answerDialog([&](QDialog *d) {
        if (choosePhoto)
            child(d, "LinkPhoto")->click();
        return fillAccount(QStringLiteral("الاستاذة سعاد"), QStringLiteral("s3cret"), 0)(d);
    });
    child(&w, "sButton2")->click();
    // No message at all means the add went through without any refusal.
    QCOMPARE(prompts.messages(), QStringList());
    if (choosePhoto)
        QCOMPARE(prompts.asked().at(1).text, QStringLiteral("JPEG PHOTO (*.jpg)"));

    QSqlQuery q = sql::exec(m_db, QStringLiteral("SELECT Us_pass, us_Type, photo FROM `user` WHERE Us_Nom = ?"),
                            {QStringLiteral("الاستاذة سعاد")});
    QVERIFY(q.next());
    // The stored password must differ from the typed one and still verify against it, so it is
    // kept as a hash, not as plain text.
    QVERIFY(q.value(0).toString() != QStringLiteral("s3cret"));
    QVERIFY(password::verify(q.value(0).toString(), QStringLiteral("s3cret")));
    QCOMPARE(q.value(1).toInt(), 0);
    // Without a chosen photo, the account gets TADD_USER::defaultPhoto(), and the next line checks
    // that those bytes decode as a JPEG.
    QCOMPARE(q.value(2).toByteArray(), choosePhoto ? jpgBytes : TADD_USER::defaultPhoto());
    QVERIFY(QImage::fromData(TADD_USER::defaultPhoto(), "JPG").width() > 0);
    // The new account is listed.
    auto *grid = child<QTableView>(&w, "DBGrid1");
    // Two seeded accounts plus the new one.
    QCOMPARE(grid->model()->rowCount(), 3);
}

void TstAccounts::addRefusesEmptyFields_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("pass");
    QTest::addColumn<QString>("message");
    QTest::newRow("empty name") << "" << "pw" << admin_texts::emptyName();
    // A name made only of spaces is refused with the same message as an empty name.
    QTest::newRow("blank name") << "   " << "pw" << admin_texts::emptyName();
    QTest::newRow("empty password") << "سليم" << "" << admin_texts::emptyPassword();
}

void TstAccounts::addRefusesEmptyFields()
{
    QFETCH(QString, name);
    QFETCH(QString, pass);
    QFETCH(QString, message);
    TFSetting w(*m_data);
    test::ScriptedPrompter prompts;
    bool stayedOpen = false;
    prompts.answerDialog([&](QDialog *d) {
        // Class index 1 is used here. The refusal must come from the empty field, whatever the
        // class.
        fillAccount(name, pass, 1)(d);
        // Visibility is read right after the confirm click, while the dialog is still inside its
        // own callback.
        stayedOpen = d->isVisible();
        return int(QDialog::Rejected);
    });
    child(&w, "sButton2")->click();
    QVERIFY(stayedOpen);
    QCOMPARE(prompts.messages(), QStringList{message});
    // The account count stays 2, so nothing was inserted.
    QCOMPARE(sql::scalar(m_db, QStringLiteral("SELECT COUNT(*) FROM `user`")).toInt(), 2);
}

void TstAccounts::editKeepsPasswordAndPhoto()
{
    // The stored photo is set to something other than the default, so an edit that reset it to the
    // default would show up.
    const QByteArray photo = TADD_USER::defaultPhoto() + "x";
    sql::exec(m_db, QStringLiteral("UPDATE `user` SET photo = ? WHERE Us_id = 2"), {photo});
    const QString hashBefore = sql::scalar(m_db, QStringLiteral("SELECT Us_pass FROM `user` WHERE Us_id = 2")).toString();
    TFSetting w(*m_data);
    selectUser(w, 2);
    test::ScriptedPrompter prompts;
    QString shownName;
    prompts.answerDialog([&](QDialog *d) {
        shownName = child<QLineEdit>(d, "DBEdit1")->text();
        // An empty password field means the stored hash is kept.
        return fillAccount(QStringLiteral("المساعدة"), QString(), 0)(d);
    });
    child(&w, "sButton3")->click();
    QCOMPARE(shownName, QStringLiteral("المساعد"));
    QCOMPARE(prompts.messages(), QStringList());
    QSqlQuery q = sql::exec(m_db, QStringLiteral("SELECT Us_Nom, Us_pass, us_Type, photo FROM `user` WHERE Us_id = 2"));
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toString(), QStringLiteral("المساعدة"));
    QCOMPARE(q.value(1).toString(), hashBefore);
    QCOMPARE(q.value(2).toInt(), 0);
    // The name and class change, while the hash and the photo stay exactly as they were.
    QCOMPARE(q.value(3).toByteArray(), photo);

    // A typed password replaces the stored one.
    prompts.answerDialog(fillAccount(QStringLiteral("المساعدة"), QStringLiteral("new-pass"), 1));
    // The second edit runs on the same window and row, so the selection survives the first edit.
    child(&w, "sButton3")->click();
    QVERIFY(password::verify(sql::scalar(m_db, QStringLiteral("SELECT Us_pass FROM `user` WHERE Us_id = 2")).toString(),
                             QStringLiteral("new-pass")));
}

void TstAccounts::deleteKeepsCasesOwner()
{
    // The seed gives the office a case, and that case is then handed to account 2.
    test::seedOffice(m_db, 10);
    sql::exec(m_db, QStringLiteral("UPDATE affaire SET af_user = '2'"));
    TFSetting w(*m_data);
    test::ScriptedPrompter prompts;

    // Cancelling the confirmation keeps the account.
    selectUser(w, 2);
    // The confirmation is answered no, and the account must still exist afterwards.
    prompts.answerConfirm(false);
    child(&w, "sButton4")->click();
    QCOMPARE(prompts.asked().back().kind, QStringLiteral("confirm"));
    // The confirmation names the account being deleted.
    QVERIFY(prompts.asked().back().text.contains(QStringLiteral("المساعد")));
    QCOMPARE(sql::scalar(m_db, QStringLiteral("SELECT COUNT(*) FROM `user` WHERE Us_id = 2")).toInt(), 1);

    prompts.answerConfirm(true);
    child(&w, "sButton4")->click();
    QCOMPARE(sql::scalar(m_db, QStringLiteral("SELECT COUNT(*) FROM `user` WHERE Us_id = 2")).toInt(), 0);
    // The case still names account 2 as its owner, so deleting an account neither deletes its
    // cases nor reassigns them.
    QCOMPARE(sql::scalar(m_db, QStringLiteral("SELECT af_user FROM affaire")).toString(), QStringLiteral("2"));
    // One account is left in the grid, which was refreshed after the delete.
    QCOMPARE(child<QTableView>(&w, "DBGrid1")->model()->rowCount(), 1);

    // The logged-in account cannot delete itself.
    prompts.clear();
    selectUser(w, 1);
    child(&w, "sButton4")->click();
    QCOMPARE(prompts.asked().size(), size_t(1));
    QCOMPARE(prompts.asked().front().kind, QStringLiteral("warning"));
    QCOMPARE(sql::scalar(m_db, QStringLiteral("SELECT COUNT(*) FROM `user` WHERE Us_id = 1")).toInt(), 1);
}

void TstAccounts::changePasswordAcceptsAnyCurrent_data()
{
    QTest::addColumn<QString>("current");
    QTest::newRow("empty current") << "";
    QTest::newRow("wrong current") << "not-it";
}

void TstAccounts::changePasswordAcceptsAnyCurrent()
{
    QFETCH(QString, current);
    // No login change here: account 1 changes its own password through TChangePass.
    test::ScriptedPrompter prompts;
    bool openWhileEmpty = false;
    QString warning;
    prompts.answerDialog([&](QDialog *d) {
        warning = d->findChild<QLabel *>(QStringLiteral("sLabel3"))->text();
        // The current-password field gets an empty or a wrong value, and neither blocks the
        // change.
        child<QLineEdit>(d, "sEdit1")->setText(current);
        child(d, "sButton1")->click();   // nothing typed yet: stays open
        openWhileEmpty = d->isVisible() && d->result() != QDialog::Accepted;
        child<QLineEdit>(d, "sEdit2")->setText(QStringLiteral("جديدة 2024"));
        child(d, "sButton1")->click();
        return d->result();
    });
    QVERIFY(TChangePass::run(*m_data, nullptr));
    QVERIFY(openWhileEmpty);
    // The dialog's warning label must open with this fixed text.
    QVERIFY(warning.startsWith(QStringLiteral("حذاري : سيتم تطبيق هذه التغييرات")));
    const QString stored = sql::scalar(m_db, QStringLiteral("SELECT Us_pass FROM `user` WHERE Us_id = 1")).toString();
    QVERIFY(password::verify(stored, QStringLiteral("جديدة 2024")));
    // The other account keeps the default password.
    QVERIFY(password::verify(sql::scalar(m_db, QStringLiteral("SELECT Us_pass FROM `user` WHERE Us_id = 2")).toString(),
                             QString::fromLatin1(password::kDefault)));
}

void TstAccounts::changeName()
{
    test::ScriptedPrompter prompts;
    QString shownName;
    prompts.answerDialog([&](QDialog *d) {
        // The label shows the name stored for account 1 before any change.
        shownName = child<QLabel>(d, "LblCurrentName")->text();
        child(d, "sButton1")->click();
        if (d->result() == QDialog::Accepted)
            return int(QDialog::Accepted);   // would be wrong: the name was empty
        child<QLineEdit>(d, "sEdit1")->setText(QStringLiteral("الاستاذ كريم"));
        child(d, "sButton1")->click();
        return d->result();
    });
    QVERIFY(TFCHANGEUSER::run(*m_data, nullptr));
    QCOMPARE(shownName, QStringLiteral("المحامي 1"));
    QCOMPARE(sql::scalar(m_db, QStringLiteral("SELECT Us_Nom FROM `user` WHERE Us_id = 1")).toString(),
             QStringLiteral("الاستاذ كريم"));

    // Cancelling changes nothing.
    prompts.answerDialog([](QDialog *) { return int(QDialog::Rejected); });
    // The rejected dialog makes run() return false.
    QVERIFY(!TFCHANGEUSER::run(*m_data, nullptr));
}

void TstAccounts::accountChoice_data()
{
    QTest::addColumn<int>("account");
    QTest::addColumn<QString>("selected");
    QTest::newRow("lawyer") << 1 << "المحامي 1";
    // An assistant starts on the all-cases entry, and a lawyer starts on its own name.
    QTest::newRow("assistant") << 2 << "جميع قضايا المكتب";
}

void TstAccounts::accountChoice()
{
    QFETCH(int, account);
    QFETCH(QString, selected);
    AccountRecord second;
    second.name = QStringLiteral("محام ثان");
    second.password = QStringLiteral("x");
    // A second lawyer account is added, so the list holds more than the logged-in account.
    AccountStore(m_db).add(second);
    loginAs(account);
    test::ScriptedPrompter prompts;
    QStringList items;
    QString shown;
    prompts.answerDialog([&](QDialog *d) {
        auto *list = child<QComboBox>(d, "sComboBox1");
        for (int i = 0; i < list->count(); ++i)
            items << list->itemText(i);
        shown = list->currentText();
        child(d, "sButton1")->click();
        return d->result();
    });
    QVERIFY(TChangeCompt::run(*m_data, nullptr));
    // The all-cases entry comes first, followed by the account names in this order.
    QCOMPARE(items, (QStringList{QStringLiteral("جميع قضايا المكتب"), QStringLiteral("المحامي 1"), QStringLiteral("محام ثان")}));
    QCOMPARE(shown, selected);
    // The confirmation message ends with the chosen entry.
    QCOMPARE(prompts.lastMessage(), QStringLiteral("تم تغيير الحساب الى ") + selected);
}

void TstAccounts::settingsHeading()
{
    TFSetting w(*m_data);
    w.show();
    QCOMPARE(w.windowTitle(), QStringLiteral("اعدادات البرنامح"));
    QCOMPARE(w.layoutDirection(), Qt::RightToLeft);
    auto *pages = child<QTabWidget>(&w, "sPageControl1");
    QCOMPARE(pages->currentIndex(), 0);
    QCOMPARE(pages->tabText(0), QStringLiteral("معلومات المكتب"));
    auto *memo = child<QPlainTextEdit>(&w, "DBMemo1");
    auto *confirm = child(&w, "sButton1");
    QCOMPARE(memo->toPlainText(), QStringLiteral("مكتب المحامي ..."));
    // The confirm button stays hidden until the heading text is edited.
    QVERIFY(!confirm->isVisible());

    // Selecting all first makes the typed text replace the stored heading instead of adding to it.
    memo->selectAll();
    for (const QChar c : QStringLiteral("مكتب الاستاذ كريم للمحاماة")) {
        // Key events that carry text, instead of setPlainText, so the edit goes through the memo's
        // input handling the way real typing does.
        QTest::sendKeyEvent(QTest::Press, memo, Qt::Key_unknown, QString(c), Qt::NoModifier);
        QTest::sendKeyEvent(QTest::Release, memo, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
    QVERIFY(confirm->isVisible());
    // Another page and back: the typed text is still there, unsaved.
    pages->setCurrentIndex(2);
    pages->setCurrentIndex(0);
    QCOMPARE(memo->toPlainText(), QStringLiteral("مكتب الاستاذ كريم للمحاماة"));
    // The database still holds the old heading while the edit is unsaved.
    QCOMPARE(sql::scalar(m_db, QStringLiteral("SELECT bureau_Nom FROM bureau")).toString(), QStringLiteral("مكتب المحامي ..."));

    QSignalSpy saved(&w, &TFSetting::headingSaved);
    confirm->click();
    // A single headingSaved signal, the button hidden again and the new name in bureau.
    QCOMPARE(saved.count(), 1);
    QVERIFY(!confirm->isVisible());
    QCOMPARE(sql::scalar(m_db, QStringLiteral("SELECT bureau_Nom FROM bureau")).toString(),
             QStringLiteral("مكتب الاستاذ كريم للمحاماة"));
}

void TstAccounts::settingsListsChambersAndTemplates()
{
    sql::exec(m_db, QStringLiteral("INSERT INTO formular (fo_nom, fo_path, fo_type) VALUES ('عريضة', 'a.docx', 0)"));
    sql::exec(m_db, QStringLiteral("INSERT INTO formular (fo_nom, fo_path, fo_type) VALUES ('وصل', 'b.docx', 1)"));
    // Of the three templates, one is type 1 and one is marked deleted. The list must show only the
    // type 0 template that is not deleted.
    sql::exec(m_db, QStringLiteral("INSERT INTO formular (fo_nom, fo_path, fo_type, deleted) VALUES ('قديم', 'c.docx', 0, 1)"));
    TFSetting w(*m_data);
    auto *pages = child<QTabWidget>(&w, "sPageControl1");

    // Page 3 shows the chambers: one grid row per row of nature.
    pages->setCurrentIndex(3);
    auto *grid = child<QTableView>(&w, "DBGrid2");
    auto *model = grid->model();
    const int natures = sql::scalar(m_db, QStringLiteral("SELECT COUNT(*) FROM nature")).toInt();
    QVERIFY(natures > 0);
    QCOMPARE(model->rowCount(), natures);
    QStringList visibleTitles;
    for (int c = 0; c < model->columnCount(); ++c)
        if (!grid->isColumnHidden(c))
            visibleTitles << model->headerData(c, Qt::Horizontal).toString();
    // Only the visible columns are compared: the chambers heading followed by
    // TFData::defaultClassNames().
    QCOMPARE(visibleTitles, QStringList{QStringLiteral("الأقسام والغرف")} + TFData::defaultClassNames());
    // The seventh column from the end must hold one of the two availability texts.
    const QString firstN1 = model->index(0, model->columnCount() - 7).data().toString();
    QVERIFY(firstN1 == QStringLiteral("متوفرة") || firstN1 == QStringLiteral("غير متوفرة"));

    pages->setCurrentIndex(4);
    auto *list = child<QTreeWidget>(&w, "ListView1");
    QCOMPARE(list->topLevelItemCount(), 1);
    QCOMPARE(list->topLevelItem(0)->text(0), QStringLiteral("عريضة"));
    QCOMPARE(list->topLevelItem(0)->text(1), QStringLiteral("a.docx"));
    // Column 2 exists but stays hidden.
    QVERIFY(list->isColumnHidden(2));
    test::ScriptedPrompter prompts;
    // Neither button has a template selected, so each one raises the same prompt.
    for (const char *b : {"sButton8", "sButton9"})
        child(&w, b)->click();
    QCOMPARE(prompts.messages(), QStringList(2, QStringLiteral("اختر نموذجا من القائمة أولا")));
}

void TstAccounts::closingAndFolderDialogs()
{
    {
        TFChoixClose dlg;
        QSignalSpy end(&dlg, &TFChoixClose::endProgramRequested);
        QSignalSpy change(&dlg, &TFChoixClose::changeUserRequested);
        test::ScriptedPrompter prompts;
        prompts.answerDialog([](QDialog *d) {
            // Button 2 must close the dialog with ChangeUser and emit only changeUserRequested.
            child(d, "sButton2")->click();
            return d->result();
        });
        QCOMPARE(prompts.exec(&dlg), int(TFChoixClose::ChangeUser));
        QCOMPARE(change.count(), 1);
        QCOMPARE(end.count(), 0);
        QString caption;
        prompts.answerDialog([&](QDialog *d) {
            caption = child(d, "sButton1")->text();
            child(d, "sButton1")->click();
            return d->result();
        });
        // Button 1, labelled to end the program, gives EndProgram and one endProgramRequested.
        QCOMPARE(prompts.exec(&dlg), int(TFChoixClose::EndProgram));
        QCOMPARE(caption, QStringLiteral("انهاء البرنامج"));
        QCOMPARE(end.count(), 1);
    }
    {
        TDirForm dlg;
        test::ScriptedPrompter prompts;
        // The folder answer is queued for the browse button inside the dialog.
        prompts.answerFile(QStringLiteral("/tmp/مجلد الوثائق"));
        bool openWhileEmpty = false;
        prompts.answerDialog([&](QDialog *d) {
            // Confirming while the folder field is empty must leave the dialog open and not
            // accepted.
            child(d, "sButton1")->click();
            openWhileEmpty = d->isVisible() && d->result() != QDialog::Accepted;
            child(d, "BtnBrowse")->click();
            child(d, "sButton1")->click();
            return d->result();
        });
        QCOMPARE(prompts.exec(&dlg), int(QDialog::Accepted));
        QVERIFY(openWhileEmpty);
        QCOMPARE(dlg.Filename, QStringLiteral("/tmp/مجلد الوثائق"));
        // Entry 1 is the folder picker raised by the browse button, after the dialog itself.
        QCOMPARE(prompts.asked().at(1).title, QStringLiteral("مكان حفظ الملف"));
        // Emptied on every showing.
        dlg.show();
        QCOMPARE(child<QLineEdit>(&dlg, "sDirectoryEdit1")->text(), QString());
        QCOMPARE(dlg.Filename, QString());
    }
}

// Saves pictures of the settings pages when MAKTAB_SCREENSHOT_DIR is set.
void TstAccounts::screenshot()
{
    // The test is skipped when the variable is unset or empty, so normal runs write no files.
    const QString dir = qEnvironmentVariable("MAKTAB_SCREENSHOT_DIR");
    if (dir.isEmpty())
        QSKIP("MAKTAB_SCREENSHOT_DIR not set");
    TFSetting w(*m_data);
    w.show();
    auto *pages = child<QTabWidget>(&w, "sPageControl1");
    for (int i = 0; i < pages->count(); ++i) {
        pages->setCurrentIndex(i);
        // Files are numbered from 1 in tab order, for example settings_1.png for page 0.
        QVERIFY(w.grab().save(QStringLiteral("%1/settings_%2.png").arg(dir).arg(i + 1)));
    }
    AccountRecord a = AccountStore(m_db).get(2);
    // The account dialog is opened on account 2's stored record, so it shows filled fields.
    TADD_USER user(m_db, a);
    user.show();
    QVERIFY(user.grab().save(dir + QStringLiteral("/account.png")));
}

// The test class is declared in this .cpp file, so its moc output is included right after.
QTEST_MAIN(TstAccounts)
#include "tst_accounts.moc"
