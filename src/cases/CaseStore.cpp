/*
 * Reads and writes cases, courts and first hearings, and builds the SQL for the case lists as
 * BoundQuery values with positional parameters. Single cases are read from the vaffaire view and
 * written to affaire, court and retard. Each list statement starts with the visibility condition
 * kVisible, so its first bound value is always the user id. Paged lists first pick keys from
 * case_search in list order, then browserRows joins the displayed columns onto those keys.
 * insertCase takes a server-wide named lock and then a transaction, so a case number is checked
 * and stored with no other insert in between.
 */
#include "cases/CaseStore.h"

#include "cases/CaseSearch.h"

#include "core/DataChanges.h"
#include "core/DbError.h"
#include "core/SearchText.h"
#include "core/Sql.h"
#include "core/TFData.h"

#include <QSqlQuery>

namespace maktab {

namespace {

// The leading and trailing spaces let it sit between "WHERE" and "AND". Its single placeholder is
// the account id, which each builder binds first.
const QString kVisible = QStringLiteral(" af_user > 0 AND Get_permission(af_Id, ?) = 1 ");

QVariant nullIfInvalid(const QVariant &v, QMetaType type)
{
    // An empty or null value is replaced by a null of the given type, so the driver binds an SQL
    // NULL of that column's type.
    return (v.isValid() && !v.isNull()) ? v : QVariant(type);
}

// A text for a NOT NULL column: an empty field is stored as an empty text.
QString text(const QString &s) { return s.isNull() ? QString(QLatin1String("")) : s; }

QString selectList(const QStringList &fields) { return fields.join(QStringLiteral(", ")); }

// Opens a transaction on construction and throws DbError if it cannot. If commit() has not
// succeeded by destruction, for example because a later statement threw, the transaction is rolled
// back.
class Transaction {
public:
    explicit Transaction(QSqlDatabase db)
        : m_db(std::move(db))
    {
        if (!m_db.transaction())
            throw DbError(m_db.lastError());
    }
    void commit()
    {
        if (!m_db.commit())
            throw DbError(m_db.lastError());
        m_done = true;
    }
    ~Transaction()
    {
        if (!m_done)
            m_db.rollback();
    }

private:
    QSqlDatabase m_db;
    bool m_done = false;
};

QList<NamedKey> namedKeys(QSqlQuery q)
{
    QList<NamedKey> out;
    // Column 0 is the display name. Column 1 is kept as a QVariant key.
    while (q.next())
        out.append({q.value(0).toString(), q.value(1)});
    return out;
}

} // namespace

CaseNumberLock::CaseNumberLock(const QSqlDatabase &db)
    : m_db(db)
{
    // GET_LOCK waits up to 15 seconds. The lock name includes DATABASE(), so offices on separate
    // databases of one server do not block each other.
    const QVariant got =
        sql::scalar(m_db, QStringLiteral("SELECT GET_LOCK(CONCAT('maktab.', DATABASE(), '.case_number'), 15)"));
    // NULL means an error and 0 means a timeout. Either one throws before any number is read.
    if (got.isNull() || got.toInt() != 1)
        throw DbError(QStringLiteral("تعذر حجز رقم القضية: قاعدة البيانات مشغولة، حاول مرة أخرى"));
}

CaseNumberLock::~CaseNumberLock()
{
    QSqlQuery q(m_db);
    // The release result is not checked. If the connection has dropped, the server frees the lock
    // anyway.
    q.exec(QStringLiteral("SELECT RELEASE_LOCK(CONCAT('maktab.', DATABASE(), '.case_number'))"));
}

int CaseStore::proposeNumber() const
{
    return sql::scalar(m_db, QStringLiteral("SELECT GetNumNewAffaire()")).toInt();
}

QList<NamedKey> CaseStore::courts() const
{
    return namedKeys(sql::exec(
        m_db, QStringLiteral("SELECT Co_Nom, Co_id FROM court WHERE deleted = 0 ORDER BY created_at, Co_Nom")));
}

QList<NamedKey> CaseStore::lawyers() const
{
    return namedKeys(sql::exec(m_db, QStringLiteral("SELECT Us_Nom, Us_id FROM `user` WHERE us_Type = 0 ORDER BY Us_id")));
}

QList<NamedKey> CaseStore::naturesOfClass(int classPos) const
{
    // The caller's class position is zero-based and Na_Class is one-based, so position 0 reads
    // Na_Class = 1.
    return namedKeys(sql::exec(m_db, QStringLiteral("SELECT Na_Nom, Na_id FROM nature WHERE Na_Class = ? ORDER BY Na_id"),
                               {classPos + 1}));
}

QList<NamedKey> CaseStore::naturesAvailable(int classPos) const
{
    // A column name cannot be a bound parameter, so it is formatted into the statement. An empty
    // name gives an empty list.
    const QString column = GetFiel(classPos + 1);   // fixed list of column names
    if (column.isEmpty())
        return {};
    return namedKeys(sql::exec(
        m_db, QStringLiteral("SELECT Na_Nom, Na_id FROM nature WHERE %1 = 1 ORDER BY Na_id").arg(column)));
}

std::optional<CaseRecord> CaseStore::load(qint64 afId) const
{
    QSqlQuery q = sql::exec(
        m_db,
        QStringLiteral("SELECT af_Id, af_Num, af_Anne, af_Arch, af_Class, Af_Nature, FNature, af_TypeClient, "
                       "af_Client, Clnom, af_objectife, af_DateDossier, af_Contre, af_Observation, af_Prix, "
                       "Af_Lieu, CONom, af_NumCourt, af_NUM_EnQ, af_user, Username, af_secret, af_plus1, "
                       "FDATE, FCause FROM vaffaire WHERE af_Id = ?"),
        {afId});
    // An unknown key gives nullopt rather than an empty record.
    if (!q.next())
        return std::nullopt;
    CaseRecord r;
    r.afId = q.value(0).toLongLong();
    r.afNum = q.value(1).toInt();
    r.afAnne = q.value(2).toInt();
    r.arch = q.value(3).toInt();
    r.afClass = q.value(4).toInt();
    r.natureId = q.value(5);
    r.natureName = q.value(6).toString();
    r.typeClient = q.value(7).toString();
    r.clientId = q.value(8).toLongLong();
    r.clientName = q.value(9).toString();
    r.objectif = q.value(10).toString();
    r.dateDossier = q.value(11).toDate();
    r.contre = q.value(12).toString();
    r.observation = q.value(13).toString();
    // NULL columns become invalid QVariants here. insertCase and updateCase turn them back into
    // typed NULLs through nullIfInvalid.
    r.prix = q.value(14).isNull() ? QVariant() : QVariant(q.value(14).toDouble());
    r.courtId = q.value(15).isNull() ? QVariant() : QVariant(q.value(15).toLongLong());
    r.courtName = q.value(16).toString();
    r.numCourt = q.value(17).isNull() ? QVariant() : QVariant(q.value(17).toString());
    r.numEnq = q.value(18).toString();
    bool ok = false;
    // af_user holds text. A value that does not parse as a number leaves userId invalid, and the
    // writes store it back as text.
    const int uid = q.value(19).toString().toInt(&ok);
    r.userId = ok ? QVariant(uid) : QVariant();
    r.userName = q.value(20).toString();
    r.secret = q.value(21).toInt() == 1;
    r.plus1 = q.value(22).isNull() ? QVariant() : QVariant(q.value(22).toDate());
    r.lastHearing = q.value(23).isNull() ? QVariant() : QVariant(q.value(23).toDate());
    r.lastCause = q.value(24).toString();
    return r;
}

NewCaseResult CaseStore::insertCase(const CaseRecord &rec, int proposedNumber,
                                    const std::optional<FirstHearing> &hearing)
{
    const ChangeNotice notice;
    // Locals are destroyed in reverse order: the transaction commits or rolls back before the lock
    // is released. Another workstation therefore cannot take the same number between the check and
    // the commit.
    CaseNumberLock lock(m_db);
    Transaction tx(m_db);
    NewCaseResult res;
    // The year comes from the server's date, not the workstation's clock.
    res.year = sql::scalar(m_db, QStringLiteral("SELECT YEAR(CURDATE())")).toInt();
    // A deleted case's number stays its own: its hearings are filed under it.
    const bool taken = proposedNumber <= 0
                       || sql::scalar(m_db,
                                      QStringLiteral("SELECT COUNT(*) FROM affaire WHERE af_Num = ? AND af_Anne = ?"),
                                      {proposedNumber, res.year})
                                  .toInt()
                              > 0;
    // For example, if proposed number 12 already exists this year, or the proposal is 0 or less,
    // the server's next number is used and numberChanged tells the caller.
    res.number = taken ? sql::scalar(m_db, QStringLiteral("SELECT GetNumNewAffaire()")).toInt() : proposedNumber;
    res.numberChanged = res.number != proposedNumber;

    // The key is made by the database's key helper from the trigger's inputs;
    // an insert that carries a key keeps it, so the hearing and the caller get it.
    res.afId = sql::scalar(m_db,
                           QStringLiteral("SELECT NewRowKey(CONCAT_WS('|', ?, ?, ?, ?, ?, ?, SYSDATE(6), "
                                          "CRC32(0x04C11DB7)))"),
                           {rec.natureId, rec.afClass, text(rec.typeClient), rec.clientId, text(rec.contre), text(rec.objectif)})
                   .toLongLong();

    const QVariant nullText(QMetaType::fromType<QString>());
    // The court number is stored only when a first hearing is given. Otherwise it is NULL.
    const QVariant numCourt = hearing ? nullIfInvalid(rec.numCourt, QMetaType::fromType<QString>()) : nullText;
    // af_Arch starts at 2 with a first hearing and at 1 without one. countWithoutCourtInfo counts
    // the state 1 cases. With a hearing, af_NUM_EnQ is stored empty.
    sql::exec(m_db,
              QStringLiteral("INSERT INTO affaire (af_Id, af_Num, af_Class, af_TypeClient, af_Client, af_objectife, "
                             "af_DateDossier, af_Contre, af_Observation, af_Prix, Af_Lieu, af_Anne, af_NumCourt, "
                             "af_Arch, Af_Nature, af_user, af_secret, af_type_2, af_NUM_EnQ, af_plus1) "
                             "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, '', ?, ?)"),
              {res.afId, res.number, rec.afClass, text(rec.typeClient), rec.clientId, text(rec.objectif), rec.dateDossier,
               text(rec.contre), rec.observation, nullIfInvalid(rec.prix, QMetaType::fromType<double>()),
               nullIfInvalid(rec.courtId, QMetaType::fromType<qint64>()), res.year, numCourt, hearing ? 2 : 1,
               nullIfInvalid(rec.natureId, QMetaType::fromType<int>()),
               rec.userId.isValid() && !rec.userId.isNull() ? QVariant(rec.userId.toString()) : nullText,
               rec.secret ? 1 : 0, hearing ? QString(QLatin1String("")) : rec.numEnq,
               nullIfInvalid(rec.plus1, QMetaType::fromType<QDate>())});

    if (hearing) {
        // The hearing is filed under the new case's number, year and key, and its row key is made
        // from the time, court number and opponent.
        sql::exec(m_db,
                  QStringLiteral("INSERT INTO retard (Re_id, Pe_afnum, ReDate, Pe_afanne, Re_Cause, id_af) "
                                 "VALUES (NewRowKey(CONCAT_WS('|', UNIX_TIMESTAMP(), ?, ?)), ?, ?, ?, ?, ?)"),
                  {numCourt, text(rec.contre), res.number, hearing->date, res.year, hearing->cause, res.afId});
    }
    // The commit comes before the return. If anything above threw, the Transaction's destructor
    // undoes every insert.
    tx.commit();
    return res;
}

void CaseStore::updateCase(const CaseRecord &rec)
{
    const ChangeNotice notice;
    // The number, the year and the archive state are not touched here, and af_type_2 is reset to
    // empty.
    sql::exec(m_db,
              QStringLiteral("UPDATE affaire SET af_Class = ?, af_TypeClient = ?, af_Client = ?, af_objectife = ?, "
                             "af_DateDossier = ?, af_Contre = ?, af_Observation = ?, af_Prix = ?, Af_Lieu = ?, "
                             "af_NumCourt = ?, Af_Nature = ?, af_user = ?, af_secret = ?, af_type_2 = '', "
                             "af_NUM_EnQ = ?, af_plus1 = ? WHERE af_Id = ?"),
              {rec.afClass, text(rec.typeClient), rec.clientId, text(rec.objectif), rec.dateDossier, text(rec.contre),
               rec.observation,
               nullIfInvalid(rec.prix, QMetaType::fromType<double>()),
               nullIfInvalid(rec.courtId, QMetaType::fromType<qint64>()),
               nullIfInvalid(rec.numCourt, QMetaType::fromType<QString>()),
               nullIfInvalid(rec.natureId, QMetaType::fromType<int>()),
               rec.userId.isValid() && !rec.userId.isNull() ? QVariant(rec.userId.toString())
                                                            : QVariant(QMetaType::fromType<QString>()),
               rec.secret ? 1 : 0, rec.numEnq, nullIfInvalid(rec.plus1, QMetaType::fromType<QDate>()), rec.afId});
}

qint64 CaseStore::addCourt(const CourtRecord &c)
{
    const ChangeNotice notice;
    // The court's key comes from its name and the current microsecond time.
    const qint64 key = sql::scalar(m_db,
                                   QStringLiteral("SELECT NewRowKey(CONCAT_WS('|', ?, SYSDATE(6), CRC32(0x04C11DB7)))"),
                                   {c.nom})
                           .toLongLong();
    sql::exec(m_db,
              QStringLiteral("INSERT INTO court (Co_id, Co_Nom, Co_Tell, Co_fax, Co_Email, co_class, Co_wilaya) "
                             "VALUES (?, ?, ?, ?, ?, ?, ?)"),
              {key, text(c.nom), text(c.tell), text(c.fax), text(c.email), c.classe, text(c.wilaya)});
    return key;
}

void CaseStore::softDelete(qint64 afId)
{
    const ChangeNotice notice;
    // The row is only flagged as deleted, so its number stays taken for insertCase's check.
    sql::exec(m_db, QStringLiteral("UPDATE affaire SET deleted = 1 WHERE af_Id = ?"), {afId});
}

int CaseStore::nextArchiveNumber() const
{
    return sql::scalar(m_db, QStringLiteral("SELECT GetNumArchAffaire()")).toInt();
}

void CaseStore::archive(qint64 afId, const QString &number, const QString &year)
{
    const ChangeNotice notice;
    // The archive date takes the chosen year with today's month and day. For example, year Y gives
    // "Y-MM-DD".
    sql::exec(m_db,
              QStringLiteral("UPDATE affaire SET af_Arch = 4, af_num_arch = ?, "
                             "af_date_arch = DATE_FORMAT(CURRENT_TIMESTAMP, CONCAT(?, '-%m-%d')) WHERE af_Id = ?"),
              {number, year, afId});
}

void CaseStore::undoArchive(qint64 afId)
{
    const ChangeNotice notice;
    // Undoing the archive returns the case to state 3 if it has a verdict and to 2 if it does not.
    sql::exec(m_db, QStringLiteral("UPDATE affaire SET af_Arch = IF(VERDICT IS NULL, 2, 3) WHERE af_Id = ?"), {afId});
}

// --- lists ---

QStringList CaseStore::browserFields()
{
    // This list must match the column order browserRows selects. It has 18 fields but
    // browserTitles has 16 titles, so af_Id and af_Arch, the last two, have no title.
    return {QStringLiteral("af_NumCourt"), QStringLiteral("Clnom"),       QStringLiteral("af_Contre2"),
            QStringLiteral("FDATE"),       QStringLiteral("FCause"),      QStringLiteral("FNature"),
            QStringLiteral("CONom"),       QStringLiteral("VERDICT"),     QStringLiteral("af_TypeClient"),
            QStringLiteral("af_objectife"), QStringLiteral("Fnum"),       QStringLiteral("af_type_2"),
            QStringLiteral("af_NUM_EnQ"),  QStringLiteral("Username"),    QStringLiteral("NCH"),
            QStringLiteral("af_date_VERDICT"), QStringLiteral("af_Id"),   QStringLiteral("af_Arch")};
}

QStringList CaseStore::browserTitles()
{
    return {QStringLiteral("رقم القضية "),        QStringLiteral("اسم ولقب الموكل"), QStringLiteral("الخصم"),
            QStringLiteral("تاريخ الجلسة"),       QStringLiteral("سبب التاجيل"),     QStringLiteral("القسم او الغرفة"),
            QStringLiteral("مكان الجلسة"),        QStringLiteral("الحكـــم \\  القرار"), QStringLiteral("نوع الموكل"),
            QStringLiteral("موضوع القضية"),       QStringLiteral("رقم القضية (المكتب)"), QStringLiteral("نوع القضية"),
            QStringLiteral("رقم التحقيق"),        QStringLiteral("المحامي"),         QStringLiteral("رقم الارشفة"),
            QStringLiteral("تاريخ الحكم")};
}

namespace {
// The select ends in "WHERE" so that kVisible can follow it directly.
QString browserSelect() { return QStringLiteral("SELECT ") + selectList(CaseStore::browserFields()) + QStringLiteral(" FROM vaffaire WHERE"); }

// Text searched by the case picker: its fields joined as they stand, so a text
// may run from one into the next, and a case missing one of the first six never matches.
BoundQuery searchCondition(const QString &typed)
{
    return search::likeCondition(QStringLiteral("CONCAT(af_Num, Clnom, Cl_Prenom, af_TypeClient, af_Contre, af_objectife, "
                                                "IFNULL(Fnum, ''), IFNULL(af_NumCourt, ''), IFNULL(FDATE, ''), "
                                                "IFNULL(Af_Lieu, ''), IFNULL(CONom, ''))"),
                                 typed);
}

} // namespace

BoundQuery CaseStore::tabQuery(int state, int classe, const QVariant &nature, int userId)
{
    BoundQuery q;
    // The bound values follow the placeholders in order: the account for kVisible, then the state.
    q.statement = browserSelect() + kVisible + QStringLiteral("AND af_Arch = ?");
    q.values << userId << state;
    // A negative class means every class. A nature is applied only together with a class.
    if (classe >= 0) {
        q.statement += QStringLiteral(" AND af_Class = ?");
        q.values << classe;
        if (nature.isValid() && !nature.isNull()) {
            q.statement += QStringLiteral(" AND Af_Nature = ?");
            q.values << nature;
        }
    }
    q.statement += QStringLiteral(" ORDER BY FDATE DESC");
    return q;
}

BoundQuery CaseStore::sectionQuery(int state, int classe, int userId)
{
    BoundQuery q;
    // Within a section, cases are listed by office number, then by hearing date.
    q.statement = browserSelect() + kVisible + QStringLiteral("AND af_Class = ? AND af_Arch = ? ORDER BY af_Num, FDATE ASC");
    q.values << userId << classe << state;
    return q;
}

BoundQuery CaseStore::natureQuery(int state, int classe, const QVariant &nature, int userId)
{
    BoundQuery q;
    q.statement = browserSelect() + kVisible + QStringLiteral("AND af_Class = ? AND af_Arch = ? AND Af_Nature = ?");
    q.values << userId << classe << state << nature;
    return q;
}

BoundQuery CaseStore::quickSearchQuery(const QSqlDatabase &db, const QString &text, int userId)
{
    // The dashboard's typed search: the same cases for the same text.
    const BoundQuery found = CaseSearch::condition(db, text, QString::number(userId));
    BoundQuery q;
    // The typed search's matches from case_search are narrowed further by kVisible's own
    // permission check.
    q.statement = browserSelect() + kVisible
                  + QStringLiteral("AND af_Id IN (SELECT s.s_id FROM case_search s WHERE ") + found.statement
                  + QStringLiteral(") ORDER BY FDATE ASC");
    // The account id comes first for kVisible, then the search condition's values in their order.
    q.values << userId << found.values;
    return q;
}

BoundQuery CaseStore::searchPage(const BoundQuery &condition, const std::optional<CasePlace> &after)
{
    // Pages run in ascending list order, the same order as the key walk.
    return browserRows(CaseSearch::page(condition, after), QStringLiteral("k.s_dated, k.s_date, k.s_id"));
}

QString CaseStore::listJoins()
{
    // The user join is made only when af_user is one to nine digits. Any other text matches no
    // user, so Username is NULL.
    return QStringLiteral(
        " LEFT JOIN client c ON c.Cl_Id = a.af_Client AND c.deleted = 0"
        " LEFT JOIN nature n ON n.Na_id = a.Af_Nature"
        " LEFT JOIN court co ON co.Co_id = a.Af_Lieu"
        " LEFT JOIN `user` u ON u.Us_id = IF(a.af_user REGEXP '^[0-9]{1,9}$', a.af_user, NULL)");
}

BoundQuery CaseStore::tabPage(int state, int userId, const std::optional<CasePlace> &after, int classe,
                              const QVariant &nature)
{
    // A walk of the index that holds the list's cases in its order.
    const bool byNature = classe >= 0 && nature.isValid() && !nature.isNull();
    // Picks the index that matches the filters used, so the walk reads keys already in list order.
    const QString index = byNature ? QStringLiteral("case_search_nature")
                          : classe >= 0 ? QStringLiteral("case_search_class")
                                        : QStringLiteral("case_search_arch");
    BoundQuery keys{QStringLiteral("SELECT s.s_dated, s.s_date, s.s_id FROM case_search s FORCE INDEX (%1) WHERE s.s_arch = ?").arg(index),
                    {state}};
    if (classe >= 0) {
        keys.statement += QStringLiteral(" AND s.s_class = ?");
        keys.values << classe;
    }
    if (byNature) {
        keys.statement += QStringLiteral(" AND s.s_nature = ?");
        keys.values << nature;
    }
    // This is the same visibility rule the typed search uses on case_search, not Get_permission.
    keys.statement += QStringLiteral(" AND s.s_user > 0 AND (s.s_user = ? OR s.s_secret <> 1)");
    keys.values << QString::number(userId);
    if (after) {
        // Pages run in descending order, so "after" means strictly earlier in key order. After
        // (dated 1, D, 50), a row qualifies if it is undated, has an earlier date, or has date D
        // and an id below 50.
        keys.statement += QStringLiteral(" AND (s.s_dated < ? OR (s.s_dated = ? AND (s.s_date < ? OR (s.s_date = ? AND s.s_id < ?))))");
        keys.values << int(after->dated) << int(after->dated) << after->date << after->date << after->id;
    }
    keys.statement += QStringLiteral(" ORDER BY s.s_dated DESC, s.s_date DESC, s.s_id DESC LIMIT %1").arg(CaseSearch::kPageSize);
    // The joins do not keep the subquery's order, so the outer query repeats it.
    return browserRows(keys, QStringLiteral("k.s_dated DESC, k.s_date DESC, k.s_id DESC"));
}

BoundQuery CaseStore::browserRows(const BoundQuery &keys, const QString &order)
{
    // browserFields(), in order, from the tables.
    return {QStringLiteral("SELECT a.af_NumCourt, c.Cl_Nom AS Clnom, REPLACE(a.af_Contre, CHAR(13, 10 USING utf8mb4), ',') AS af_Contre2,"
                           " r.ReDate AS FDATE, r.Re_Cause AS FCause, n.Na_Nom AS FNature, co.Co_Nom AS CONom, a.VERDICT,"
                           " a.af_TypeClient, a.af_objectife, CONCAT(a.af_Anne, '/', a.af_Num) AS Fnum, a.af_type_2, a.af_NUM_EnQ,"
                           " u.Us_Nom AS Username, CONCAT(YEAR(a.af_date_arch), '/', a.af_num_arch) AS NCH, a.af_date_VERDICT,"
                           " a.af_Id, a.af_Arch FROM (")
                + keys.statement
                + QStringLiteral(") k JOIN affaire a ON a.af_Id = k.s_id LEFT JOIN retard2 r ON r.Re_affaire = a.af_Id")
                + listJoins() + QStringLiteral(" ORDER BY ") + order,
            keys.values};
}

int CaseStore::countWithoutCourtInfo(int classe, int userId) const
{
    // State 1 holds the cases inserted without a first hearing.
    return sql::scalar(m_db,
                       QStringLiteral("SELECT COUNT(*) FROM vaffaire WHERE") + kVisible
                           + QStringLiteral("AND af_Class = ? AND af_Arch = 1"),
                       {userId, classe})
        .toInt();
}

BoundQuery CaseStore::filterQuery(FilterField field, int state, const QString &text, int userId)
{
    // Indexed by the FilterField value, so this order must follow that enumeration.
    static const char *const expressions[] = {
        "af_NumCourt", "Get_Num_arch(af_Id)", "Get_Affaire_Date(af_Num, af_Anne)",
        "GETCLIENTNOM(af_Client)", "Get_Court_Nom(Af_Lieu)", "af_Contre"};
    QString typed = text;
    if (field == HearingDate)
        typed.replace(QLatin1Char('/'), QLatin1Char('-'));   // dates read back as yyyy-mm-dd
    BoundQuery q;
    // Wrapped so that a title click can append its ordering after the limit.
    const BoundQuery found = search::likeCondition(QLatin1String(expressions[field]), typed);
    q.statement = QStringLiteral("SELECT * FROM (") + browserSelect() + kVisible + QStringLiteral("AND ") + found.statement;
    q.values << userId << found.values;
    // A state of 0 or less searches every state.
    if (state > 0) {
        q.statement += QStringLiteral(" AND af_Arch = ?");
        q.values << state;
    }
    // No more than 10 matches are returned.
    q.statement += QStringLiteral(" LIMIT 10) AS found");
    return q;
}

QStringList CaseStore::pickerFields()
{
    return {QStringLiteral("af_NumCourt"), QStringLiteral("Clnom"),   QStringLiteral("af_Contre"),
            QStringLiteral("FNature"),     QStringLiteral("af_objectife"), QStringLiteral("FDATE"),
            QStringLiteral("FCause"),      QStringLiteral("CONom"),   QStringLiteral("VERDICT"),
            QStringLiteral("Fnum"),        QStringLiteral("Username"), QStringLiteral("af_NUM_EnQ"),
            QStringLiteral("af_type_2"),   QStringLiteral("af_Id"),   QStringLiteral("af_Num"),
            QStringLiteral("af_Anne")};
}

BoundQuery CaseStore::pickerQuery(const QString &text, int userId)
{
    BoundQuery q;
    q.statement = QStringLiteral("SELECT ") + selectList(pickerFields()) + QStringLiteral(" FROM vaffaire WHERE") + kVisible;
    q.values << userId;
    // Without text, every visible case is listed with no limit. With text, at most 20 rows come
    // back.
    if (text.isEmpty()) {
        q.statement += QStringLiteral("ORDER BY created_at");
    } else {
        const BoundQuery found = searchCondition(text);
        q.statement += QStringLiteral("AND ") + found.statement + QStringLiteral(" ORDER BY created_at LIMIT 20");
        q.values << found.values;
    }
    return q;
}

} // namespace maktab
