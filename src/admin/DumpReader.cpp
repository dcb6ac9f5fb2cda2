#include "admin/DumpReader.h"

#include <QSet>
#include <cstring>
#include <QStringDecoder>

namespace maktab {

namespace {

const QByteArray kCompletionLine = "-- Dump completed";
// Versioned comments up to this server version are code; later ones are
// comments (the dump program marks its own client-only lines with 999999).
constexpr int kCodeCommentVersion = 101199;

bool isIdStart(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c == '$' || uchar(c) >= 0x80; }
bool isIdChar(char c) { return isIdStart(c) || (c >= '0' && c <= '9'); }
bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

// Bytes of a quoted literal's content with the server's escapes undone.
QByteArray unescape(const char *b, int n, char quote)
{
    QByteArray out;
    out.reserve(n);
    for (int i = 0; i < n; ++i) {
        const char c = b[i];
        if (c == '\\' && i + 1 < n) {
            const char e = b[++i];
            switch (e) {
            case '0': out += '\0'; break;
            case 'b': out += '\b'; break;
            case 'n': out += '\n'; break;
            case 'r': out += '\r'; break;
            case 't': out += '\t'; break;
            case 'Z': out += '\x1a'; break;
            case '%': out += "\\%"; break;
            case '_': out += "\\_"; break;
            default: out += e; break;
            }
        } else if (c == quote && i + 1 < n && b[i + 1] == quote) {
            out += quote;
            ++i;
        } else {
            out += c;
        }
    }
    return out;
}

} // namespace

DumpReader::DumpReader(const QString &fileName)
    : m_file(fileName)
{
}

bool DumpReader::open()
{
    if (!m_file.open(QIODevice::ReadOnly))
        return refuse(Failure::File, m_file.errorString());
    if (m_file.size() == 0) {
        setBuffer(nullptr, nullptr);
        return true;
    }
    const uchar *map = m_file.map(0, m_file.size());
    if (!map)
        return refuse(Failure::File, m_file.errorString());
    setBuffer(reinterpret_cast<const char *>(map), reinterpret_cast<const char *>(map) + m_file.size());
    return true;
}

void DumpReader::setBuffer(const char *begin, const char *end)
{
    m_p = begin;
    m_end = end;
    // The last non-empty line decides whether the dump ran to its end.
    const char *e = end;
    while (e > begin && isSpace(e[-1]))
        --e;
    const char *s = e;
    while (s > begin && s[-1] != '\n')
        --s;
    m_complete = e - s >= kCompletionLine.size() && QByteArray::fromRawData(s, int(e - s)).startsWith(kCompletionLine);
}

bool DumpReader::refuse(Failure f, const QString &why)
{
    m_failure = f;
    m_detail = why;
    return false;
}

QVector<DumpStatement> DumpReader::readAll(const QByteArray &text, Failure *failure, QString *detail)
{
    DumpReader r{QString()};
    r.setBuffer(text.constData(), text.constData() + text.size());
    QVector<DumpStatement> out;
    DumpStatement s;
    while (r.next(s))
        out << s;
    if (failure)
        *failure = r.failure();
    if (detail)
        *detail = r.detail();
    return out;
}

// Splits off the next statement the way the server's client would (with its
// DELIMITER command), keeping its tokens. Comments are dropped; the content of
// versioned comments is code, as the server treats it.
bool DumpReader::lexStatement()
{
    m_tokens.clear();
    bool inCode = false;   // inside /*! ... */
    auto push = [&](Token::Type t, const char *b, const char *e) { m_tokens.append({t, b, int(e - b)}); };
    for (;;) {
        if (m_tokens.isEmpty() && !inCode) {
            while (m_p < m_end && isSpace(*m_p)) {
                if (*m_p == '\n')
                    ++m_line;
                ++m_p;
            }
            if (m_p >= m_end)
                return false;
            m_statementLine = m_line;
            // The client's DELIMITER command, at the start of a statement.
            if (m_end - m_p > 10 && QByteArray(m_p, 10).toUpper() == "DELIMITER ") {
                const char *b = m_p + 10;
                const char *eol = b;
                while (eol < m_end && *eol != '\n')
                    ++eol;
                const QByteArray d = QByteArray(b, int(eol - b)).trimmed();
                if (d.isEmpty() || d.contains(' ') || d.contains('\'') || d.contains('"') || d.contains('`')
                    || d.contains('\\'))
                    return refuse(Failure::Refused, QStringLiteral("line %1: invalid delimiter").arg(m_line));
                m_delimiter = d;
                m_p = eol;
                continue;
            }
        }
        if (m_p >= m_end) {
            if (m_tokens.isEmpty() && !inCode)
                return false;
            return refuse(Failure::Unterminated, QStringLiteral("the file ends inside the statement of line %1")
                                                     .arg(m_statementLine));
        }
        const char c = *m_p;
        if (m_end - m_p >= m_delimiter.size() && memcmp(m_p, m_delimiter.constData(), size_t(m_delimiter.size())) == 0) {
            if (inCode)
                return refuse(Failure::Refused, QStringLiteral("line %1: a statement ends inside a versioned comment")
                                                    .arg(m_line));
            m_p += m_delimiter.size();
            if (m_tokens.isEmpty())
                continue;
            return true;
        }
        if (isSpace(c)) {
            if (c == '\n')
                ++m_line;
            ++m_p;
            continue;
        }
        const char n1 = m_p + 1 < m_end ? m_p[1] : '\0';
        if (c == '#' || (c == '-' && n1 == '-' && (m_p + 2 >= m_end || isSpace(m_p[2]) || uchar(m_p[2]) < 32))) {
            while (m_p < m_end && *m_p != '\n')
                ++m_p;
            continue;
        }
        if (c == '/' && n1 == '*') {
            const char *q = m_p + 2;
            const bool mariaOnly = q < m_end && *q == 'M' && q + 1 < m_end && q[1] == '!';
            if (mariaOnly)
                ++q;
            if (q < m_end && *q == '!') {
                ++q;
                const char *d = q;
                while (q < m_end && isDigit(*q))
                    ++q;
                const int version = q > d ? QByteArray(d, int(q - d)).toInt() : 0;
                if (version <= kCodeCommentVersion) {
                    if (inCode)
                        return refuse(Failure::Refused, QStringLiteral("line %1: nested versioned comment").arg(m_line));
                    inCode = true;
                    m_p = q;
                    continue;
                }
            }
            // A plain comment (or code for a later server): skipped whole.
            const char *e = m_p + 2;
            while (e + 1 < m_end && !(e[0] == '*' && e[1] == '/')) {
                if (*e == '\n')
                    ++m_line;
                ++e;
            }
            if (e + 1 >= m_end)
                return refuse(Failure::Unterminated, QStringLiteral("the file ends inside a comment"));
            m_p = e + 2;
            continue;
        }
        if (c == '*' && n1 == '/' && inCode) {
            inCode = false;
            m_p += 2;
            continue;
        }
        if (c == '\'' || c == '"' || c == '`') {
            const char *b = m_p++;
            for (;;) {
                if (m_p >= m_end)
                    return refuse(Failure::Unterminated, QStringLiteral("the file ends inside a value of the statement "
                                                                        "of line %1").arg(m_statementLine));
                const char x = *m_p;
                if (x == '\n')
                    ++m_line;
                if (x == '\\' && c != '`') {
                    m_p += 2;
                    continue;
                }
                ++m_p;
                if (x == c) {
                    if (m_p < m_end && *m_p == c) {
                        ++m_p;
                        continue;
                    }
                    break;
                }
            }
            if (m_p > m_end)
                return refuse(Failure::Unterminated, QStringLiteral("the file ends inside a value"));
            push(c == '`' ? Token::QuotedId : Token::String, b, m_p);
            continue;
        }
        if (isDigit(c)) {
            const char *b = m_p;
            if (c == '0' && (n1 == 'x' || n1 == 'X' || n1 == 'b' || n1 == 'B')) {
                m_p += 2;
                while (m_p < m_end && isIdChar(*m_p))
                    ++m_p;
            } else {
                while (m_p < m_end && isDigit(*m_p))
                    ++m_p;
                if (m_p < m_end && *m_p == '.') {
                    ++m_p;
                    while (m_p < m_end && isDigit(*m_p))
                        ++m_p;
                }
                if (m_p < m_end && (*m_p == 'e' || *m_p == 'E')) {
                    const char *e = m_p + 1;
                    if (e < m_end && (*e == '+' || *e == '-'))
                        ++e;
                    if (e < m_end && isDigit(*e)) {
                        m_p = e;
                        while (m_p < m_end && isDigit(*m_p))
                            ++m_p;
                    }
                }
            }
            if (m_p < m_end && isIdChar(*m_p)) {
                // Digits followed by letters: an identifier.
                while (m_p < m_end && isIdChar(*m_p))
                    ++m_p;
                push(Token::Word, b, m_p);
            } else {
                push(Token::Number, b, m_p);
            }
            continue;
        }
        if (isIdStart(c)) {
            const char *b = m_p;
            while (m_p < m_end && isIdChar(*m_p))
                ++m_p;
            push(Token::Word, b, m_p);
            continue;
        }
        if (c == '\\')
            return refuse(Failure::Refused, QStringLiteral("line %1: a client command").arg(m_line));
        push(Token::Punct, m_p, m_p + 1);
        ++m_p;
    }
}

bool DumpReader::isIdentifier(int i) const
{
    return i < m_tokens.size() && (m_tokens[i].type == Token::QuotedId || m_tokens[i].type == Token::Word);
}

QString DumpReader::rebuild() const
{
    QString out;
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const Token *prev = nullptr;
    for (const Token &t : m_tokens) {
        // X'..' and N'..' keep their prefix glued to the quote, as written.
        const bool glued = prev && prev->type == Token::Word && t.type == Token::String && prev->begin + prev->size == t.begin;
        const bool tight = glued
                           || (prev && ((prev->type == Token::Punct && (*prev->begin == '(' || *prev->begin == ','))
                                        || (t.type == Token::Punct && (*t.begin == ')' || *t.begin == ','))));
        if (prev && !tight)
            out += QLatin1Char(' ');
        const QByteArrayView bytes(t.begin, t.size);
        QString text = utf8(bytes);
        if (utf8.hasError()) {
            utf8.resetState();
            // Bytes that are no text (a document written without hex): sent as a hex literal.
            text = t.type == Token::String
                       ? QStringLiteral("X'") + QString::fromLatin1(unescape(t.begin + 1, t.size - 2, *t.begin).toHex())
                             + QLatin1Char('\'')
                       : QString::fromLatin1(bytes.toByteArray());
        }
        out += text;
        prev = &t;
    }
    return out;
}

bool DumpReader::next(DumpStatement &out)
{
    if (m_failure != Failure::None || !m_p)
        return false;
    if (!lexStatement())
        return false;
    return classify(out);
}

bool DumpReader::classify(DumpStatement &out)
{
    static const QSet<QByteArray> objects{"VIEW", "TRIGGER", "FUNCTION", "PROCEDURE", "EVENT"};
    static const QSet<QByteArray> engines{"INNODB", "ARIA", "MYISAM", "MEMORY"};
    static const QSet<QByteArray> notInTables{"SELECT", "LIKE", "DIRECTORY", "CONNECTION", "UNION", "AS"};
    out = DumpStatement{};
    out.line = m_statementLine;
    const QVector<Token> &t = m_tokens;
    auto word = [&](int i) { return i < t.size() && t[i].type == Token::Word ? t[i].upper() : QByteArray(); };
    auto punct = [&](int i, char c) { return i < t.size() && t[i].type == Token::Punct && *t[i].begin == c; };
    auto refused = [&] {
        return refuse(Failure::Refused, QStringLiteral("line %1: a statement a backup does not hold: %2")
                                            .arg(m_statementLine).arg(rebuild().left(120)));
    };
    const QByteArray first = word(0);

    if (first == "SET" || first == "LOCK" || first == "UNLOCK")
        return true;   // the loader sets its own session
    if (first == "USE" || (first == "CREATE" && (word(1) == "DATABASE" || word(1) == "SCHEMA")))
        return refuse(Failure::NamesDatabase, QStringLiteral("the file selects or creates databases of its own"));

    // Never run, whatever they say: the base script's own objects are made instead.
    if (first == "DROP" && objects.contains(word(1)))
        return true;
    if (first == "CREATE" && word(1) != "TABLE")
        for (int k = 1; k < t.size() && k < 24; ++k)
            if (objects.contains(word(k)))
                return true;

    // From here on nothing may name another database, or hide a second
    // statement behind another delimiter (the driver would run both).
    for (const Token &k : t)
        if (k.type == Token::Punct && (*k.begin == '.' || *k.begin == '@' || *k.begin == ';'))
            return refused();

    if (first == "ALTER") {
        if (t.size() == 5 && word(1) == "TABLE" && isIdentifier(2) && (word(3) == "DISABLE" || word(3) == "ENABLE")
            && word(4) == "KEYS")
            return true;
        return refused();
    }
    if (first == "DROP") {
        if (t.size() == 5 && word(1) == "TABLE" && word(2) == "IF" && word(3) == "EXISTS" && isIdentifier(4)) {
            out.kind = DumpStatement::Kind::Run;
            out.text = rebuild();
            return true;
        }
        return refused();
    }
    if (first == "CREATE") {
        if (word(1) == "TABLE") {
            int i = 2;
            if (word(2) == "IF" && word(3) == "NOT" && word(4) == "EXISTS")
                i = 5;
            if (!isIdentifier(i) || !punct(i + 1, '('))
                return refused();
            for (int k = i + 1; k < t.size(); ++k) {
                const QByteArray w = word(k);
                if (w.isEmpty())
                    continue;
                // Generated columns (GENERATED ALWAYS AS) are the one use of AS.
                if (w == "AS" && word(k - 1) == "ALWAYS")
                    continue;
                if (notInTables.contains(w))
                    return refused();
                if (w == "ENGINE") {
                    const int v = punct(k + 1, '=') ? k + 2 : k + 1;
                    if (!engines.contains(word(v)))
                        return refused();
                }
            }
            out.kind = DumpStatement::Kind::Run;
            out.text = rebuild();
            return true;
        }
        return refused();
    }
    if (first == "INSERT" || first == "REPLACE") {
        int i = 1;
        if (word(i) == "IGNORE")
            ++i;
        if (word(i) != "INTO" || !isIdentifier(i + 1))
            return refused();
        i += 2;
        if (punct(i, '(')) {
            for (++i; i < t.size() && !punct(i, ')'); ++i)
                if (!isIdentifier(i) && !punct(i, ','))
                    return refused();
            ++i;
        }
        if (word(i) != "VALUES")
            return refused();
        // Only literal rows: no expression, function or subquery.
        for (++i; i < t.size(); ++i) {
            const Token &k = t[i];
            if (k.type == Token::String || k.type == Token::Number)
                continue;
            if (k.type == Token::Punct && QByteArray("(),-+").contains(*k.begin))
                continue;
            const QByteArray w = word(i);
            if (w == "NULL" || w == "TRUE" || w == "FALSE" || w == "DEFAULT")
                continue;
            const bool literalFollows = i + 1 < t.size() && (t[i + 1].type == Token::String || t[i + 1].type == Token::Number);
            if ((w.startsWith('_') || w == "X" || w == "B" || w == "N") && literalFollows)
                continue;
            return refused();
        }
        out.kind = DumpStatement::Kind::Run;
        out.text = rebuild();
        return true;
    }
    return refused();
}

} // namespace maktab
