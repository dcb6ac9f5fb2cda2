/*
 * Holds the SQL for the office's extracted text. It works over two document tables chosen by
 * DocKind and two side tables: doc_text for the text and its state, doc_terms for the tokens the
 * fulltext index reads. pending, bytes and store serve the background reader; store writes both
 * side tables in one transaction, and only if the document's bytes still hash to the digest read
 * earlier. search finds matching ids, either by comparing one case's terms in memory or through
 * the fulltext index, keeps those the account may see, then attaches a snippet read from doc_text.
 */
#include "documents/DocTextStore.h"

#include "cases/DbTransaction.h"
#include "core/Sql.h"

#include <QCryptographicHash>
#include <QHash>
#include <algorithm>
#include <tuple>

namespace maktab {

namespace {

// Table names come only from here.
QString table(DocKind kind) { return kind == DocKind::Pleading ? QStringLiteral("report") : QStringLiteral("annexe"); }

} // namespace

QList<PendingText> DocTextStore::pending(int limit, bool retryFailed) const
{
    // With retryFailed, rows whose d_state is 2 are listed again besides documents with no row.
    const QString missing = retryFailed ? QStringLiteral("(t.d_id IS NULL OR t.d_state = 2)") : QStringLiteral("t.d_id IS NULL");
    QList<PendingText> out;
    for (const DocKind kind : {DocKind::Pleading, DocKind::Attachment}) {
        if (out.size() >= limit)
            break;
        // The first arg fills %1 and %2 with the table and the condition; the second fills %3 with
        // the room left, so both kinds together return at most `limit` rows, pleadings first and
        // newest first.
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
            // A pleading with no extension is read as ".doc"; an attachment keeps its empty one.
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
    // Terms are built before the transaction opens, so tokenizing a long text holds no
    // transaction; anything other than read text gets empty terms.
    const QString terms = text.state == ExtractedText::State::Text ? doc_terms::indexTerms(text.text) : QString();
    DbTransaction tx(m_db);
    // The SELECT yields no row when the document is gone or its bytes no longer hash to `digest`,
    // so nothing is inserted or updated.
    QSqlQuery q = sql::exec(m_db,
                            QStringLiteral("INSERT INTO doc_text (d_kind, d_id, d_state, d_pages, d_text) "
                                           "SELECT ?, ?, ?, ?, ? FROM %1 WHERE an_id = ? AND SHA1(Bfile) = ? "
                                           "ON DUPLICATE KEY UPDATE d_state = VALUES(d_state), d_pages = VALUES(d_pages), "
                                           "d_text = VALUES(d_text), d_made = CURRENT_TIMESTAMP")
                                .arg(table(kind)),
                            {int(kind), id, int(text.state), text.pages, text.text, id, QString::fromLatin1(digest)});
    // Returning before commit leaves doc_terms untouched for that document.
    if (q.numRowsAffected() <= 0)
        return false;   // the document holds other bytes now (or is gone)
    sql::exec(m_db, QStringLiteral("REPLACE INTO doc_terms (d_kind, d_id, d_terms) VALUES (?, ?, ?)"),
              {int(kind), id, terms.isEmpty() ? QStringLiteral("") : terms});
    tx.commit();
    return true;
}

int DocTextStore::removeOrphans() const
{
    int n = 0;
    for (const DocKind kind : {DocKind::Pleading, DocKind::Attachment}) {
        for (const char *t : {"doc_text", "doc_terms"}) {
            // Deletes only rows whose document row no longer exists at all; rows of soft-deleted
            // documents stay. Four statements run: two kinds times two tables.
            QSqlQuery q = sql::exec(m_db, QStringLiteral("DELETE t FROM %2 t LEFT JOIN %1 d ON d.an_id = t.d_id "
                                                         "WHERE t.d_kind = ? AND d.an_id IS NULL")
                                              .arg(table(kind), QLatin1String(t)),
                                    {int(kind)});
            n += q.numRowsAffected();
        }
    }
    return n;
}

QList<TextMatch> DocTextStore::search(const QString &typed, const QString &userId, std::optional<qint64> caseId, int limit) const
{
    const QString query = doc_terms::booleanQuery(typed);
    // Nothing searchable typed returns no results, before any query runs.
    if (query.isEmpty())
        return {};
    // A limit of zero or below is raised to 1.
    limit = qMax(1, limit);
    // The visible, live documents among `keys`, with what the list shows.
    auto visible = [&](DocKind kind, const QStringList &keys) {
        QHash<qint64, TextMatch> out;
        if (keys.isEmpty())
            return out;
        // Values follow the order of the placeholders: the account, then one per key, then the
        // case when given.
        QVariantList values{userId};
        QString marks;
        for (const QString &k : keys) {
            marks += marks.isEmpty() ? QStringLiteral("?") : QStringLiteral(",?");
            values << k.toLongLong();
        }
        if (caseId)
            values << *caseId;
        // A document is shown when its case belongs to some account, and either to this one or is
        // not marked secret.
        QSqlQuery q = sql::exec(m_db,
                                QStringLiteral("SELECT d.an_id, d.an_nom, d.an_aff, a.af_Num, a.af_Anne, "
                                               "CONCAT_WS(' ', c.Cl_Nom, c.Cl_Prenom) FROM %1 d "
                                               "JOIN affaire a ON a.af_Id = d.an_aff LEFT JOIN client c ON c.Cl_Id = a.af_Client "
                                               "WHERE d.deleted = 0 AND a.af_user > 0 AND (a.af_user = ? OR a.af_secret <> 1) "
                                               "AND d.an_id IN (%2)%3")
                                    .arg(table(kind), marks, caseId ? QStringLiteral(" AND d.an_aff = ?") : QString()),
                                values);
        while (q.next()) {
            TextMatch m;
            m.kind = kind;
            m.id = q.value(0).toLongLong();
            m.name = q.value(1).toString();
            m.caseId = q.value(2).toLongLong();
            m.caseNumber = q.value(3).toString() + QLatin1Char('/') + q.value(4).toString();
            m.client = q.value(5).toString();
            out.insert(m.id, m);
        }
        return out;
    };
    QList<TextMatch> out;
    if (caseId) {
        // One case holds few documents: their words are compared here.
        const QList<QStringList> groups = doc_terms::queryGroups(typed);
        QStringList keys[2];
        for (const DocKind kind : {DocKind::Pleading, DocKind::Attachment}) {
            QSqlQuery q = sql::exec(m_db, QStringLiteral("SELECT t.d_id, t.d_terms FROM doc_terms t JOIN %1 d ON d.an_id = t.d_id "
                                                         "WHERE t.d_kind = ? AND d.an_aff = ? AND d.deleted = 0")
                                              .arg(table(kind)),
                                    {int(kind), *caseId});
            while (q.next())
                if (doc_terms::termsMatch(q.value(1).toString(), groups))
                    keys[int(kind)] << q.value(0).toString();
        }
        for (const DocKind kind : {DocKind::Pleading, DocKind::Attachment})
            for (const TextMatch &m : visible(kind, keys[int(kind)]))
                out << m;
        // Newest first; scores stay 0 on this path.
        std::sort(out.begin(), out.end(), [](const TextMatch &a, const TextMatch &b) { return a.id > b.id; });
        if (out.size() > limit)
            out = out.mid(0, limit);
    }
    // The best matches of the index alone first (a short read of it), then who
    // may see them; more are read only when too many were left out.
    for (int fetch = limit * 4; !caseId; fetch *= 4) {
        out.clear();
        QSqlQuery q = sql::exec(m_db, QStringLiteral("SELECT d_kind, d_id, MATCH(d_terms) AGAINST (? IN BOOLEAN MODE) AS score "
                                                     "FROM doc_terms WHERE MATCH(d_terms) AGAINST (? IN BOOLEAN MODE) "
                                                     "ORDER BY score DESC, d_id DESC LIMIT %1")
                                          .arg(fetch),
                                {query, query});
        QList<std::tuple<DocKind, qint64, double>> ranked;
        QStringList keys[2];
        while (q.next()) {
            const DocKind kind = q.value(0).toInt() == 1 ? DocKind::Pleading : DocKind::Attachment;
            ranked.append({kind, q.value(1).toLongLong(), q.value(2).toDouble()});
            keys[int(kind)] << q.value(1).toString();
        }
        // Ordered so seen[int(kind)] matches the kind read from d_kind, where 1 reads as a
        // pleading.
        const QHash<qint64, TextMatch> seen[2] = {visible(DocKind::Attachment, keys[0]), visible(DocKind::Pleading, keys[1])};
        for (const auto &[kind, id, score] : std::as_const(ranked)) {
            const auto it = seen[int(kind)].constFind(id);
            if (it == seen[int(kind)].constEnd())
                continue;
            TextMatch m = *it;
            m.score = score;
            out << m;
            if (out.size() == limit)
                break;
        }
        // Fewer rows than asked means the index has no more matches, so a larger read would add
        // none.
        if (out.size() == limit || ranked.size() < fetch)
            break;
    }
    for (TextMatch &m : out) {
        // A match with no doc_text row gets an empty text, and so an empty snippet.
        const QString text = sql::scalar(m_db, QStringLiteral("SELECT d_text FROM doc_text WHERE d_kind = ? AND d_id = ?"),
                                         {int(m.kind), m.id})
                                 .toString();
        m.snippet = doc_terms::snippet(text, typed);
    }
    return out;
}

} // namespace maktab
