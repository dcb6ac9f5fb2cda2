// The typed search against the statement it stands for, over a generated office,
// through the writes that change what it finds, a restore and a repair.
#include "admin/BackupService.h"
#include "cases/CaseSearch.h"
#include "cases/CaseStore.h"
#include "core/SearchText.h"
#include "core/Sql.h"
#include "dashboard/DashboardQueries.h"
#include "db/OfficeRepair.h"
#include "support/TestDb.h"
#include "ui/RowPagesModel.h"

#include <QRandomGenerator>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QtTest>
#include <algorithm>

using namespace maktab;

namespace {

// Runs a statement for its effect only, discarding the query it returns.
void exec(const QSqlDatabase &db, const QString &s, const QVariantList &v = {}) { sql::exec(db, s, v); }

// The list's statement written out over vaffaire: the concatenation, a NULL in
// its first six parts matching nothing, the tables' collation and LIKE, in
// search form on both sides; Get_permission; the latest hearing, then the key.
QList<qint64> reference(const QSqlDatabase &db, const QString &text, const QString &user)
{
    // The pattern is likeContains over the normalized text, matched with ESCAPE '!'; the
    // concatenation's first six parts are not wrapped in ifnull, so a NULL in any of them drops
    // the case. The order is FDATE, then af_Id, which the paged readers must reproduce.
    QSqlQuery q = sql::exec(
        db,
        QStringLiteral("SELECT af_Id FROM vaffaire WHERE Get_permission(af_id, ?) AND af_user > 0"
                       " AND SearchKey(Concat(af_Num,Clnom,Cl_Prenom,af_TypeClient,af_Contre,af_objectife,ifnull(Fnum,\"\"),"
                       "ifnull(af_NumCourt,\"\"),ifnull(FDATE,\"\"),ifnull(Af_Lieu,\"\"),ifnull(CONom,\"\")))"
                       " LIKE ? ESCAPE '!' ORDER BY FDATE, af_Id"),
        QVariantList{user, likeContains(search::normalize(text))});
    QList<qint64> out;
    while (q.next())
        out << q.value(0).toLongLong();
    return out;
}

// The dashboard's search, page after page as the grid scrolls.
QList<qint64> paged(const QSqlDatabase &db, const QString &text, const QString &user)
{
    const BoundQuery condition = CaseSearch::condition(db, text, user);
    QList<qint64> out;
    std::optional<CasePlace> after;
    for (;;) {
        const QList<QSqlRecord> page = DashboardQueries::fetch(db, DashboardQueries::searchPage(condition, after));
        for (const QSqlRecord &r : page)
            out << r.value(QStringLiteral("af_Id")).toLongLong();
        if (page.size() < CaseSearch::kPageSize)
            return out;
        after = CasePlace::of(page.last().value(QStringLiteral("FDATE")), page.last().value(QStringLiteral("af_Id")).toLongLong());
    }
}

// The case browser's quick search as its grid pages through it.
QList<qint64> browserPaged(const QSqlDatabase &db, const QString &text, int user)
{
    const BoundQuery condition = CaseSearch::condition(db, text, QString::number(user));
    QList<qint64> out;
    std::optional<CasePlace> after;
    for (;;) {
        QSqlQuery q = CaseStore::searchPage(condition, after).run(db);
        int n = 0;
        QVariant date;
        while (q.next()) {
            ++n;
            out << q.value(QStringLiteral("af_Id")).toLongLong();
            date = q.value(QStringLiteral("FDATE"));
        }
        if (n < CaseSearch::kPageSize)
            return out;
        after = CasePlace::of(date, out.last());
    }
}

// The case browser's whole quick search (what a title click sorts), as a set:
// its order is by hearing date only.
QList<qint64> browser(const QSqlDatabase &db, const QString &text, int user)
{
    QSqlQuery q = CaseStore::quickSearchQuery(db, text, user).run(db);
    const int id = q.record().indexOf(QStringLiteral("af_Id"));
    QList<qint64> out;
    while (q.next())
        out << q.value(id).toLongLong();
    std::sort(out.begin(), out.end());
    return out;
}

// Rows of case_search that differ from what vcase_search gives now, plus missing or extra ones.
int staleSearchRows(const QSqlDatabase &db)
{
    return sql::scalar(db, QStringLiteral(
                               "SELECT (SELECT COUNT(*) FROM vcase_search v LEFT JOIN case_search s ON s.s_id = v.s_id"
                               " WHERE s.s_id IS NULL OR NOT (s.s_dated <=> v.s_dated AND s.s_date <=> v.s_date"
                               " AND BINARY s.s_user <=> BINARY v.s_user AND s.s_secret <=> v.s_secret AND s.s_arch <=> v.s_arch"
                               " AND s.s_class <=> v.s_class AND s.s_nature <=> v.s_nature"
                               " AND BINARY s.s_text <=> BINARY v.s_text AND s.s_img <=> SearchImage(v.s_text)))"
                               " + (SELECT COUNT(*) FROM case_search s LEFT JOIN vcase_search v ON v.s_id = s.s_id"
                               " WHERE v.s_id IS NULL)"))
        .toInt();
}

// Spellings the search form must treat as equal (hamza forms, teh marbuta, harakat, tatweel,
// accents, letter case), along with quotes, LIKE signs, an emoji, Arabic-Indic digits and ß; the
// last name is also in kWords.
const QStringList kNames = {
    QStringLiteral("أحمد بن علي"), QStringLiteral("احمد بن على"), QStringLiteral("إيمان قاسمي"), QStringLiteral("آمال"),
    QStringLiteral("فاطمة الزهراء"), QStringLiteral("فاطمه"), QStringLiteral("مُحَمَّد"), QStringLiteral("محـــمد سعيد"),
    QStringLiteral("Zoé Dupont"), QStringLiteral("ZOE"), QStringLiteral("Renée Müller"), QStringLiteral("O'Brien"),
    QStringLiteral("\"Le Roi\""), QStringLiteral("50% net"), QStringLiteral("a_b"), QStringLiteral("😀 سعيد"),
    QStringLiteral("رقم ٢٠٢٤"), QStringLiteral("Straße"), QStringLiteral("ٱلمحامي"), QStringLiteral("مصطفى"),
    QStringLiteral("بن علي 7920"),
};
// Case texts with the same traps, plus a backslash, an underscore, a percent sign and an emoji
// with a skin-tone modifier.
const QStringList kWords = {
    QStringLiteral("نزاع عقاري"), QStringLiteral("طلاق"), QStringLiteral("دين تجاري 7920"), QStringLiteral("إرث"),
    QStringLiteral("Contrat de bail"), QStringLiteral("تعويض ١٢٣"), QStringLiteral("ملف_خاص"), QStringLiteral("نسبة 10%"),
    QStringLiteral("Société Générale"), QStringLiteral("d'Arc"), QStringLiteral("شركة التأمين"), QStringLiteral("بن علي 7920"),
    QStringLiteral("👍🏽 تم"), QStringLiteral("الخصم"), QStringLiteral("مَدرَسة"), QStringLiteral("a\\b"),
};
// Court names stored as ids 700 to 703 and reached through the CONom part of the search text.
const QStringList kCourts = {QStringLiteral("محكمة سيدي امحمد"), QStringLiteral("Cour d'Alger"),
                             QStringLiteral("مجلس قضاء الجزائر"), QStringLiteral("Tribunal Ñ")};

// Texts a lawyer types, and the edge of each rule.
const QStringList kTexts = {
    QStringLiteral("1بن علي 7920"), QStringLiteral("أحمد"), QStringLiteral("احمد"), QStringLiteral("إحمد"),
    QStringLiteral("فاطمة"), QStringLiteral("فاطمه"), QStringLiteral("محمد"), QStringLiteral("مُحَمَّد"),
    QStringLiteral("محـــمد"), QStringLiteral("zoe"), QStringLiteral("ZOÉ"), QStringLiteral("renee"),
    QStringLiteral("müller"), QStringLiteral("o'brien"), QStringLiteral("\""), QStringLiteral("'"),
    QStringLiteral("%"), QStringLiteral("_"), QStringLiteral("10%"), QStringLiteral("a_b"), QStringLiteral("!"),
    QStringLiteral("\\"), QStringLiteral("😀"), QStringLiteral("👍"), QStringLiteral("🏽"), QStringLiteral("2"),
    QStringLiteral("٢٠٢٤"), QStringLiteral("2024"), QStringLiteral("-03-"), QStringLiteral("/"), QStringLiteral("ا"),
    QStringLiteral("ي"), QStringLiteral("مصطفي"), QStringLiteral("strasse"), QStringLiteral("straße"),
    QStringLiteral("ٱ"), QStringLiteral(" "), QStringLiteral("  "), QStringLiteral("zzz لا شيء"),
    QStringLiteral("مدعيالخصم"), QStringLiteral("Alger"), QStringLiteral("ñ"),
};

} // namespace

class TstCaseSearch : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void sameCasesAsTheStatement();
    void browserTabsPageThroughTheViewsCases();
    void dashboardTabsPageThroughTheSameCases();
    void repairRefillsTheTable_data();
    void repairRefillsTheTable();

private:
    void generate(int cases);
    void addCase();
    void randomWrite();
    QString pick(const QStringList &l);
    QDate anyDate();
    QStringList probes();
    void compareAll(const char *phase);

    // Created again by init for each test function and each data row, so no test sees another's
    // writes.
    QSqlDatabase m_db;
    DbParams m_params;
    // Seeded with 17 and reseeded in init, so every test builds the same office and makes the same
    // random writes on each run.
    QRandomGenerator m_rand{17};
    // Number of the next case: its af_Id is 1000 plus it and its af_Num is it.
    int m_nextCase = 0;
    // Last hearing id used; pre-incremented, so the first hearing is Re_id 1.
    qint64 m_nextHearing = 0;
};

void TstCaseSearch::init()
{
    m_db = test::createOfficeDb(QStringLiteral("office"), &m_params);
    // Reseeding here, not only at construction, gives each test the same sequence whatever ran
    // before it.
    m_rand.seed(17);
    m_nextCase = 0;
    m_nextHearing = 0;
}

void TstCaseSearch::cleanup()
{
    m_db.close();
    m_db = QSqlDatabase();
}

// Courts get ids 700 onward and clients 500 onward; clients whose index is not a multiple of 3 get
// a second part of another name plus a CRLF line, e.g. index 1 takes kNames[7], the rest an empty
// string.
void TstCaseSearch::generate(int cases)
{
    for (int i = 0; i < kCourts.size(); ++i)
        exec(m_db, QStringLiteral("INSERT INTO court (Co_id, Co_Nom, co_class, Co_wilaya, Co_Tell, Co_fax, Co_Email)"
                                  " VALUES (?, ?, 0, '', '', '', '')"),
             {700 + i, kCourts[i]});
    for (int i = 0; i < kNames.size(); ++i)
        exec(m_db, QStringLiteral("INSERT INTO client (Cl_Id, Cl_Nom, Cl_Prenom) VALUES (?, ?, ?)"),
             {500 + i, kNames[i], i % 3 ? kNames[(i * 7) % kNames.size()] + QStringLiteral("\r\nسارة") : QStringLiteral("")});
    for (int i = 0; i < cases; ++i)
        addCase();
}

// Uniform pick from the list, advancing the shared generator.
QString TstCaseSearch::pick(const QStringList &l) { return l.at(int(m_rand.bounded(l.size()))); }

// A date from 2024-01-01 to 899 days later.
QDate TstCaseSearch::anyDate() { return QDate(2024, 1, 1).addDays(m_rand.bounded(900)); }

// A new case of every kind the lists meet, mostly with hearings.
void TstCaseSearch::addCase()
{
    const int i = m_nextCase++;
    // Every 17th case has a NULL user, every 13th user 0, the rest 1 or 2: i=0 gives NULL (17 is
    // tested first), i=13 gives 0, i=3 gives 2, i=4 gives 1. The reference requires af_user > 0,
    // so NULL and 0 cases are never listed.
    const QVariant user = i % 17 == 0 ? QVariant(QMetaType(QMetaType::QString))
                          : QVariant(i % 13 == 0 ? QStringLiteral("0") : i % 3 ? QStringLiteral("1") : QStringLiteral("2"));
    // Every 4th case lacks a court number, every 5th has a Défendeur side and is secret, every
    // 23rd points at client 999, which generate never inserts, and every 6th has no court; the
    // year cycles 2020 to 2025 and the archive state 1 to 4.
    exec(m_db,
         QStringLiteral("INSERT INTO affaire (af_Id, af_Num, af_NumCourt, af_Class, af_TypeClient, af_Client, af_objectife,"
                        " af_DateDossier, af_Contre, Af_Lieu, af_Anne, af_Arch, Af_Nature, af_user, af_secret)"
                        " VALUES (?, ?, ?, 0, ?, ?, ?, '2024-01-10', ?, ?, ?, ?, 1, ?, ?)"),
         {1000 + i, i, i % 4 ? QVariant(QStringLiteral("%1/24").arg(i)) : QVariant(QMetaType(QMetaType::QString)),
          i % 5 ? QStringLiteral("مدعي") : QStringLiteral("Défendeur"),
          qint64(i % 23 == 0 ? 999 : 500 + m_rand.bounded(kNames.size())), pick(kWords), pick(kWords) + pick(kNames),
          i % 6 ? QVariant(qint64(700 + m_rand.bounded(kCourts.size()))) : QVariant(QMetaType(QMetaType::LongLong)),
          2020 + i % 6, 1 + i % 4, user, i % 5 == 0 ? 1 : 0});
    // Cases with i % 4 == 3 get no hearing, others 1 to 3, each tied to the case by number and
    // year as the affaire row has them.
    for (int h = 0, n = i % 4 == 3 ? 0 : 1 + int(m_rand.bounded(3)); h < n; ++h)
        exec(m_db, QStringLiteral("INSERT INTO retard (Re_id, Pe_afnum, ReDate, Re_Cause, Pe_afanne) VALUES (?, ?, ?, 'x', ?)"),
             {++m_nextHearing, i, anyDate(), 2020 + i % 6});
}

// One write of the kinds the office makes, chosen at random.
void TstCaseSearch::randomWrite()
{
    // A random id among the cases numbered so far; it may name a case the default branch already
    // removed, and the write then touches no row.
    auto anyCase = [this] { return QVariant(qint64(1000 + m_rand.bounded(qMax(1, m_nextCase)))); };
    switch (int(m_rand.bounded(12))) {
    case 0:
        addCase();
        break;
    case 1:
        exec(m_db, QStringLiteral("UPDATE affaire SET af_objectife = ?, af_Contre = ? WHERE af_Id = ?"),
             {pick(kWords), pick(kNames), anyCase()});
        break;
    case 2:
        exec(m_db, QStringLiteral("UPDATE affaire SET af_Client = ?, Af_Lieu = ?, af_NumCourt = NULL WHERE af_Id = ?"),
             {qint64(500 + m_rand.bounded(kNames.size())), qint64(700 + m_rand.bounded(kCourts.size())), anyCase()});
        break;
    case 3:
        // Cycles archive state 1 to 4 and class 0 to 2, flips the secret flag and sets the nature
        // from the id, changing every column the lists filter on at once.
        exec(m_db, QStringLiteral("UPDATE affaire SET af_user = ?, af_secret = 1 - af_secret, af_Arch = 1 + (af_Arch % 4),"
                                  " af_Class = (af_Class + 1) % 3, Af_Nature = 1 + af_Id % 2 WHERE af_Id = ?"),
             {m_rand.bounded(2) ? QStringLiteral("1") : QStringLiteral("2"), anyCase()});
        break;
    case 4:
        exec(m_db, QStringLiteral("UPDATE affaire SET deleted = 1 - deleted WHERE af_Id = ?"), {anyCase()});
        break;
    case 5:
        exec(m_db, QStringLiteral("INSERT INTO retard (Re_id, Pe_afnum, ReDate, Re_Cause, Pe_afanne)"
                                  " SELECT ?, af_Num, ?, 'y', af_Anne FROM affaire WHERE af_Id = ?"),
             {++m_nextHearing, anyDate(), anyCase()});
        break;
    case 6:
        // Removes every hearing of the case, matched by number and year, so the case falls back to
        // having none.
        exec(m_db, QStringLiteral("DELETE r FROM retard r JOIN affaire a ON a.af_Num = r.Pe_afnum AND a.af_Anne = r.Pe_afanne"
                                  " WHERE a.af_Id = ?"),
             {anyCase()});
        break;
    case 7:
        // Pe_afnum is a case number, which runs 0 up to m_nextCase - 1, not an af_Id; only the
        // first matching hearing moves.
        exec(m_db, QStringLiteral("UPDATE retard SET ReDate = ? WHERE Pe_afnum = ? LIMIT 1"),
             {anyDate(), int(m_rand.bounded(qMax(1, m_nextCase)))});
        break;
    case 8:
        // The new name is a known name followed by the first three characters of a case text,
        // mixing the two alphabets.
        exec(m_db, QStringLiteral("UPDATE client SET Cl_Nom = ? WHERE Cl_Id = ?"),
             {pick(kNames) + pick(kWords).left(3), qint64(500 + m_rand.bounded(kNames.size()))});
        break;
    case 9:
        exec(m_db, QStringLiteral("UPDATE client SET deleted = 1 - deleted WHERE Cl_Id = ?"),
             {qint64(500 + m_rand.bounded(kNames.size()))});
        break;
    case 10:
        exec(m_db, QStringLiteral("UPDATE court SET Co_Nom = ? WHERE Co_id = ?"),
             {pick(kCourts) + pick(kNames).left(4), qint64(700 + m_rand.bounded(kCourts.size()))});
        break;
    default:   // a whole case inserted and then dropped
        exec(m_db, QStringLiteral("DELETE FROM affaire WHERE af_Id = ?"), {anyCase()});
        break;
    }
}

QStringList TstCaseSearch::probes()
{
    // Besides the fixed texts, pieces of what the cases hold, typed with hamza where a bare alef is stored.
    QStringList texts = kTexts;
    QSqlQuery q = sql::exec(m_db, QStringLiteral("SELECT s_text FROM vcase_search WHERE s_text IS NOT NULL ORDER BY s_id"));
    QStringList stored;
    while (q.next())
        stored << q.value(0).toString();
    // Forty pieces of 1 to 8 characters from random stored texts; the start is below size minus
    // length, floored at 1, so a 5-character text with length 8 starts at 0 and yields the whole
    // text.
    for (int i = 0; i < 40 && !stored.isEmpty(); ++i) {
        const QString s = stored.at(int(m_rand.bounded(stored.size())));
        const int len = 1 + int(m_rand.bounded(8));
        QString piece = s.mid(int(m_rand.bounded(qMax(1, int(s.size()) - len))), len);
        if (i % 4 == 0)
            piece.replace(QChar(0x0627), QChar(0x0623));
        texts << piece;
    }
    return texts;
}

// Checks that the table is current, then, for each probe and users 1 and 2, that the dashboard
// pages, the browser pages and the browser's whole search all give the reference's cases. The
// probes come from the shared generator, so each call tests fresh pieces; a failed check returns
// from compareAll only.
void TstCaseSearch::compareAll(const char *phase)
{
    QCOMPARE(staleSearchRows(m_db), 0);
    for (const QString &text : probes()) {
        for (const QString user : {QStringLiteral("1"), QStringLiteral("2")}) {
            const QList<qint64> want = reference(m_db, text, user);
            QVERIFY2(paged(m_db, text, user) == want, qPrintable(QStringLiteral("%1: \"%2\" as %3").arg(phase, text, user)));
            QVERIFY2(browserPaged(m_db, text, user.toInt()) == want,
                     qPrintable(QStringLiteral("%1, browser pages: \"%2\" as %3").arg(phase, text, user)));
            QList<qint64> wantSet = want;
            std::sort(wantSet.begin(), wantSet.end());
            QVERIFY2(browser(m_db, text, user.toInt()) == wantSet,
                     qPrintable(QStringLiteral("%1, browser: \"%2\" as %3").arg(phase, text, user)));
        }
    }
}

void TstCaseSearch::sameCasesAsTheStatement()
{
    generate(150);
    // Broad texts fill more than one page.
    QVERIFY(reference(m_db, QStringLiteral("2"), QStringLiteral("1")).size() > CaseSearch::kPageSize);
    // A match across the office number and the client's name.
    exec(m_db, QStringLiteral("UPDATE affaire SET af_Client = ? WHERE af_Num % 10 = 1"),
         {qint64(500 + kNames.indexOf(QStringLiteral("بن علي 7920")))});
    // Case number 11, for example, concatenates 11 with the client name, so 1بن علي 7920 matches
    // across the two fields.
    QVERIFY(!reference(m_db, QStringLiteral("1بن علي 7920"), QStringLiteral("1")).isEmpty());
    compareAll("generated");
    // compareAll's failures only return from compareAll, so the test stops here instead of
    // stacking later failures on the first.
    if (QTest::currentTestFailed())
        return;

    for (int i = 0; i < 150; ++i)
        randomWrite();
    compareAll("after writes");
    if (QTest::currentTestFailed())
        return;

    // Writes rolled back leave no trace.
    QVERIFY(m_db.transaction());
    for (int i = 0; i < 40; ++i)
        randomWrite();
    // After the rollback the table must still equal the view, and the lists must give what the
    // statement gives.
    QVERIFY(m_db.rollback());
    compareAll("after a rollback");

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString file = dir.filePath(QStringLiteral("office.qod"));
    // Backup, then 30 writes the restore must undo; after the restore the search table must match
    // the restored view, and further writes show it keeps following them.
    BackupResult r = BackupService(m_params).backup(file);
    QVERIFY2(r.ok(), qPrintable(r.describe()));
    for (int i = 0; i < 30; ++i)
        randomWrite();
    r = BackupService(m_params).restore(file);
    QVERIFY2(r.ok(), qPrintable(r.describe()));
    compareAll("after a restore");
    for (int i = 0; i < 30; ++i)
        randomWrite();
    compareAll("after writes on the restored office");
}

// A state tab read a page at a time from the tables holds the rows the view gives, in its order:
// over all classes, in a section, and in a section's nature.
void TstCaseSearch::browserTabsPageThroughTheViewsCases()
{
    generate(260);
    // Six of every seven cases are set to archive state 2; classes spread over 0 to 2 and natures
    // over 1 and 2.
    exec(m_db, QStringLiteral("UPDATE affaire SET af_Arch = 2 WHERE af_Id % 7 <> 0"));
    exec(m_db, QStringLiteral("UPDATE affaire SET af_Class = af_Id % 3, Af_Nature = 1 + af_Id % 2"));
    const int idCol = CaseStore::browserFields().indexOf(QStringLiteral("af_Id"));
    const int dateCol = CaseStore::browserFields().indexOf(QStringLiteral("FDATE"));
    // Sections: -1 with no nature for all classes, class 1 with any nature, class 2 with nature 2
    // only.
    const QList<std::pair<int, QVariant>> sections{{-1, QVariant()}, {1, QVariant()}, {2, QVariant(2)}};
    for (int state = 1; state <= 4; ++state) {
        for (int user : {1, 2}) {
            for (const auto &[classe, nature] : sections) {
                BoundQuery whole = CaseStore::tabQuery(state, classe, nature, user);
                // Adds af_Id DESC after FDATE DESC, so the whole statement has the same total
                // order as the pages, which resume by date and then id.
                whole.statement.replace(QStringLiteral("ORDER BY FDATE DESC"), QStringLiteral("ORDER BY FDATE DESC, af_Id DESC"));
                QSqlQuery q = whole.run(m_db);
                const QList<RowPagesModel::Row> want = RowPagesModel::read(q);
                QList<RowPagesModel::Row> got;
                std::optional<CasePlace> after;
                for (;;) {
                    QSqlQuery p = CaseStore::tabPage(state, user, after, classe, nature).run(m_db);
                    // Every page carries exactly the browser's columns.
                    QCOMPARE(p.record().count(), CaseStore::browserFields().size());
                    const QList<RowPagesModel::Row> page = RowPagesModel::read(p);
                    got << page;
                    if (page.size() < CaseSearch::kPageSize)
                        break;
                    after = CasePlace::of(page.last().at(dateCol), page.last().at(idCol).toLongLong());
                }
                QCOMPARE(got.size(), want.size());
                // Values are compared as strings, column by column; the failure names the state,
                // user, class, row and column.
                for (int i = 0; i < got.size(); ++i)
                    for (int c = 0; c < got[i].size(); ++c)
                        QVERIFY2(got[i][c].toString() == want[i][c].toString(),
                                 qPrintable(QStringLiteral("state %1, user %2, class %3, row %4, %5").arg(state).arg(user)
                                                .arg(classe).arg(i).arg(CaseStore::browserFields().at(c))));
                // State 2 over all classes spans more than one page, and every state 2 section
                // lists cases, so the paging is really exercised.
                if (state == 2 && classe < 0)
                    QVERIFY(got.size() > CaseSearch::kPageSize);
                if (state == 2)
                    QVERIFY(!got.isEmpty());
            }
        }
    }
}

void TstCaseSearch::dashboardTabsPageThroughTheSameCases()
{
    generate(260);
    // A fixed day, with every hearing moved to it plus 0 to 29 days (by Re_id mod 30), so the
    // dashboard's date-based tabs all have rows.
    const QDate today(2025, 6, 2);
    exec(m_db, QStringLiteral("UPDATE affaire SET af_Arch = 2 WHERE af_Id % 9 <> 0"));
    exec(m_db, QStringLiteral("UPDATE retard SET ReDate = DATE_ADD(?, INTERVAL Re_id % 30 DAY)"), {today});
    int longest = 0;
    // Tabs -1 to 4, each for users 1 and 2.
    for (int tab = -1; tab < 5; ++tab) {
        for (const QString user : {QStringLiteral("1"), QStringLiteral("2")}) {
            BoundQuery whole = DashboardQueries::tabList(tab, today, user);
            // Adds a.af_Id after FDATE asc, so the whole list has the same order the pages resume
            // in.
            whole.statement.replace(QStringLiteral("order by FDATE asc"), QStringLiteral("order by FDATE asc, a.af_Id"));
            QList<qint64> want, got;
            for (const QSqlRecord &r : DashboardQueries::fetch(m_db, whole))
                want << r.value(QStringLiteral("af_Id")).toLongLong();
            std::optional<CasePlace> after;
            for (;;) {
                const QList<QSqlRecord> page = DashboardQueries::fetch(m_db, DashboardQueries::tabPage(tab, today, user, after));
                for (const QSqlRecord &r : page)
                    got << r.value(QStringLiteral("af_Id")).toLongLong();
                if (page.size() < CaseSearch::kPageSize)
                    break;
                after = CasePlace::of(page.last().value(QStringLiteral("FDATE")), page.last().value(QStringLiteral("af_Id")).toLongLong());
            }
            QVERIFY2(got == want, qPrintable(QStringLiteral("tab %1, user %2").arg(tab).arg(user)));
            longest = qMax(longest, int(got.size()));
        }
    }
    // At least one tab held more than a page, so paging across a boundary is covered.
    QVERIFY(longest > CaseSearch::kPageSize);
}

void TstCaseSearch::repairRefillsTheTable_data()
{
    QTest::addColumn<QString>("damage");
    QTest::newRow("table missing") << QStringLiteral("DROP TABLE case_search");
    QTest::newRow("rows missing") << QStringLiteral("DELETE FROM case_search LIMIT 7");
    // Case ids start at 1000, so a row with s_id 42 is in the table but not in the view.
    QTest::newRow("extra row") << QStringLiteral("INSERT INTO case_search (s_dated, s_date, s_id) VALUES (0, '1000-01-01', 42)");
    // an office whose search table did not keep the lists' classes yet
    QTest::newRow("older table") << QStringLiteral("ALTER TABLE case_search DROP COLUMN s_class, DROP COLUMN s_nature");
}

void TstCaseSearch::repairRefillsTheTable()
{
    QFETCH(QString, damage);
    generate(40);
    test::mustExec(m_db, damage);
    // A repair run against the damaged office must report no error and describe its work on the
    // search table.
    const db::RepairReport r = db::repairOffice(m_params);
    QVERIFY2(r.error.isEmpty(), qPrintable(r.error));
    QVERIFY(!r.caseSearch.isEmpty());
    QCOMPARE(staleSearchRows(m_db), 0);
    // and the triggers keep it from there
    randomWrite();
    // A client rename and a change of class and nature on an existing case must both reach the
    // search table without another repair.
    exec(m_db, QStringLiteral("UPDATE client SET Cl_Nom = 'اسم جديد' WHERE Cl_Id = 501"));
    exec(m_db, QStringLiteral("UPDATE affaire SET af_Class = 2, Af_Nature = 2 WHERE af_Id = 1003"));
    QCOMPARE(staleSearchRows(m_db), 0);
    // With the table current, a second repair has nothing to report for it.
    QCOMPARE(db::repairOffice(m_params).caseSearch, QString());
}

// QTEST_GUILESS_MAIN runs these tests with a non-GUI application object, since none of them create
// widgets.
QTEST_GUILESS_MAIN(TstCaseSearch)
#include "tst_casesearch.moc"
