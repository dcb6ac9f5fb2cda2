/*
 * Reads a SQL dump and turns it into statements a restore may run, refusing anything a backup
 * should not hold. open maps the file, and setBuffer records whether its last non-empty line is
 * the completion marker. Each call to next runs lexStatement, which splits off one statement at
 * the current delimiter and feeds every token to take; classify then marks the statement to run,
 * skips it, or refuses it. INSERT rows are checked one literal at a time and rebuilt into m_text
 * as they arrive, so they are never kept as tokens. Once a failure is recorded, next returns false
 * from then on.
 */
#include "admin/DumpReader.h"

#include "db/OfficeRepair.h"

#include <QSet>
#include <cstring>

namespace maktab {

namespace {

const QByteArray kCompletionLine = "-- Dump completed";
// Versioned comments up to this server version are code; later ones are
// comments (the dump program marks its own client-only lines with 999999).
constexpr int kCodeCommentVersion = 101199;

// Bytes at 0x80 or above count as identifier characters, so UTF-8 names lex as one word. char may
// be signed, hence the uchar cast.
bool isIdStart(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c == '$' || uchar(c) >= 0x80; }
bool isIdChar(char c) { return isIdStart(c) || (c >= '0' && c <= '9'); }
bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

// Whether `n` bytes at `b` are well-formed UTF-8 (no overlong forms, no surrogates).
bool isUtf8(const char *b, qint64 n)
{
    // Examples: C3 A9 passes; C0 80 fails at the lead-byte test, because C0 and C1 could only
    // begin overlong forms; ED A0 80 decodes to D800 and fails as a surrogate.
    const auto *p = reinterpret_cast<const unsigned char *>(b);
    const auto *e = p + n;
    while (p < e) {
        const unsigned char c = *p;
        if (c < 0x80) {
            ++p;
            continue;
        }
        int more;
        unsigned int cp;
        if (c >= 0xC2 && c <= 0xDF) {
            more = 1;
            cp = c & 0x1F;
        } else if (c >= 0xE0 && c <= 0xEF) {
            more = 2;
            cp = c & 0x0F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            more = 3;
            cp = c & 0x07;
        } else {
            return false;
        }
        // A sequence needs more+1 bytes from p, so e - p must exceed more; a sequence cut off by
        // the end of the buffer fails.
        if (e - p <= more)
            return false;
        for (int k = 1; k <= more; ++k) {
            if ((p[k] & 0xC0) != 0x80)
                return false;
            cp = (cp << 6) | (p[k] & 0x3F);
        }
        // Two-byte forms cannot be overlong because their lead bytes start at C2, so only three-
        // and four-byte forms need this check of their decoded value.
        if ((more == 2 && (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF))) || (more == 3 && (cp < 0x10000 || cp > 0x10FFFF)))
            return false;
        p += more + 1;
    }
    return true;
}

// Bytes of a quoted literal's content with the server's escapes undone.
QByteArray unescape(const char *b, qint64 n, char quote)
{
    QByteArray out;
    out.reserve(qsizetype(n));
    for (qint64 i = 0; i < n; ++i) {
        const char c = b[i];
        // A backslash that is the last byte has nothing after it and is copied as is.
        if (c == '\\' && i + 1 < n) {
            const char e = b[++i];
            switch (e) {
            case '0': out += '\0'; break;
            case 'b': out += '\b'; break;
            case 'n': out += '\n'; break;
            case 'r': out += '\r'; break;
            case 't': out += '\t'; break;
            case 'Z': out += '\x1a'; break;
            // These two escapes keep their backslash rather than dropping it.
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

// "KIND name" of every view, trigger and routine the base script makes.
const QSet<QString> &ownObjects()
{
    // The set is built on the first call, and every later call returns the same set.
    static const QSet<QString> names = [] {
        QSet<QString> out;
        for (const db::BaseObject &o : db::baseObjects())
            out.insert(o.kind + QLatin1Char(' ') + o.name);
        return out;
    }();
    return names;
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
    // An empty file is not mapped. It gets a null buffer, so next() returns false at once with no
    // failure, and the dump counts as incomplete.
    if (m_file.size() == 0) {
        setBuffer(nullptr, nullptr);
        return true;
    }
    // Tokens point straight into this mapping, so it must outlive every Token, and m_file stays
    // open while reading.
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
    // Trailing whitespace is skipped, then s walks back to the start of that line. For example, a
    // file ending in "-- Dump completed on ...\n\n" counts as complete.
    while (e > begin && isSpace(e[-1]))
        --e;
    const char *s = e;
    while (s > begin && s[-1] != '\n')
        --s;
    m_complete = e - s >= kCompletionLine.size() && QByteArray::fromRawData(s, qsizetype(e - s)).startsWith(kCompletionLine);
}

bool DumpReader::refuse(Failure f, const QString &why)
{
    m_failure = f;
    m_detail = why;
    return false;
}

QVector<DumpStatement> DumpReader::readAll(const QByteArray &text, Failure *failure, QString *detail, qint64 maxStatement)
{
    // This reader has no file and works on the caller's bytes, which must stay alive until the
    // function returns because tokens point into them.
    DumpReader r{QString()};
    r.setMaxStatementBytes(maxStatement);
    r.setBuffer(text.constData(), text.constData() + text.size());
    QVector<DumpStatement> out;
    DumpStatement s;
    // Reading stops at the end or at the first failure. Statements read before a failure are still
    // returned, so callers must check failure.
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
    m_text.clear();
    m_rows = false;
    m_prefixPending = false;
    // A null begin means no previous token, which append uses to write no leading space.
    m_prev = Token{Token::Punct, nullptr, 0};
    bool inCode = false;   // inside /*! ... */
    bool started = false;  // a token of this statement was read
    auto push = [&](Token::Type t, const char *b, const char *e) {
        started = true;
        return take(Token{t, b, qint64(e - b)});
    };
    for (;;) {
        // Once a token is read, this runs on every pass. It measures from the statement's first
        // byte, including any comments skipped since then.
        if (started && m_p - m_statementStart > m_maxStatement)
            return refuse(Failure::TooLarge, QStringLiteral("line %1: a statement larger than %2 bytes")
                                                 .arg(m_statementLine).arg(m_maxStatement));
        if (!started && !inCode) {
            // Whitespace before a statement's first token is skipped here, so m_statementStart and
            // m_statementLine point at real content.
            while (m_p < m_end && isSpace(*m_p)) {
                if (*m_p == '\n')
                    ++m_line;
                ++m_p;
            }
            if (m_p >= m_end)
                return false;
            m_statementLine = m_line;
            m_statementStart = m_p;
            // The client's DELIMITER command, at the start of a statement.
            if (m_end - m_p > 10 && QByteArray(m_p, 10).toUpper() == "DELIMITER ") {
                const char *b = m_p + 10;
                const char *eol = b;
                while (eol < m_end && *eol != '\n')
                    ++eol;
                const QByteArray d = QByteArray(b, qsizetype(eol - b)).trimmed();
                // A delimiter is refused if it is empty or holds a space, quote, backtick or
                // backslash. For example, DELIMITER ;; makes ";;" end statements until the next
                // DELIMITER.
                if (d.isEmpty() || d.contains(' ') || d.contains('\'') || d.contains('"') || d.contains('`')
                    || d.contains('\\'))
                    return refuse(Failure::Refused, QStringLiteral("line %1: invalid delimiter").arg(m_line));
                m_delimiter = d;
                // m_p stops on the newline, which the whitespace loop then counts.
                m_p = eol;
                continue;
            }
        }
        if (m_p >= m_end) {
            if (!started && !inCode)
                return false;
            return refuse(Failure::Unterminated, QStringLiteral("the file ends inside the statement of line %1")
                                                     .arg(m_statementLine));
        }
        const char c = *m_p;
        // The delimiter is tested before any other rule at every token start. With ";;" in force,
        // a single ; becomes a Punct token that classify refuses later.
        if (m_end - m_p >= m_delimiter.size() && memcmp(m_p, m_delimiter.constData(), size_t(m_delimiter.size())) == 0) {
            if (inCode)
                return refuse(Failure::Refused, QStringLiteral("line %1: a statement ends inside a versioned comment")
                                                    .arg(m_line));
            m_p += m_delimiter.size();
            // An empty statement, such as two delimiters in a row, is skipped.
            if (!started)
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
        // -- starts a comment only when followed by whitespace, a control byte or the end, so 5--3
        // is not a comment; # always starts one.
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
                const int version = q > d && q - d < 10 ? QByteArray(d, qsizetype(q - d)).toInt() : 0;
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
        // Strings and backticked names run to their closing quote, and a doubled quote continues
        // the value.
        if (c == '\'' || c == '"' || c == '`') {
            const char *b = m_p++;
            for (;;) {
                if (m_p >= m_end)
                    return refuse(Failure::Unterminated, QStringLiteral("the file ends inside a value of the statement "
                                                                        "of line %1").arg(m_statementLine));
                const char x = *m_p;
                if (x == '\n')
                    ++m_line;
                if (m_p - m_statementStart > m_maxStatement)
                    return refuse(Failure::TooLarge, QStringLiteral("line %1: a statement larger than %2 bytes")
                                                         .arg(m_statementLine).arg(m_maxStatement));
                // Outside backticks, a backslash skips the byte after it, so \' does not close a
                // single-quoted value.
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
            // The token keeps its quotes. If take fails, its failure is already recorded and
            // lexing ends.
            if (!push(c == '`' ? Token::QuotedId : Token::String, b, m_p))
                return false;
            continue;
        }
        if (isDigit(c)) {
            const char *b = m_p;
            // 0x and 0b literals take any identifier characters after them; their digits are not
            // checked here.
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
            // 1e5 stays a number, but 123abc and 1_x become words.
            if (m_p < m_end && isIdChar(*m_p)) {
                // Digits followed by letters: an identifier.
                while (m_p < m_end && isIdChar(*m_p))
                    ++m_p;
                if (!push(Token::Word, b, m_p))
                    return false;
            } else if (!push(Token::Number, b, m_p)) {
                return false;
            }
            continue;
        }
        if (isIdStart(c)) {
            const char *b = m_p;
            while (m_p < m_end && isIdChar(*m_p))
                ++m_p;
            if (!push(Token::Word, b, m_p))
                return false;
            continue;
        }
        // A backslash outside quotes is refused as a client command.
        if (c == '\\')
            return refuse(Failure::Refused, QStringLiteral("line %1: a client command").arg(m_line));
        // Any other byte becomes a one-character Punct token, including a ; when the delimiter is
        // something else.
        ++m_p;
        if (!push(Token::Punct, m_p - 1, m_p))
            return false;
    }
}

bool DumpReader::isIdentifier(int i) const
{
    return i < m_tokens.size() && (m_tokens[i].type == Token::QuotedId || m_tokens[i].type == Token::Word);
}

// Writes a token into the rebuilt statement, spaced as the head's rule says.
void DumpReader::append(const Token &t)
{
    // Spacing needs only the previous appended token, so INSERT rows can be rebuilt without
    // keeping their tokens.
    const Token *prev = m_prev.begin ? &m_prev : nullptr;
    // X'..' and N'..' keep their prefix glued to the quote, as written.
    const bool glued = prev && prev->type == Token::Word && t.type == Token::String && prev->begin + prev->size == t.begin;
    // No space goes after ( or , and none before ) or ,. The tokens ( 1 , 'a' ) are written as
    // (1,'a').
    const bool tight = glued
                       || (prev && ((prev->type == Token::Punct && (*prev->begin == '(' || *prev->begin == ','))
                                    || (t.type == Token::Punct && (*t.begin == ')' || *t.begin == ','))));
    if (prev && !tight)
        m_text += ' ';
    // Valid UTF-8 is copied byte for byte. An invalid string becomes X'..' of its unescaped bytes,
    // so a string holding the single byte FF is written as X'ff'. Any other invalid token is read
    // as Latin-1 and re-encoded as UTF-8.
    if (isUtf8(t.begin, t.size)) {
        m_text.append(t.begin, qsizetype(t.size));
    } else if (t.type == Token::String) {
        // Bytes that are no text (a document written without hex): sent as a hex literal.
        m_text += "X'";
        m_text += unescape(t.begin + 1, t.size - 2, *t.begin).toHex();
        m_text += '\'';
    } else {
        m_text += QString::fromLatin1(t.begin, qsizetype(t.size)).toUtf8();
    }
    m_prev = t;
}

// Every token of a statement passes here: the head is kept for classify();
// an INSERT's rows are checked and written out at once.
bool DumpReader::take(const Token &t)
{
    // After VALUES, row tokens go straight into m_text and are not kept, so m_tokens holds only
    // the head.
    if (m_rows) {
        if (!takeRow(t))
            return false;
        append(t);
        // The rebuilt text is measured as well, because the hex rewrite can make it longer than
        // the source bytes.
        if (m_text.size() > m_maxStatement)
            return refuse(Failure::TooLarge, QStringLiteral("line %1: a statement larger than %2 bytes")
                                                 .arg(m_statementLine).arg(m_maxStatement));
        return true;
    }
    m_tokens.append(t);
    // VALUES in any case ends the head and starts row mode, or ends in a refusal.
    if (t.type == Token::Word && t.size == 6 && t.upper() == "VALUES")
        return startRows();
    // A head is short; a long run of tokens without VALUES is nothing a backup holds.
    if (m_tokens.size() > 100000)
        return refuseStatement();
    return true;
}

// At VALUES: an INSERT INTO one unqualified table, with its columns named or not.
bool DumpReader::startRows()
{
    auto word = [&](int i) { return i < m_tokens.size() && m_tokens[i].type == Token::Word ? m_tokens[i].upper() : QByteArray(); };
    auto punct = [&](int i, char c) { return i < m_tokens.size() && m_tokens[i].type == Token::Punct && *m_tokens[i].begin == c; };
    const QByteArray first = word(0);
    // Other statements that reach VALUES keep collecting tokens and are judged later by classify.
    if (first != "INSERT" && first != "REPLACE")
        return true;   // classify() decides
    int i = 1;
    if (word(i) == "IGNORE")
        ++i;
    // INSERT INTO `t` (`a`,`b`) VALUES passes. INSERT INTO db.t VALUES fails, because the '.'
    // stands where VALUES or ( would have to be.
    if (word(i) != "INTO" || !isIdentifier(i + 1))
        return refuseStatement();
    i += 2;
    if (punct(i, '(')) {
        for (++i; i < m_tokens.size() && !punct(i, ')'); ++i)
            if (!isIdentifier(i) && !punct(i, ','))
                return refuseStatement();
        ++i;
    }
    // VALUES must directly follow the table name or its column list, so no other clause can sit in
    // between.
    if (i != m_tokens.size() - 1)
        return refuseStatement();
    // The head is written only once it has passed these checks, and the rows follow it in m_text.
    for (const Token &k : std::as_const(m_tokens))
        append(k);
    m_rows = true;
    return true;
}

// Only literal rows: no expression, function, subquery or second statement.
bool DumpReader::takeRow(const Token &t)
{
    // A literal clears a pending prefix, so _utf8mb4'x', X'0A' and N'..' pass, while a prefix
    // followed by anything else is refused.
    if (t.type == Token::String || t.type == Token::Number) {
        m_prefixPending = false;
        return true;
    }
    if (m_prefixPending)
        return refuseStatement();
    if (t.type == Token::Punct)
        return QByteArray("(),-+").contains(*t.begin) || refuseStatement();
    if (t.type == Token::Word) {
        const QByteArray w = t.upper();
        if (w == "NULL" || w == "TRUE" || w == "FALSE" || w == "DEFAULT")
            return true;
        // Names starting with _ are character-set introducers. X'..' lexes as the Word X followed
        // by a String, so X, B and N work the same way.
        if (w.startsWith('_') || w == "X" || w == "B" || w == "N") {
            m_prefixPending = true;
            return true;
        }
    }
    return refuseStatement();
}

bool DumpReader::refuseStatement()
{
    // The message cites the statement's first line and at most about 120 characters of its head,
    // with each token cut to 60 bytes.
    QString head;
    for (const Token &t : std::as_const(m_tokens)) {
        if (head.size() > 120)
            break;
        head += QString::fromUtf8(t.begin, qsizetype(qMin<qint64>(t.size, 60))) + QLatin1Char(' ');
    }
    return refuse(Failure::Refused, QStringLiteral("line %1: a statement a backup does not hold: %2")
                                        .arg(m_statementLine).arg(head.trimmed().left(120)));
}

bool DumpReader::next(DumpStatement &out)
{
    // A recorded failure, or a null buffer as from an empty file, ends reading; nothing here
    // clears a failure.
    if (m_failure != Failure::None || !m_p)
        return false;
    if (!lexStatement())
        return false;
    return classify(out);
}

// The dump program's own session settings: user variables and a few session
// variables, set to literals or read from each other. Never run, but anything
// else (GLOBAL, PASSWORD, ROLE, an expression) is no backup's.
bool DumpReader::classifySet()
{
    static const QSet<QByteArray> session{"TIME_ZONE", "SQL_MODE", "FOREIGN_KEY_CHECKS", "UNIQUE_CHECKS", "SQL_NOTES",
                                          "CHARACTER_SET_CLIENT", "CHARACTER_SET_RESULTS", "COLLATION_CONNECTION",
                                          "NOTE_VERBOSITY", "AUTOCOMMIT", "SQL_QUOTE_SHOW_CREATE"};
    const QVector<Token> &t = m_tokens;
    auto word = [&](int i) { return i < t.size() && t[i].type == Token::Word ? t[i].upper() : QByteArray(); };
    auto punct = [&](int i, char c) { return i < t.size() && t[i].type == Token::Punct && *t[i].begin == c; };
    auto literal = [&](int i) { return i < t.size() && (t[i].type == Token::String || t[i].type == Token::Number); };
    auto isName = [&](int i) { return isIdentifier(i) || literal(i); };
    // A variable: @user, @@name, @@SESSION.name or a session name; returns the index after it, or -1.
    auto variable = [&](int i) -> int {
        if (punct(i, '@') && punct(i + 1, '@')) {
            i += 2;
            if (word(i) == "SESSION" && punct(i + 1, '.'))
                i += 2;
            // A @@ name must be in the session list, as in @@SESSION.SQL_MODE. A user variable @x
            // accepts any name or quoted literal.
            return session.contains(word(i)) ? i + 1 : -1;
        }
        if (punct(i, '@'))
            return isName(i + 1) ? i + 2 : -1;
        // A bare name without @ must also be a session name.
        return session.contains(word(i)) ? i + 1 : -1;
    };
    static const QSet<QByteArray> bareValues{"ON", "OFF", "DEFAULT", "UTF8", "UTF8MB4", "UTF8MB3", "BINARY", "LATIN1"};
    static const QSet<QByteArray> charsetNames{"CHARACTER_SET_CLIENT", "CHARACTER_SET_RESULTS", "COLLATION_CONNECTION"};
    int i = 1;
    for (;;) {
        // SET NAMES x [COLLATE y] and SET CHARACTER SET x take a name or a literal.
        if (word(i) == "NAMES" || (word(i) == "CHARACTER" && word(i + 1) == "SET")) {
            i += word(i) == "NAMES" ? 1 : 2;
            if (!isName(i))
                return refuseStatement();
            ++i;
            if (word(i) == "COLLATE") {
                if (!isName(i + 1))
                    return refuseStatement();
                i += 2;
            }
        } else {
            if (word(i) == "SESSION")
                ++i;
            i = variable(i);
            if (i < 0)
                return refuseStatement();
            // The name just before i decides whether a bare character-set name may follow, which
            // only the three charset variables allow.
            const QByteArray name = word(i - 1);
            // Both := and = are accepted.
            if (punct(i, ':'))
                ++i;
            if (!punct(i, '='))
                return refuseStatement();
            ++i;
            // Values are tried in order: a literal, a negated literal, another variable (whose end
            // index is always positive), a bare keyword, then a character-set name.
            if (literal(i)) {
                ++i;
            } else if (punct(i, '-') && literal(i + 1)) {
                i += 2;
            } else if (const int v = variable(i); v > 0) {
                i = v;
            } else if (bareValues.contains(word(i))) {
                ++i;
            } else if (charsetNames.contains(name) && !word(i).isEmpty()) {
                // A character set or collation by its name (the settings around a trigger or view).
                ++i;
            } else {
                return refuseStatement();
            }
        }
        // Each item must be followed by a comma or the end. SET @a=@@TIME_ZONE, TIME_ZONE='+00:00'
        // passes.
        if (i == t.size())
            return true;
        if (!punct(i, ','))
            return refuseStatement();
        ++i;
    }
}

// Whether the statement creates or drops one of the office's own views,
// triggers or routines (by the base script's kind and exact name), or is the
// dump program's stand-in table for one of its views. Such statements are
// never run: the restore makes those objects from the base script.
bool DumpReader::ownObject() const
{
    const QVector<Token> &t = m_tokens;
    auto word = [&](int i) { return i < t.size() && t[i].type == Token::Word ? t[i].upper() : QByteArray(); };
    auto punct = [&](int i, char c) { return i < t.size() && t[i].type == Token::Punct && *t[i].begin == c; };
    // Backticked names lose their quotes and doubled backticks, so `v``x` compares as v`x.
    auto name = [&](int i) {
        const Token &k = t[i];
        if (k.type != Token::QuotedId)
            return QString::fromUtf8(k.begin, qsizetype(k.size));
        return QString::fromUtf8(k.begin + 1, qsizetype(k.size - 2)).replace(QStringLiteral("``"), QStringLiteral("`"));
    };
    auto isOwn = [&](const QByteArray &kind, int i) {
        return isIdentifier(i) && ownObjects().contains(QString::fromLatin1(kind) + QLatin1Char(' ') + name(i));
    };
    const QByteArray first = word(0);
    if (first == "DROP") {
        // DROP kind [IF EXISTS] name must end exactly at the name, so a list of several names does
        // not match.
        int i = 2;
        if (word(i) == "IF" && word(i + 1) == "EXISTS")
            i += 2;
        if (i + 1 != t.size())
            return false;
        const QByteArray kind = word(1);
        // DROP TABLE of a view's name: the stand-in's.
        return isOwn(kind == "TABLE" ? QByteArray("VIEW") : kind, i);
    }
    if (first != "CREATE")
        return false;
    int i = 1;
    if (word(i) == "OR" && word(i + 1) == "REPLACE")
        i += 2;
    // ALGORITHM=value skips three tokens without checking the value.
    if (word(i) == "ALGORITHM" && punct(i + 1, '='))
        i += 3;
    if (word(i) == "DEFINER" && punct(i + 1, '=')) {
        i += 2;
        // An account is a name or string, optionally followed by @host; CURRENT_USER may carry an
        // empty ().
        auto account = [&](int k) { return isIdentifier(k) || (k < t.size() && t[k].type == Token::String); };
        if (word(i) == "CURRENT_USER") {
            ++i;
            if (punct(i, '(') && punct(i + 1, ')'))
                i += 2;
        } else {
            if (!account(i))
                return false;
            ++i;
            if (punct(i, '@')) {
                if (!account(i + 1))
                    return false;
                i += 2;
            }
        }
    }
    // SQL SECURITY and its value take three tokens, as in SQL SECURITY DEFINER.
    if (word(i) == "SQL" && word(i + 1) == "SECURITY")
        i += 3;
    if (word(i) == "AGGREGATE")
        ++i;
    const QByteArray kind = word(i++);
    if (word(i) == "IF" && word(i + 1) == "NOT" && word(i + 2) == "EXISTS")
        i += 3;
    // A qualified name is another database's object, never ours.
    if (punct(i + 1, '.'))
        return false;
    if (kind == "TABLE")
        return punct(i + 1, '(') && isOwn("VIEW", i);
    // An event never counts as the office's own, even if its name matches.
    return kind != "EVENT" && isOwn(kind, i);
}

bool DumpReader::classify(DumpStatement &out)
{
    static const QSet<QByteArray> objects{"VIEW", "TRIGGER", "FUNCTION", "PROCEDURE", "EVENT"};
    static const QSet<QByteArray> engines{"INNODB", "ARIA", "MYISAM", "MEMORY"};
    static const QSet<QByteArray> notInTables{"SELECT", "LIKE", "DIRECTORY", "CONNECTION", "UNION", "AS"};
    // out is reset on every call, and only run() sets Run and text, so every other true return is
    // a skipped statement.
    out = DumpStatement{};
    out.line = m_statementLine;
    const QVector<Token> &t = m_tokens;
    auto word = [&](int i) { return i < t.size() && t[i].type == Token::Word ? t[i].upper() : QByteArray(); };
    auto punct = [&](int i, char c) { return i < t.size() && t[i].type == Token::Punct && *t[i].begin == c; };
    auto run = [&] {
        // In row mode, the head and values are already in m_text; otherwise all tokens are rebuilt
        // here.
        if (!m_rows)
            for (const Token &k : t)
                append(k);
        if (m_text.size() > m_maxStatement)
            return refuse(Failure::TooLarge, QStringLiteral("line %1: a statement larger than %2 bytes")
                                                 .arg(m_statementLine).arg(m_maxStatement));
        out.kind = DumpStatement::Kind::Run;
        out.text = QString::fromUtf8(m_text);
        m_text = QByteArray();
        return true;
    };
    const QByteArray first = word(0);

    // An INSERT whose rows end on a prefix such as X, with no literal after it, is refused.
    if (m_rows)
        return m_prefixPending ? refuseStatement() : run();
    // out keeps the reset value from above and is not marked Run.
    if (first == "SET")
        return classifySet();   // never run: the loader sets its own session
    // This is reported as NamesDatabase, not as Refused.
    if (first == "USE" || (first == "CREATE" && (word(1) == "DATABASE" || word(1) == "SCHEMA")))
        return refuse(Failure::NamesDatabase, QStringLiteral("the file selects or creates databases of its own"));

    // The office's own objects (older backups held them): made again from the
    // base script by the restore, never run from the file.
    if (ownObject())
        return true;
    // Any other view, trigger, routine or event is no backup's.
    if (first == "DROP" || (first == "CREATE" && word(1) != "TABLE"))
        for (int k = 1; k < t.size() && k < 24; ++k)
            if (objects.contains(word(k)))
                return refuse(Failure::Refused, QStringLiteral("line %1: a view, trigger, routine or event")
                                                    .arg(m_statementLine));

    // From here on nothing may name another database, or hide a second
    // statement behind another delimiter (the driver would run both).
    for (const Token &k : t)
        if (k.type == Token::Punct && (*k.begin == '.' || *k.begin == '@' || *k.begin == ';'))
            return refuseStatement();

    // Every '.', '@' and ';' has already been refused above, so the checks below only ever see
    // single unqualified names.
    if (first == "LOCK" || first == "UNLOCK") {
        // LOCK TABLES `a` WRITE [, `b` READ ...] and UNLOCK TABLES: never run.
        if (word(1) != "TABLES")
            return refuseStatement();
        if (first == "UNLOCK")
            return t.size() == 2 || refuseStatement();
        // Each step reads a name, READ or WRITE, and a comma. LOCK TABLES `a` WRITE, `b` READ
        // passes; a modifier such as READ LOCAL does not.
        for (int i = 2; i < t.size(); i += 3) {
            if (!isIdentifier(i) || (word(i + 1) != "WRITE" && word(i + 1) != "READ"))
                return refuseStatement();
            if (i + 2 < t.size() && !punct(i + 2, ','))
                return refuseStatement();
        }
        // Lock statements are accepted but never run.
        return true;
    }
    if (first == "ALTER") {
        // Only ALTER TABLE name DISABLE KEYS or ENABLE KEYS passes, and it is skipped, not run.
        if (t.size() == 5 && word(1) == "TABLE" && isIdentifier(2) && (word(3) == "DISABLE" || word(3) == "ENABLE")
            && word(4) == "KEYS")
            return true;
        return refuseStatement();
    }
    if (first == "DROP") {
        // DROP TABLE IF EXISTS name is the only DROP that is run.
        if (t.size() == 5 && word(1) == "TABLE" && word(2) == "IF" && word(3) == "EXISTS" && isIdentifier(4))
            return run();
        return refuseStatement();
    }
    if (first == "CREATE" && word(1) == "TABLE") {
        int i = 2;
        if (word(2) == "IF" && word(3) == "NOT" && word(4) == "EXISTS")
            i = 5;
        if (!isIdentifier(i) || !punct(i + 1, '('))
            return refuseStatement();
        // Every unquoted word after the name is checked, so a forbidden word anywhere refuses the
        // table. Backticked names and strings are not words and pass.
        for (int k = i + 1; k < t.size(); ++k) {
            const QByteArray w = word(k);
            if (w.isEmpty())
                continue;
            // Generated columns (GENERATED ALWAYS AS) are the one use of AS.
            if (w == "AS" && word(k - 1) == "ALWAYS")
                continue;
            if (notInTables.contains(w))
                return refuseStatement();
            if (w == "ENGINE") {
                // ENGINE may be written with or without =. ENGINE=InnoDB passes and ENGINE=CSV
                // does not.
                const int v = punct(k + 1, '=') ? k + 2 : k + 1;
                if (!engines.contains(word(v)))
                    return refuseStatement();
            }
        }
        return run();
    }
    // INSERT reaches here only without VALUES (INSERT ... SELECT and the like).
    return refuseStatement();
}

} // namespace maktab
