/*
 * Records a case's hearings and the steps that follow them: a postponement with an optional
 * appointment alert, court login details, setting or removing a verdict, and resuming a case on
 * appeal as a new case. facts() reads the case row from vaffaire that these steps need, and every
 * new hearing goes through addHearing, which calls the AddRetard procedure keyed by case number
 * and year. Steps with several statements run in one DbTransaction, and resume also holds the
 * case-number lock. Every method that changes data keeps a ChangeNotice alive for its whole run.
 */
#include "cases/HearingStore.h"
#include "core/TextCut.h"

#include "cases/CaseStore.h"
#include "cases/DbTransaction.h"
#include "core/DataChanges.h"
#include "core/DbError.h"
#include "ui/Formats.h"
#include "core/Sql.h"

#include <QSqlQuery>

namespace maktab {

namespace {

// Both addHearing and setCause pass the cause through this, so no stored cause is wider than
// kCauseWidth.
QString fitCause(const QString &cause) { return cutText(cause, HearingStore::kCauseWidth); }


} // namespace

std::optional<CaseFacts> HearingStore::facts(qint64 afId) const
{
    QSqlQuery q = sql::exec(m_db,
                            QStringLiteral("SELECT af_Id, af_Num, af_Anne, af_Class, af_Arch, Af_Nature, FNature, "
                                           "Af_Lieu, af_NumCourt, af_Client, Clnom, af_user, VERDICT, "
                                           "af_date_VERDICT, FDATE FROM vaffaire WHERE af_Id = ?"),
                            {afId});
    // No row gives nullopt; postpone, completeCourtInfo and resume turn that into a DbError.
    if (!q.next())
        return std::nullopt;
    CaseFacts f;
    f.afId = q.value(0).toLongLong();
    f.num = q.value(1).toInt();
    f.anne = q.value(2).toInt();
    f.classe = q.value(3).toInt();
    f.arch = q.value(4).toInt();
    f.natureId = q.value(5);
    f.natureName = q.value(6).toString();
    f.courtId = q.value(7);
    f.numCourt = q.value(8).toString();
    f.clientId = q.value(9).toLongLong();
    f.clientName = q.value(10).toString();
    f.user = q.value(11);
    f.verdict = q.value(12).toString();
    f.verdictDate = q.value(13);
    // Kept as a QVariant, so a case without a hearing keeps a null value here.
    f.currentHearing = q.value(14);
    return f;
}

void HearingStore::addHearing(int num, int anne, const QDate &date, const QString &cause, const QVariant &courtId,
                              const QString &numCourt)
{
    const ChangeNotice notice;
    // AddRetard returns no rows, so a prepared call is safe.
    sql::exec(m_db, QStringLiteral("CALL AddRetard(?, ?, ?, ?, ?, ?)"),
              {num, anne, date.isValid() ? date : QDate(1899, 12, 30), fitCause(cause),
               courtId.isNull() || !courtId.isValid() ? QVariant(QMetaType(QMetaType::LongLong)) : courtId,
               sql::textOrNull(numCourt)});
}

QString HearingStore::appointmentTopic(const CaseFacts &f)
{
    // For example, nature "X" with court number "12/345" gives "X - N°: 12/345"; postpone cuts the
    // result to 50 characters.
    return f.natureName + QStringLiteral(" - N°: ") + f.numCourt;
}

void HearingStore::postpone(qint64 afId, const Postponement &p)
{
    const ChangeNotice notice;
    const auto f = facts(afId);
    if (!f)
        throw DbError(QStringLiteral("القضية غير موجودة"));
    // The case facts are read before the transaction begins. The hearing and the optional alert
    // then commit together or not at all.
    DbTransaction tr(m_db);
    addHearing(f->num, f->anne, p.date, p.cause, f->courtId, f->numCourt);
    if (p.addAppointment) {
        sql::exec(m_db,
                  QStringLiteral("INSERT INTO alert (topic, dt_appointment, `client`, `Subject`) VALUES (?, ?, ?, ?)"),
                  {cutText(appointmentTopic(*f), 50), p.date.isValid() ? p.date : QDate(1899, 12, 30),
                   cutText(f->clientName, 40), cutText(p.cause, 255)});
    }
    tr.commit();
}

void HearingStore::completeCourtInfo(qint64 afId, const CourtInfo &info)
{
    const ChangeNotice notice;
    const auto f = facts(afId);
    if (!f)
        throw DbError(QStringLiteral("القضية غير موجودة"));
    DbTransaction tr(m_db);
    sql::exec(m_db, QStringLiteral("UPDATE affaire SET af_NetUser = ?, af_NetPass = ? WHERE af_Id = ?"),
              {sql::textOrNull(info.netUser), sql::textOrNull(info.netPass), afId});
    // The hearing takes the court number typed in info, not the number stored on the case.
    addHearing(f->num, f->anne, info.date, info.cause, f->courtId, info.numCourt);
    tr.commit();
}

void HearingStore::setVerdict(qint64 afId, const QString &text, const QDate &date)
{
    const ChangeNotice notice;
    // A verdict moves the case to state 3. An invalid date stores NULL here, not the zero date
    // used for hearings.
    sql::exec(m_db, QStringLiteral("UPDATE affaire SET VERDICT = ?, af_date_VERDICT = ?, af_Arch = 3 WHERE af_Id = ?"),
              {text, date.isValid() ? QVariant(date) : QVariant(QMetaType(QMetaType::QDate)), afId});
}

void HearingStore::removeVerdict(qint64 afId)
{
    const ChangeNotice notice;
    // Back to state 2 with the verdict text cleared; af_date_VERDICT is left as it is.
    sql::exec(m_db, QStringLiteral("UPDATE affaire SET af_Arch = 2, VERDICT = NULL WHERE af_Id = ?"), {afId});
}

// Maps a class to the class of its appeal: 0 to 1, 1 to 2, 3 to 4, and 4 stays 4. Any other class,
// such as 2, has none, and resume refuses it.
std::optional<int> HearingStore::appealClass(int classe)
{
    switch (classe) {
    case 0: return 1;
    case 1: return 2;
    case 3: return 4;
    case 4: return 4;
    default: return std::nullopt;
    }
}

double HearingStore::feeValue(const QString &text)
{
    // The dialog refuses what is not an amount; grouped or Arabic-Indic digits count.
    return fmt::parseNumber(text).value_or(0.0);
}

ResumeResult HearingStore::resume(qint64 afId, const Resumption &r)
{
    const ChangeNotice notice;
    const auto old = facts(afId);
    if (!old)
        throw DbError(QStringLiteral("القضية غير موجودة"));
    const auto newClass = appealClass(old->classe);
    if (!newClass)
        throw DbError(QStringLiteral("لا يمكن استئناف قضية من هذه الجهة"));

    // The lock is declared before the transaction, so it is released only after tr is gone. It
    // spans the whole run from GetNumNewAffaire to the commit, as CaseNumberLock requires.
    CaseNumberLock lock(m_db);
    DbTransaction tr(m_db);
    // The new case's key is chosen here so that the hearing, the fee and the
    // owner go to this very case, never to one another workstation made meanwhile.
    const qint64 newId = sql::scalar(m_db, QStringLiteral("SELECT NewRowKey(CONCAT_WS('|', ?, ?, SYSDATE(6)))"),
                                     {afId, *newClass})
                             .toLongLong();
    const int newNum = sql::scalar(m_db, QStringLiteral("SELECT GetNumNewAffaire()")).toInt();
    const int newYear = sql::scalar(m_db, QStringLiteral("SELECT YEAR(CURDATE())")).toInt();
    // Copies the client, capacity, objective, adversary, file date and nature from the old case.
    // The new row gets state 1, the appeal class and this year's number.
    sql::exec(m_db,
              QStringLiteral("INSERT INTO affaire (af_Id, af_Num, af_NumCourt, af_Class, af_TypeClient, af_Client, "
                             "af_objectife, af_DateDossier, af_Contre, af_Anne, af_Arch, Af_Nature) "
                             "SELECT ?, ?, af_NumCourt, ?, af_TypeClient, af_Client, af_objectife, af_DateDossier, "
                             "af_Contre, ?, 1, Af_Nature FROM affaire WHERE af_Id = ?"),
              {newId, newNum, *newClass, newYear, afId});
    // The court is found by name, and the hearing is keyed by the new case's number and year, not
    // the old case's.
    const QVariant courtId = sql::scalar(m_db, QStringLiteral("SELECT GetCourtId(?)"), {r.courtName});
    addHearing(newNum, newYear, r.date, r.cause, courtId, r.numCourt);
    // The court number copied from the old case is overwritten here by the one typed for the
    // appeal, together with the fee and the old case's nature and owner.
    sql::exec(m_db,
              QStringLiteral("UPDATE affaire SET af_NumCourt = ?, af_Prix = ?, Af_Nature = ?, af_user = ? "
                             "WHERE af_Id = ?"),
              {sql::textOrNull(r.numCourt), feeValue(r.fee), old->natureId, old->user, newId});
    // The old case is archived in state 4 with the next archive number, chosen inside the same
    // transaction as the new case.
    const int archNum = sql::scalar(m_db, QStringLiteral("SELECT GetNumArchAffaire()")).toInt();
    sql::exec(m_db,
              QStringLiteral("UPDATE affaire SET af_Arch = 4, af_num_arch = ?, af_date_arch = CURRENT_TIMESTAMP "
                             "WHERE af_Id = ?"),
              {archNum, afId});
    tr.commit();
    return {newId, newNum, newYear, archNum};
}

QList<HearingRow> HearingStore::hearings(int num, int anne) const
{
    // Flagged deleted rows are skipped. Hearings on the same date keep a stable order by creation
    // time, then key. The parameters run year first, then number, to match the placeholders.
    QSqlQuery q = sql::exec(m_db,
                            QStringLiteral("SELECT Re_id, ReDate, Re_Cause FROM retard WHERE deleted = 0 AND "
                                           "Pe_afanne = ? AND Pe_afnum = ? ORDER BY ReDate, created_at, Re_id"),
                            {anne, num});
    QList<HearingRow> out;
    while (q.next())
        out.append({q.value(0).toLongLong(), q.value(1).toDate(), q.value(2).toString()});
    return out;
}

void HearingStore::setCause(qint64 reId, const QString &cause)
{
    const ChangeNotice notice;
    sql::exec(m_db, QStringLiteral("UPDATE retard SET Re_Cause = ? WHERE Re_id = ?"), {fitCause(cause), reId});
}

void HearingStore::setDate(qint64 reId, const QDate &date)
{
    const ChangeNotice notice;
    // The date is stored as given; unlike addHearing, an invalid date is not replaced by the zero
    // date.
    sql::exec(m_db, QStringLiteral("UPDATE retard SET ReDate = ? WHERE Re_id = ?"), {date, reId});
}

void HearingStore::deleteHearing(qint64 reId)
{
    const ChangeNotice notice;
    // Removes the row from retard by its key.
    sql::exec(m_db, QStringLiteral("DELETE FROM retard WHERE Re_id = ?"), {reId});
}

QString HearingStore::stripCauseLabel(const QString &text)
{
    static const QString label = QStringLiteral("سبب التاجيــل :");
    QString out = text;
    // Only the first occurrence is removed, and the spaces around it stay, so label + " X" gives "
    // X"; a text without the label comes back unchanged.
    const int at = out.indexOf(label);
    if (at >= 0)
        out.remove(at, label.size());
    return out;
}

} // namespace maktab
