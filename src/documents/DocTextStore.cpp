#include "documents/DocTextStore.h"

#include "core/Sql.h"

#include <QCryptographicHash>

namespace maktab {

namespace {

// Table names come only from here.
QString table(DocKind kind) { return kind == DocKind::Pleading ? QStringLiteral("report") : QStringLiteral("annexe"); }

} // namespace

QList<PendingText> DocTextStore::pending(int limit, bool retryFailed) const
{
    const QString missing = retryFailed ? QStringLiteral("(t.d_id IS NULL OR t.d_state = 2)") : QStringLiteral("t.d_id IS NULL");
    QList<PendingText> out;
    for (const DocKind kind : {DocKind::Pleading, DocKind::Attachment}) {
        if (out.size() >= limit)
            break;
        QSqlQuery q = sql::exec(m_db,
                                QStringLiteral("SELECT d.an_id, d.Ext FROM %1 d LEFT JOIN doc_text t ON t.d_kind = ? AND t.d_id = d.an_id "
                                               "WHERE d.deleted = 0 AND d.Bfile IS NOT NULL AND %2 ORDER BY d.an_id DESC LIMIT %3")
                                    .arg(table(kind), missing)
                                    .arg(limit - out.size()),
                                {int(kind)});
        while (q.next()) {
            PendingText p;
            p.kind = kind;
            p.id = q.value(0).toLongLong();
            p.ext = q.value(1).toString();
            if (p.ext.isEmpty() && kind == DocKind::Pleading)
                p.ext = QStringLiteral(".doc");
            out << p;
        }
    }
    return out;
}

std::optional<QByteArray> DocTextStore::bytes(DocKind kind, qint64 id, QByteArray *digest) const
{
    QSqlQuery q = sql::exec(m_db, QStringLiteral("SELECT Bfile FROM %1 WHERE an_id = ? AND deleted = 0 AND Bfile IS NOT NULL")
                                      .arg(table(kind)),
                            {id});
    if (!q.next())
        return std::nullopt;
    QByteArray b = q.value(0).toByteArray();
    if (digest)
        *digest = QCryptographicHash::hash(b, QCryptographicHash::Sha1).toHex();
    return b;
}

bool DocTextStore::store(DocKind kind, qint64 id, const QByteArray &digest, const ExtractedText &text) const
{
    const QString terms = text.state == ExtractedText::State::Text ? doc_terms::indexTerms(text.text) : QString();
    QSqlQuery q = sql::exec(m_db,
                            QStringLiteral("INSERT INTO doc_text (d_kind, d_id, d_state, d_pages, d_text, d_terms) "
                                           "SELECT ?, ?, ?, ?, ?, ? FROM %1 WHERE an_id = ? AND SHA1(Bfile) = ? "
                                           "ON DUPLICATE KEY UPDATE d_state = VALUES(d_state), d_pages = VALUES(d_pages), "
                                           "d_text = VALUES(d_text), d_terms = VALUES(d_terms), d_made = CURRENT_TIMESTAMP")
                                .arg(table(kind)),
                            {int(kind), id, int(text.state), text.pages, text.text, terms, id, QString::fromLatin1(digest)});
    return q.numRowsAffected() > 0;
}

int DocTextStore::removeOrphans() const
{
    int n = 0;
    for (const DocKind kind : {DocKind::Pleading, DocKind::Attachment}) {
        QSqlQuery q = sql::exec(m_db, QStringLiteral("DELETE t FROM doc_text t LEFT JOIN %1 d ON d.an_id = t.d_id "
                                                     "WHERE t.d_kind = ? AND d.an_id IS NULL")
                                          .arg(table(kind)),
                                {int(kind)});
        n += q.numRowsAffected();
    }
    return n;
}

QList<TextMatch> DocTextStore::search(const QString &typed, const QString &userId, std::optional<qint64> caseId, int limit) const
{
    const QString query = doc_terms::booleanQuery(typed);
    if (query.isEmpty())
        return {};
    // The best matches first, by their keys only; their texts are read after.
    QStringList parts;
    QVariantList values;
    for (const DocKind kind : {DocKind::Pleading, DocKind::Attachment}) {
        parts << QStringLiteral("SELECT t.d_kind, t.d_id, MATCH(t.d_terms) AGAINST (? IN BOOLEAN MODE) AS score, "
                                "d.an_nom, d.an_aff, a.af_Num, a.af_Anne, CONCAT_WS(' ', c.Cl_Nom, c.Cl_Prenom) AS cl "
                                "FROM doc_text t JOIN %1 d ON d.an_id = t.d_id AND d.deleted = 0 "
                                "JOIN affaire a ON a.af_Id = d.an_aff LEFT JOIN client c ON c.Cl_Id = a.af_Client "
                                "WHERE t.d_kind = ? AND MATCH(t.d_terms) AGAINST (? IN BOOLEAN MODE) "
                                "AND a.af_user > 0 AND (a.af_user = ? OR a.af_secret <> 1)%2")
                     .arg(table(kind), caseId ? QStringLiteral(" AND d.an_aff = ?") : QString());
        values << query << int(kind) << query << userId;
        if (caseId)
            values << *caseId;
    }
    QSqlQuery q = sql::exec(m_db, QStringLiteral("SELECT * FROM (") + parts.join(QStringLiteral(" UNION ALL "))
                                      + QStringLiteral(") m ORDER BY score DESC, d_id DESC LIMIT %1").arg(qMax(1, limit)),
                            values);
    QList<TextMatch> out;
    while (q.next()) {
        TextMatch m;
        m.kind = q.value(0).toInt() == 1 ? DocKind::Pleading : DocKind::Attachment;
        m.id = q.value(1).toLongLong();
        m.score = q.value(2).toDouble();
        m.name = q.value(3).toString();
        m.caseId = q.value(4).toLongLong();
        m.caseNumber = q.value(5).toString() + QLatin1Char('/') + q.value(6).toString();
        m.client = q.value(7).toString();
        out << m;
    }
    for (TextMatch &m : out) {
        const QString text = sql::scalar(m_db, QStringLiteral("SELECT d_text FROM doc_text WHERE d_kind = ? AND d_id = ?"),
                                         {int(m.kind), m.id})
                                 .toString();
        m.snippet = doc_terms::snippet(text, typed);
    }
    return out;
}

} // namespace maktab
