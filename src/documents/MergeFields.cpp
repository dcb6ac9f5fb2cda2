/*
 * Fills «field» placeholders in word-processor documents with a case's values. forCase builds a
 * table from normalized field names to values. fill opens a .docx or .odt archive, passes each
 * text-bearing XML part to fillXml, and rewrites the archive only when something changed. fillXml
 * cuts the XML into text pieces grouped by paragraph, and fillParagraph matches fields across a
 * paragraph's joined text. Changed pieces are spliced back escaped, and all markup stays byte for
 * byte.
 */
#include "documents/MergeFields.h"

#include "core/Sql.h"
#include "documents/ZipArchive.h"
#include "ui/Formats.h"

#include <QRegularExpression>
#include <QStringList>

namespace maktab {

namespace {

// Field names, Arabic first, then the French ones a bilingual office may type.
struct FieldNames {
    const char *column;
    QStringList names;
};

const QList<FieldNames> &fieldNames()
{
    // Each column key must match a key of byColumn in forCase. Several names share one value, and
    // lookups go through normalize, so letter case and extra blanks don't matter.
    static const QList<FieldNames> names{
        {"client", {QStringLiteral("الموكل"), QStringLiteral("Client")}},
        {"numCourt", {QStringLiteral("رقم القضية"), QStringLiteral("Numéro affaire"), QStringLiteral("N° affaire")}},
        {"court", {QStringLiteral("الجهة القضائية"), QStringLiteral("Juridiction")}},
        {"adversary", {QStringLiteral("الخصم"), QStringLiteral("Adversaire")}},
        {"hearing", {QStringLiteral("تاريخ الجلسة"), QStringLiteral("Date audience"), QStringLiteral("Date d'audience")}},
        {"subject", {QStringLiteral("الموضوع"), QStringLiteral("Objet")}},
        {"file", {QStringLiteral("رقم الملف"), QStringLiteral("Numéro dossier"), QStringLiteral("N° dossier")}},
    };
    return names;
}

QString unescape(const QString &s)
{
    // Decodes the five named XML entities and numeric ones in decimal or hex. An unknown or
    // unterminated entity leaves its "&" as plain text.
    if (!s.contains(QLatin1Char('&')))
        return s;
    QString out;
    out.reserve(s.size());
    for (qsizetype i = 0; i < s.size(); ++i) {
        if (s.at(i) != QLatin1Char('&')) {
            out += s.at(i);
            continue;
        }
        const qsizetype semi = s.indexOf(QLatin1Char(';'), i);
        // With no ';' after the '&', ent is empty and nothing below matches.
        const QString ent = semi > i ? s.mid(i + 1, semi - i - 1) : QString();
        QString rep;
        if (ent == QLatin1String("amp"))
            rep = QStringLiteral("&");
        else if (ent == QLatin1String("lt"))
            rep = QStringLiteral("<");
        else if (ent == QLatin1String("gt"))
            rep = QStringLiteral(">");
        else if (ent == QLatin1String("quot"))
            rep = QStringLiteral("\"");
        else if (ent == QLatin1String("apos"))
            rep = QStringLiteral("'");
        else if (ent.startsWith(QLatin1Char('#'))) {
            bool ok = false;
            // "#x41" parses as hex and "#65" as decimal, and both give "A".
            const uint code = ent.startsWith(QLatin1String("#x")) ? ent.mid(2).toUInt(&ok, 16) : ent.mid(1).toUInt(&ok);
            if (ok)
                rep = QString::fromUcs4(reinterpret_cast<const char32_t *>(&code), 1);
        }
        if (rep.isNull()) {
            out += s.at(i);
            continue;
        }
        out += rep;
        // Jumps to the ';', and the loop's ++i resumes after the entity.
        i = semi;
    }
    return out;
}

QString escape(const QString &s)
{
    QString out = s;
    // "&" goes first, so the ampersands added by the next two replacements are not escaped again.
    out.replace(QLatin1Char('&'), QLatin1String("&amp;"));
    out.replace(QLatin1Char('<'), QLatin1String("&lt;"));
    out.replace(QLatin1Char('>'), QLatin1String("&gt;"));
    return out;
}

// Reads only the tag's name, with or without a leading "/", so opening, closing and self-closing
// paragraph tags all split paragraphs. Attributes after the name are ignored.
bool isParagraphTag(const QString &xml, qsizetype lt, qsizetype gt)
{
    qsizetype i = lt + 1;
    if (i < gt && xml.at(i) == QLatin1Char('/'))
        ++i;
    qsizetype j = i;
    while (j < gt && !xml.at(j).isSpace() && xml.at(j) != QLatin1Char('/') && xml.at(j) != QLatin1Char('>'))
        ++j;
    const QStringView name = QStringView(xml).mid(i, j - i);
    // These are the paragraph and heading tags of Word and OpenDocument. Run tags and other tags
    // keep text in the same paragraph.
    return name == QLatin1String("w:p") || name == QLatin1String("text:p") || name == QLatin1String("text:h");
}

// A run of text between two tags, inside one paragraph.
struct Piece {
    qsizetype from = 0;   // position in the XML
    qsizetype to = 0;
    QString text;         // unescaped
};

const QRegularExpression &fieldPattern()
{
    // A field is one to sixty characters between guillemets, with no guillemet or angle bracket
    // inside. A stray « therefore cannot swallow a whole paragraph.
    static const QRegularExpression re(QStringLiteral("«([^«»<>]{1,60})»"));
    return re;
}

// Fills the fields of one paragraph's pieces; true when something changed.
bool fillParagraph(QList<Piece> &pieces, const QHash<QString, QString> &values)
{
    // joined is the paragraph's whole text, and owner maps each of its characters to the piece it
    // came from. A field split over several runs is then matched as one string.
    QString joined;
    QList<int> owner;
    for (int p = 0; p < pieces.size(); ++p) {
        joined += pieces.at(p).text;
        for (qsizetype k = 0; k < pieces.at(p).text.size(); ++k)
            owner.append(p);
    }
    if (!joined.contains(QChar(0x00AB)))
        return false;
    QList<QString> rebuilt(pieces.size());
    bool changed = false;
    qsizetype at = 0;
    auto it = fieldPattern().globalMatch(joined);
    while (it.hasNext()) {
        const auto m = it.next();
        const auto value = values.constFind(MergeFields::normalize(m.captured(1)));
        // An unknown field stays as it is: at is not moved past it, so its characters are copied
        // later.
        if (value == values.constEnd())
            continue;
        // For example, the pieces "Dear «Cli" and "ent» here" join to "Dear «Client» here". The
        // value goes into the first piece after "Dear ", and " here" returns to the second piece,
        // which loses "ent»".
        for (; at < m.capturedStart(); ++at)
            rebuilt[owner.at(at)] += joined.at(at);
        // The value goes where the field began; the field's other pieces lose their part.
        rebuilt[owner.at(m.capturedStart())] += *value;
        at = m.capturedEnd();
        changed = true;
    }
    if (!changed)
        return false;
    // Text after the last filled field goes back to the pieces that owned it.
    for (; at < joined.size(); ++at)
        rebuilt[owner.at(at)] += joined.at(at);
    for (int p = 0; p < pieces.size(); ++p)
        pieces[p].text = rebuilt.at(p);
    return true;
}

bool isFilledPart(const QString &name)
{
    // Only the .docx body, headers and footers, and the .odt content and styles, are filled. The
    // name must match whole.
    static const QRegularExpression parts(
        QStringLiteral("^(word/(document|header\\d*|footer\\d*)\\.xml|content\\.xml|styles\\.xml)$"));
    return parts.match(name).hasMatch();
}

} // namespace

QString MergeFields::normalize(const QString &name)
{
    // "  Numéro   Affaire " becomes "numéro affaire".
    return name.simplified().toCaseFolded();
}

QHash<QString, QString> MergeFields::forCase(const QSqlDatabase &db, qint64 afId)
{
    QSqlQuery q = sql::exec(db,
                            QStringLiteral("SELECT Clnom, af_NumCourt, CONom, af_Contre, FDATE, af_objectife, Fnum "
                                           "FROM vaffaire WHERE af_Id = ?"),
                            {afId});
    // An unknown case gives an empty table, and fill then returns the document unchanged.
    if (!q.next())
        return {};
    QStringList adversaries;
    // The adversary column may hold one name per line, with any line ending. Blank lines are
    // dropped and the rest are joined with an Arabic comma.
    for (const QString &line : q.value(3).toString().split(QRegularExpression(QStringLiteral("\r\n|\n|\r"))))
        if (!line.trimmed().isEmpty())
            adversaries << line.trimmed();
    // A hearing date that is invalid or in 1900 or earlier fills its fields with an empty string.
    const QDate hearing = q.value(4).toDate();
    const QHash<QString, QString> byColumn{
        {QStringLiteral("client"), q.value(0).toString()},
        {QStringLiteral("numCourt"), q.value(1).toString()},
        {QStringLiteral("court"), q.value(2).toString()},
        {QStringLiteral("adversary"), adversaries.join(QStringLiteral("، "))},
        {QStringLiteral("hearing"), hearing.isValid() && hearing.year() > 1900 ? fmt::date(hearing) : QString()},
        {QStringLiteral("subject"), q.value(5).toString()},
        {QStringLiteral("file"), q.value(6).toString()},
    };
    QHash<QString, QString> out;
    // Every name of every field is inserted in normalized form, so the table has one entry per
    // name, and each entry holds its column's value.
    for (const FieldNames &f : fieldNames())
        for (const QString &n : f.names)
            out.insert(normalize(n), byColumn.value(QString::fromLatin1(f.column)));
    return out;
}

QString MergeFields::fillXml(const QString &xml, const QHash<QString, QString> &values)
{
    if (!xml.contains(QChar(0x00AB)))
        return xml;
    // all holds every text piece in order. paragraphs holds their indices in groups, starting with
    // one group for any text before the first paragraph tag.
    QList<Piece> all;
    QList<QList<int>> paragraphs{{}};
    qsizetype i = 0;
    while (i < xml.size()) {
        const qsizetype lt = xml.indexOf(QLatin1Char('<'), i);
        const qsizetype textEnd = lt < 0 ? xml.size() : lt;
        if (textEnd > i) {
            // A piece is the text between one tag and the next, kept with its position and
            // unescaped.
            all.append({i, textEnd, unescape(xml.mid(i, textEnd - i))});
            paragraphs.last().append(int(all.size() - 1));
        }
        if (lt < 0)
            break;
        const qsizetype gt = xml.indexOf(QLatin1Char('>'), lt);
        // An unterminated tag ends the scan, and text after it stays as it is.
        if (gt < 0)
            break;
        if (isParagraphTag(xml, lt, gt))
            paragraphs.append(QList<int>());
        i = gt + 1;
    }
    QList<bool> changed(all.size(), false);
    for (const QList<int> &para : paragraphs) {
        QList<Piece> pieces;
        for (int idx : para)
            pieces.append(all.at(idx));
        if (!fillParagraph(pieces, values))
            continue;
        // Every piece of a changed paragraph is marked, even one whose text stayed, and it is
        // written back escaped.
        for (int k = 0; k < para.size(); ++k) {
            all[para.at(k)].text = pieces.at(k).text;
            changed[para.at(k)] = true;
        }
    }
    if (!changed.contains(true))
        return xml;
    QString out;
    out.reserve(xml.size());
    qsizetype copied = 0;
    for (int p = 0; p < all.size(); ++p) {
        if (!changed.at(p))
            continue;
        // Copies markup and unchanged text verbatim from the original up to the changed piece,
        // then appends the piece's new escaped text. copied then moves to the piece's end.
        out += QStringView(xml).mid(copied, all.at(p).from - copied);
        out += escape(all.at(p).text);
        copied = all.at(p).to;
    }
    out += QStringView(xml).mid(copied);
    return out;
}

QByteArray MergeFields::fill(const QByteArray &document, const QHash<QString, QString> &values)
{
    // The format is judged from the bytes, not from a name. A .doc, a PDF or unknown content comes
    // back unchanged, as does every document when the value table is empty.
    const QString format = documentFormat(document);
    if (values.isEmpty() || (format != QLatin1String(".docx") && format != QLatin1String(".odt")))
        return document;
    auto entries = zip::read(document);
    // An archive that zip::read refuses comes back unchanged.
    if (!entries)
        return document;
    bool any = false;
    for (zip::Entry &e : *entries) {
        if (!isFilledPart(e.name))
            continue;
        // Parts are read and written as UTF-8.
        const QString xml = QString::fromUtf8(e.data);
        const QString filled = fillXml(xml, values);
        if (filled.size() != xml.size() || filled != xml) {
            e.data = filled.toUtf8();
            any = true;
        }
    }
    // When nothing changed, the original bytes come back rather than a rewritten archive.
    return any ? zip::write(*entries) : document;
}

QString documentFormat(const QByteArray &bytes)
{
    // The first eight bytes are compared with a fixed signature to detect .doc.
    if (bytes.startsWith("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1"))
        return QStringLiteral(".doc");
    if (bytes.startsWith("%PDF"))
        return QStringLiteral(".pdf");
    if (bytes.startsWith("PK\x03\x04")) {
        // An OpenDocument names its type first, uncompressed.
        if (bytes.mid(30, 8) == "mimetype" && bytes.mid(38, 50).contains("opendocument.text"))
            return QStringLiteral(".odt");
        if (bytes.contains("word/document.xml") || bytes.contains("word/"))
            return QStringLiteral(".docx");
    }
    return {};
}

QString pleadingFormat(const QByteArray &bytes)
{
    const QString ext = documentFormat(bytes);
    // Bytes that are PDF or unknown also give ".doc".
    return ext == QLatin1String(".docx") || ext == QLatin1String(".odt") ? ext : QStringLiteral(".doc");
}

} // namespace maktab
