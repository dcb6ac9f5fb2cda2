/*
 * Reads and writes the judicial_actions rows of one case. A new row gets its key from the
 * database's NewRowKey before the INSERT, and that key is returned to the caller. Both writes
 * build their editable columns through values(), so the INSERT and UPDATE column lists must keep
 * that same order. Each write holds a ChangeNotice for its whole run.
 */
#include "cases/ActionStore.h"

#include "core/DataChanges.h"
#include "core/Sql.h"

#include <QSqlQuery>

namespace maktab {

namespace {


// The schema requires a date and a bailiff; an empty one is sent as NULL so
// the database refuses the row instead of storing a blank.
QVariantList values(const JudicialAction &a)
{
    // The order here (number, bailiff, type, date, requester, address, status) is the order of the
    // columns after the three keys in the INSERT, and the order of the UPDATE's SET list.
    return {sql::textOrNull(a.numero),
            sql::textOrNull(a.huissier),
            sql::textOrNull(a.typeAction),
            a.dateRequest.isValid() ? QVariant(a.dateRequest) : QVariant(QMetaType(QMetaType::QDate)),
            sql::textOrNull(a.requester),
            sql::textOrNull(a.address),
            sql::textOrNull(a.status)};
}

} // namespace

QList<JudicialAction> ActionStore::ofCase(qint64 caseId) const
{
    // Actions on the same request date fall back to creation time and then id, so repeated reads
    // list them in the same order.
    QSqlQuery q = sql::exec(m_db,
                            QStringLiteral("SELECT id, numero, Huissier, type_action, client_id, case_id, date_request, "
                                           "requester, address, status FROM judicial_actions WHERE case_id = ? "
                                           "ORDER BY date_request, created_at, id"),
                            {caseId});
    QList<JudicialAction> out;
    while (q.next()) {
        JudicialAction a;
        a.id = q.value(0).toLongLong();
        a.numero = q.value(1).toString();
        a.huissier = q.value(2).toString();
        a.typeAction = q.value(3).toString();
        // Kept as a QVariant so that a case action with no client stays null, not 0.
        a.clientId = q.value(4);
        a.caseId = q.value(5).toLongLong();
        a.dateRequest = q.value(6).toDate();
        a.requester = q.value(7).toString();
        a.address = q.value(8).toString();
        a.status = q.value(9).toString();
        out.append(a);
    }
    return out;
}

qint64 ActionStore::insert(const JudicialAction &a)
{
    const ChangeNotice notice;
    // The key is made on the server from the case, the action's number and the current time to the
    // microsecond.
    const qint64 key = sql::scalar(m_db, QStringLiteral("SELECT NewRowKey(CONCAT_WS('|', ?, ?, SYSDATE(6)))"),
                                   {a.caseId, a.numero})
                           .toLongLong();
    // A missing client is bound as a typed integer null. The list starts id, client_id, case_id,
    // and values() adds the rest in the INSERT's column order.
    QVariantList v{key, a.clientId.isNull() ? QVariant(QMetaType(QMetaType::LongLong)) : a.clientId, a.caseId};
    v += values(a);
    sql::exec(m_db,
              QStringLiteral("INSERT INTO judicial_actions (id, client_id, case_id, numero, Huissier, type_action, "
                             "date_request, requester, address, status) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
              v);
    return key;
}

void ActionStore::update(const JudicialAction &a)
{
    const ChangeNotice notice;
    QVariantList v = values(a);
    // The id goes last because it fills the WHERE placeholder after the seven SET values.
    v << a.id;
    sql::exec(m_db,
              QStringLiteral("UPDATE judicial_actions SET numero = ?, Huissier = ?, type_action = ?, date_request = ?, "
                             "requester = ?, address = ?, status = ? WHERE id = ?"),
              v);
}

QStringList ActionStore::types()
{
    return {QStringLiteral("تبليغ"), QStringLiteral("تنفيذ"), QStringLiteral("إنذار"), QStringLiteral("محضر معاينة"),
            QStringLiteral("حجز")};
}

QStringList ActionStore::statuses()
{
    // The trailing empty entry lets a status be left blank.
    return {QStringLiteral("جاري"),       QStringLiteral("تم التنفيذ"), QStringLiteral("تم التبليغ"),
            QStringLiteral("رفض الاستلام"), QStringLiteral("غير موجود"), QStringLiteral("مؤجل"), QString()};
}

} // namespace maktab
