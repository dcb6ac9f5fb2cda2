/*
 * Checks the core layer: TFData's workstation bootstrap over a Config in a temporary folder, date
 * parsing, the class list read from product settings, field names, password hashing, user and
 * case-folder lookups on a scratch office database, text cutting, temp-file cleanup and the search
 * normal form. Each bootstrap test builds the Config first, hands it to TFData, calls
 * Create_if_Not_Exist, then reads back both the server store and the ini file to see which value
 * won. Tests that need the database get one from test::createOfficeDb; searchForm keeps a single
 * one for all its rows.
 */
#include "core/Config.h"
#include "core/DbError.h"
#include "core/Password.h"
#include "core/PrivateDirs.h"
#include "core/SearchText.h"
#include "core/Sql.h"
#include "core/TFData.h"
#include "core/TextCut.h"
#include "support/TestDb.h"

#include <QDir>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

using namespace maktab;

class TstCore : public QObject {
    Q_OBJECT
private slots:
    void bootstrapFreshWorkstation();
    void bootstrapRecoversFromIni();
    void bootstrapCopiesStoreToIni();
    void strToDate_data();
    void strToDate();
    void strToDateRejects_data();
    void strToDateRejects();
    void loadClasses_data();
    void loadClasses();
    void loadClassesObjectWithoutNomRaises();
    void freshWorkstationGetsDefaultClasses();
    void getFiel_data();
    void getFiel();
    void passwords();
    void accountAndCaseFolder();
    void cutText_data();
    void cutText();
    void staleTempFilesRemoved();
    void searchForm_data();
    void searchForm();
};

// With neither a server store nor an ini file, the bootstrap writes the loopback address to both.
void TstCore::bootstrapFreshWorkstation()
{
    QTemporaryDir dir;
    Config cfg(dir.path());
    TFData data(cfg);
    QVERIFY(!cfg.serverStoreExists());
    QVERIFY(!cfg.iniExists());
    data.Create_if_Not_Exist();
    QCOMPARE(data.Get_Server_ip_regedit(), QStringLiteral("127.0.0.1"));
    QCOMPARE(data.Ini_get_Server(), QStringLiteral("127.0.0.1"));
}

// With only the ini file present, the store is filled from it and the ini file is left byte for
// byte as it was.
void TstCore::bootstrapRecoversFromIni()
{
    QTemporaryDir dir;
    Config cfg(dir.path());
    cfg.setIniServer(QStringLiteral("192.0.2.7"));
    // The ini bytes are read before TFData exists, so the later comparison shows the bootstrap did
    // not rewrite the file.
    const QByteArray before = [&] { QFile f(cfg.iniPath()); f.open(QIODevice::ReadOnly); return f.readAll(); }();
    TFData data(cfg);
    data.Create_if_Not_Exist();
    QCOMPARE(data.Get_Server_ip_regedit(), QStringLiteral("192.0.2.7"));
    QFile f(cfg.iniPath());
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), before);
}

// When the store and the ini disagree, the store wins and its value is copied into the ini file.
void TstCore::bootstrapCopiesStoreToIni()
{
    QTemporaryDir dir;
    Config cfg(dir.path());
    cfg.setServer(QStringLiteral("10.1.2.3"));
    cfg.setIniServer(QStringLiteral("127.0.0.1"));
    TFData data(cfg);
    data.Create_if_Not_Exist();
    QCOMPARE(data.Ini_get_Server(), QStringLiteral("10.1.2.3"));
    QCOMPARE(data.Get_Server_ip_regedit(), QStringLiteral("10.1.2.3"));
}

// Accepted forms: a date alone gives midnight; seconds, milliseconds and the ISO T separator are
// read; 29 February is valid in the leap year 2024.
void TstCore::strToDate_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QDateTime>("expected");
    QTest::newRow("date") << "2024-03-05" << QDateTime(QDate(2024, 3, 5), QTime(0, 0));
    QTest::newRow("date-time") << "2024-03-05 14:07:09" << QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9));
    QTest::newRow("milliseconds") << "2024-03-05 14:07:09.123" << QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9, 123));
    QTest::newRow("iso T separator") << "2024-03-05T14:07:09" << QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9));
    QTest::newRow("leap day") << "2024-02-29" << QDateTime(QDate(2024, 2, 29), QTime(0, 0));
}

void TstCore::strToDate()
{
    QFETCH(QString, text);
    QFETCH(QDateTime, expected);
    QCOMPARE(TFData::StrToDate(text), expected);
}

// A letter in the month, 29 February in the non-leap 2023, hour 25 and an empty string each throw
// std::invalid_argument rather than giving an invalid date.
void TstCore::strToDateRejects_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("letters") << "2024-0a-05";
    QTest::newRow("no leap day") << "2023-02-29";
    QTest::newRow("bad hour") << "2024-03-05 25:00:00";
    QTest::newRow("empty") << "";
}

void TstCore::strToDateRejects()
{
    QFETCH(QString, text);
    QVERIFY_THROWS_EXCEPTION(std::invalid_argument, TFData::StrToDate(text));
}

// A missing key gives an empty list; names keep their array order; non-object elements are
// skipped; a non-array or unparsable value also gives an empty list.
void TstCore::loadClasses_data()
{
    QTest::addColumn<QString>("json");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("absent") << QString() << QStringList();
    QTest::newRow("names in order") << R"([{"nom":"أ"},{"nom":"B"}])" << QStringList{"أ", "B"};
    QTest::newRow("non-objects skipped") << R"([{"nom":"A"},3,"x",{"nom":"B"}])" << QStringList{"A", "B"};
    QTest::newRow("not an array") << R"({"nom":"A"})" << QStringList();
    QTest::newRow("not json") << "[{" << QStringList();
}

void TstCore::loadClasses()
{
    QFETCH(QString, json);
    QFETCH(QStringList, expected);
    QTemporaryDir dir;
    Config cfg(dir.path());
    TFData data(cfg);
    // GS_NOM selects which product's settings are read, so it is set before the value is written
    // under it.
    data.GS_NOM = QStringLiteral("TARVELOMAD");
    if (!json.isNull())
        cfg.setProductValue(data.GS_NOM, QStringLiteral("classes"), json);
    QCOMPARE(data.LoadClassesAsStringList(), expected);
}

// An object without nom throws std::runtime_error, unlike a non-object element, which is skipped,
// even though the other objects are valid.
void TstCore::loadClassesObjectWithoutNomRaises()
{
    QTemporaryDir dir;
    Config cfg(dir.path());
    TFData data(cfg);
    cfg.setProductValue(data.GS_NOM, QStringLiteral("classes"), R"([{"nom":"A"},3,{"x":1},{"nom":"B"}])");
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, data.LoadClassesAsStringList());
}

// A fresh workstation's bootstrap writes the default class names, and a later bootstrap leaves a
// configured list alone.
void TstCore::freshWorkstationGetsDefaultClasses()
{
    QTemporaryDir dir;
    Config cfg(dir.path());
    TFData data(cfg);
    data.GS_NOM = QStringLiteral("TARVELOMAD");
    data.Create_if_Not_Exist();
    QCOMPARE(data.LoadClassesAsStringList(), TFData::defaultClassNames());
    // A configured list is never overwritten.
    cfg.setProductValue(data.GS_NOM, QStringLiteral("classes"), R"([{"nom":"X"}])");
    data.Create_if_Not_Exist();
    QCOMPARE(data.LoadClassesAsStringList(), QStringList{"X"});
}

// Numbers 1 to 10 map to Na_ followed by the number; 0 and 11, just outside that range, give an
// empty string.
void TstCore::getFiel_data()
{
    QTest::addColumn<int>("num");
    QTest::addColumn<QString>("expected");
    QTest::newRow("1") << 1 << "Na_1";
    QTest::newRow("3") << 3 << "Na_3";
    QTest::newRow("10") << 10 << "Na_10";
    QTest::newRow("0") << 0 << "";
    QTest::newRow("11") << 11 << "";
}

void TstCore::getFiel()
{
    QFETCH(int, num);
    QFETCH(QString, expected);
    QCOMPARE(GetFiel(num), expected);
}

// The hash is an encoded argon2id string that verifies its own password and rejects a different
// one, a plain stored value and an empty pair.
void TstCore::passwords()
{
    const QString h = password::hash(QStringLiteral("سر 1"));
    QVERIFY(h.startsWith(QStringLiteral("$argon2id$")));
    QVERIFY(password::verify(h, QStringLiteral("سر 1")));
    QVERIFY(!password::verify(h, QStringLiteral("سر 2")));
    QVERIFY(!password::verify(QStringLiteral("5183"), QStringLiteral("5183"))); // clear text is never a match
    QVERIFY(!password::verify(QString(), QString()));
}

void TstCore::accountAndCaseFolder()
{
    DbParams params;
    test::createOfficeDb(QStringLiteral("scratch"), &params);
    QTemporaryDir dir;
    Config cfg(dir.path());
    TFData data(cfg);
    QString err;
    // Opens the scratch office with the parameters createOfficeDb filled in; on failure the reason
    // is printed with the check.
    QVERIFY2(data.openConnection(params, &err), qPrintable(err));

    // Both initial accounts verify with the default password.
    QSqlQuery q = sql::exec(data.db(), QStringLiteral("SELECT Us_id, Us_pass FROM `user` ORDER BY Us_id"));
    int n = 0;
    while (q.next()) {
        ++n;
        QVERIFY(password::verify(q.value(1).toString(), QString::fromLatin1(password::kDefault)));
    }
    // Exactly two accounts exist initially.
    QCOMPARE(n, 2);

    // The third argument sets the language (0 here); the class, 1 for user 2, comes from the
    // database, and for the unknown user 99 the class lookup throws DbError instead of giving a
    // default.
    data.SetUserInf(QStringLiteral("2"), QStringLiteral("المساعد"), QStringLiteral("0"));
    QCOMPARE(data.GetUserID(), QStringLiteral("2"));
    QCOMPARE(data.GetUserName(), QStringLiteral("المساعد"));
    QCOMPARE(data.GetUserClasse(), 1);
    QCOMPARE(data.Get_user_langu(), 0);
    data.SetUserInf(QStringLiteral("99"), QStringLiteral("x"), QString());
    QVERIFY_THROWS_EXCEPTION(DbError, data.GetUserClasse());

    // The case folder is number_year in the user's private DOCS folder (owner only, even
    // when an earlier run left it open to others); it exists afterwards.
    const auto others = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup
                        | QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
    const QString docs = privateDir(QStringLiteral("DOCS"));
    // Opens DOCS and a leftover 12_2023 folder to group and others first, so the checks below
    // prove the lookup takes those rights away again.
    QFile::setPermissions(docs, QFile::permissions(docs) | others);
    QDir().mkpath(docs + QStringLiteral("/12_2023"));
    QFile::setPermissions(docs + QStringLiteral("/12_2023"), QFile::permissions(docs) | others);
    // The session variable @disable_triggers is set before the raw insert of case 777, number 12,
    // year 2023.
    sql::execPlain(data.db(), QStringLiteral("SET @disable_triggers = 1"));
    sql::exec(data.db(),
              QStringLiteral("INSERT INTO affaire (af_Id, af_Num, af_Class, af_TypeClient, af_Client, af_objectife, "
                             "af_DateDossier, af_Contre, af_Anne, Af_Nature) VALUES (777, 12, 0, '', 1, '', "
                             "'2023-01-01', '', 2023, 1)"));
    // For case 777 the folder is number_year, here 12_2023, under the private DOCS folder, with
    // native separators, and not in the system temp folder.
    const QString folder = data.Get_lien_Affaire(QStringLiteral("777"));
    QCOMPARE(folder, QDir::toNativeSeparators(privateDir(QStringLiteral("DOCS")) + QStringLiteral("/12_2023")));
    QVERIFY(QDir(folder).exists());
    QVERIFY(!folder.startsWith(QDir::tempPath()));
    QCOMPARE(QFile::permissions(docs) & others, QFileDevice::Permissions());
    QCOMPARE(QFile::permissions(folder) & others, QFileDevice::Permissions());
    // Case 1 does not exist, so the lookup throws DbError.
    QVERIFY_THROWS_EXCEPTION(DbError, data.Get_lien_Affaire(QStringLiteral("1")));

    // Hearings recorded by number and year get the case key; others are left alone.
    sql::exec(data.db(), QStringLiteral("INSERT INTO retard (Re_id, Pe_afnum, ReDate, Pe_afanne) VALUES "
                                        "(1, 12, '2023-02-01', 2023), (2, 13, '2023-02-01', 2023)"));
    // The hearing for number 12 and year 2023 gets id_af 777; the one for number 13 matches no
    // case and keeps NULL.
    data.RefrechIDRetard();
    QCOMPARE(sql::scalar(data.db(), QStringLiteral("SELECT id_af FROM retard WHERE Re_id = 1")).toLongLong(), 777LL);
    QVERIFY(sql::scalar(data.db(), QStringLiteral("SELECT id_af FROM retard WHERE Re_id = 2")).isNull());
}

// Lengths count characters, not UTF-16 units: 39 letters plus the emoji is 40 characters (41
// units), so a cut at 40 keeps the emoji whole and drops only the final b; a maximum of 0 gives an
// empty string.
void TstCore::cutText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("max");
    QTest::addColumn<QString>("expected");
    const QString emoji = QString::fromUtf8("\xF0\x9F\x98\x80");   // outside the basic plane: two UTF-16 units
    QTest::newRow("short text stays") << QStringLiteral("جلسة") << 40 << QStringLiteral("جلسة");
    QTest::newRow("arabic cut by characters") << QStringLiteral("أبجد") << 2 << QStringLiteral("أب");
    QTest::newRow("emoji at the edge is whole") << QString(39, QLatin1Char('a')) + emoji + QStringLiteral("b") << 40
                                               << QString(39, QLatin1Char('a')) + emoji;
    QTest::newRow("emoji counts as one") << emoji + emoji + emoji << 2 << emoji + emoji;
    QTest::newRow("zero") << QStringLiteral("abc") << 0 << QString();
}

void TstCore::cutText()
{
    QFETCH(QString, text);
    QFETCH(int, max);
    QFETCH(QString, expected);
    QCOMPARE(maktab::cutText(text, max), expected);
}

// A killed run leaves option files (with a password) behind: the next start removes them.
void TstCore::staleTempFilesRemoved()
{
    // Each file is written and then dated ageSecs in the past; a QVERIFY failure inside the lambda
    // returns from the lambda only.
    const QString dir = privateTempDir();
    auto make = [](const QString &path, int ageSecs) {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("[client]\npassword=\"secret\"\n");
        f.flush();
        f.setFileTime(QDateTime::currentDateTime().addSecs(-ageSecs), QFileDevice::FileModificationTime);
    };
    // An hour-old option file in the private folder and an hour-old restore file in the system
    // temp folder go; a file dated now and an unrelated hour-old file stay.
    make(dir + QStringLiteral("/maktab-client-old.cnf"), 3600);
    make(QDir::tempPath() + QStringLiteral("/maktab-restore-old.sql"), 3600);
    make(dir + QStringLiteral("/maktab-client-running.cnf"), 0);
    make(dir + QStringLiteral("/notes.txt"), 3600);
    removeStaleTempFiles();
    QVERIFY(!QFile::exists(dir + QStringLiteral("/maktab-client-old.cnf")));
    QVERIFY(!QFile::exists(QDir::tempPath() + QStringLiteral("/maktab-restore-old.sql")));
    QVERIFY(QFile::exists(dir + QStringLiteral("/maktab-client-running.cnf")));
    QVERIFY(QFile::exists(dir + QStringLiteral("/notes.txt")));
    // The private temp folder is left unreadable to group and others.
    const auto others = QFileDevice::ReadGroup | QFileDevice::ReadOther;
    QCOMPARE(QFile::permissions(dir) & others, QFileDevice::Permissions());
}

// Hamza, madda and wasla forms become a bare alef, alef maqsura becomes yeh, teh marbuta becomes
// heh, Arabic-Indic digits become ASCII; hamza on waw and on its seat is kept; Latin letters and
// the signs ' % _ ! are unchanged.
void TstCore::searchForm_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("form");
    QTest::newRow("hamza above") << "أحمد" << "احمد";
    QTest::newRow("hamza below") << "إيمان" << "ايمان";
    QTest::newRow("madda") << "آمال" << "امال";
    QTest::newRow("wasla") << "ٱلحق" << "الحق";
    QTest::newRow("alef maqsura") << "ليلى" << "ليلي";
    QTest::newRow("teh marbuta") << "فاطمة" << "فاطمه";
    QTest::newRow("Arabic-Indic digits") << "٠١٢٣٤٥٦٧٨٩" << "0123456789";
    QTest::newRow("hamza on waw and seat kept") << "مؤسسة شاطئ" << "مؤسسه شاطئ";
    QTest::newRow("latin and signs unchanged") << "O'Neil 50%_!" << "O'Neil 50%_!";
}

// The application's and the database's forms agree, character for character.
void TstCore::searchForm()
{
    QFETCH(QString, text);
    QFETCH(QString, form);
    QCOMPARE(search::normalize(text), form);
    // Static locals: the database is created on the first data row and reused by the rest, so each
    // row only adds one SearchKey query.
    static DbParams params;
    static QSqlDatabase db = test::createOfficeDb(QStringLiteral("search"), &params);
    QCOMPARE(sql::scalar(db, QStringLiteral("SELECT SearchKey(?)"), {text}).toString(), form);
}

QTEST_MAIN(TstCore)
#include "tst_core.moc"
