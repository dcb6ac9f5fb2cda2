/*
 * Reads and writes the case fields of the details window. load() reads one row of vaffaire and
 * splits its multi-line text columns into lists with splitLines; save() joins them back with
 * joinLines and updates affaire, then the client row, inside one DbTransaction so that both
 * updates land or neither does. The capacity and class lists are fixed texts the window offers.
 */
#include "cases/DetailsStore.h"

#include "cases/DbTransaction.h"
#include "core/DataChanges.h"
#include "core/Sql.h"

#include <QRegularExpression>
#include <QSqlQuery>

namespace maktab {

std::optional<CaseDetails> DetailsStore::load(qint64 afId) const
{
    QSqlQuery q = sql::exec(
        m_db,
        QStringLiteral("SELECT af_Id, af_Num, af_Anne, af_Class, af_Arch, Af_Nature, FNature, Af_Lieu, CONom, "
                       "af_Client, Clnom, Cl_Prenom, af_Contre, af_Temoins, af_TypeClient, af_NumCourt, "
                       "af_objectife, af_Observation, af_Prix, VERDICT, af_date_VERDICT FROM vaffaire "
                       "WHERE af_Id = ?"),
        {afId});
    // No vaffaire row for afId gives nullopt instead of a default record.
    if (!q.next())
        return std::nullopt;
    CaseDetails d;
    d.afId = q.value(0).toLongLong();
    d.num = q.value(1).toInt();
    d.anne = q.value(2).toInt();
    d.classe = q.value(3).toInt();
    d.arch = q.value(4).toInt();
    d.natureId = q.value(5);
    d.natureName = q.value(6).toString();
    d.courtId = q.value(7);
    d.courtName = q.value(8).toString();
    d.clientId = q.value(9).toLongLong();
    // The client's name goes into clients only when Clnom is not null; the additional clients, one
    // per line of Cl_Prenom, follow it, and save() relies on this order.
    if (!q.value(10).isNull())
        d.clients << q.value(10).toString();
    d.clients << splitLines(q.value(11).toString());
    d.adversaries = splitLines(q.value(12).toString());
    d.witnesses = splitLines(q.value(13).toString());
    d.typeClient = q.value(14).toString();
    d.numCourt = q.value(15).toString();
    d.objectif = q.value(16).toString();
    d.observation = q.value(17).toString();
    // Shown with two decimals, e.g. 1500 becomes "1500.00"; a null fee stays an empty text.
    d.fee = q.value(18).isNull() ? QString() : QString::number(q.value(18).toDouble(), 'f', 2);
    d.verdict = q.value(19).toString();
    d.verdictDate = q.value(20).toDate();
    return d;
}

void DetailsStore::save(const CaseDetails &d)
{
    const ChangeNotice notice;
    // Starts as a typed null double, so an empty or blank fee stores NULL; "  250 " is trimmed and
    // stored as 250.
    QVariant fee(QMetaType(QMetaType::Double));
    if (!d.fee.trimmed().isEmpty()) {
        bool ok = false;
        const double v = d.fee.trimmed().toDouble(&ok);
        fee = ok ? QVariant(v) : QVariant(d.fee);   // a text that is no number is refused by the database
    }
    // Turns a null text into an empty one, so typeClient and objectif receive '' instead of NULL.
    auto notNull = [](const QString &s) { return s.isNull() ? QStringLiteral("") : s; };
    DbTransaction tr(m_db);
    sql::exec(m_db,
              QStringLiteral("UPDATE affaire SET af_NumCourt = ?, af_TypeClient = ?, af_objectife = ?, af_Contre = ?, "
                             "af_Temoins = ?, af_Observation = ?, af_Prix = ?, VERDICT = ?, af_date_VERDICT = ?, "
                             "af_Class = ?, Af_Nature = ?, Af_Lieu = ? WHERE af_Id = ?"),
              {sql::textOrNull(d.numCourt), notNull(d.typeClient), notNull(d.objectif), joinLines(d.adversaries), joinLines(d.witnesses),
               d.observation, fee, sql::textOrNull(d.verdict),
               d.verdictDate.isValid() ? QVariant(d.verdictDate) : QVariant(QMetaType(QMetaType::QDate)), d.classe,
               d.natureId, d.courtId.isNull() ? QVariant(QMetaType(QMetaType::LongLong)) : d.courtId, d.afId});
    // With an empty list the client row is left as it is; otherwise the first entry becomes CL_Nom
    // and the rest, joined by CRLF, becomes Cl_Prenom.
    if (!d.clients.isEmpty()) {
        sql::exec(m_db, QStringLiteral("UPDATE `client` SET `CL_Nom` = ?, `Cl_Prenom` = ? WHERE `Cl_Id` = ?"),
                  {d.clients.first(), joinLines(d.clients.mid(1)), d.clientId});
    }
    // Reached only if both updates succeeded; an exception from either leaves tr uncommitted, and
    // its destructor rolls back.
    tr.commit();
}

QString DetailsStore::joinLines(const QStringList &lines)
{
    // Never a null text: the multi-line columns are NOT NULL.
    return lines.isEmpty() ? QStringLiteral("") : lines.join(QStringLiteral("\r\n"));
}

QStringList DetailsStore::splitLines(const QString &text)
{
    QStringList out;
    // CRLF is tried before a lone CR, so "a\r\nb" gives two lines, not three. Lines that are blank
    // once trimmed are dropped, while kept lines keep their spaces: "a\r\n\r\n b" gives ["a", "
    // b"]. An empty text gives an empty list.
    for (const QString &line : text.split(QRegularExpression(QStringLiteral("\r\n|\n|\r")))) {
        if (!line.trimmed().isEmpty())
            out << line;
    }
    return out;
}

QStringList DetailsStore::capacities()
{
    // Built anew on each call; the window offers them in this order.
    return {QStringLiteral("مدعي (ة)"),   QStringLiteral("متهم (ة)"),     QStringLiteral("مدعى عليه (ه)"),
            QStringLiteral("ضحية"),        QStringLiteral("مسؤول مدني"),   QStringLiteral("مطعون ضده"),
            QStringLiteral("مستأنف"),      QStringLiteral("مستأنف عليه"),  QStringLiteral("مرجع ضده"),
            QStringLiteral("معارض"),       QStringLiteral("معارض ضده"),    QStringLiteral("شاكي"),
            QStringLiteral("مشتكى منه"),   QStringLiteral("طاعن"),         QStringLiteral("مرجع"),
            QStringLiteral("طرف مدني"),    QStringLiteral("مدخل في خصام"), QStringLiteral("طالب"),
            QStringLiteral("معترض"),       QStringLiteral("دخيل"),         QStringLiteral("متضرر")};
}

QStringList DetailsStore::classNames()
{
    return {QStringLiteral("المحكمة"),          QStringLiteral("المجلس"),          QStringLiteral("المحكمة العليا"),
            QStringLiteral("المحكمة الادارية"), QStringLiteral("مجلس الدولة"),      QStringLiteral("محكمة الجنايات"),
            QStringLiteral("المحكمة العسكرية"), QStringLiteral("تحقيق"),            QStringLiteral("إتهام"),
            QStringLiteral("شكاية")};
}

} // namespace maktab
