#pragma once
#include <QByteArray>
#include <QFile>
#include <QString>
#include <QVector>

namespace maktab {

// One statement of a backup file as the loader runs it: rebuilt from its
// tokens, so no comment, client command or hidden text of the file reaches
// the server.
struct DumpStatement {
    enum class Kind {
        Run,    // table structure or rows: run on the scratch database
        Skip,   // session settings, locks, the office's own views, triggers and routines: never run
    };
    Kind kind = Kind::Skip;
    QString text;
    qint64 line = 0;   // 1-based line where it starts
};

// Reads a backup file statement by statement and admits only what a backup of
// the office holds: CREATE TABLE and DROP TABLE of one unqualified table,
// INSERT of literal rows into one, and the dump program's own session settings
// and table locks (never run). Earlier versions of this program saved the
// office's own views, triggers and routines too, with stand-in tables for the
// views: statements creating or dropping an object of the base script's kind
// and name (or a stand-in table of one of its views) are skipped, never run,
// since a restore makes those objects again from the base script. A statement
// naming another database (a qualified name, USE, CREATE DATABASE), a client
// command, any other view, trigger, routine or event, a global or password
// setting, or any other kind of statement refuses the whole file. The rows of
// an INSERT are checked as they are read, so a statement costs about its own
// size in memory; one larger than the cap refuses the file.
class DumpReader {
public:
    enum class Failure { None, File, Refused, NamesDatabase, Unterminated, TooLarge };

    explicit DumpReader(const QString &fileName);

    // Largest statement admitted, in bytes (as read and as rebuilt).
    void setMaxStatementBytes(qint64 bytes) { m_maxStatement = bytes; }
    qint64 maxStatementBytes() const { return m_maxStatement; }
    static constexpr qint64 kDefaultMaxStatement = qint64(1) << 30;

    bool open();
    // Whether the file's last line is the dump program's completion line.
    bool complete() const { return m_complete; }
    // The next statement; false at the end of the file or on a failure.
    bool next(DumpStatement &out);

    Failure failure() const { return m_failure; }
    QString detail() const { return m_detail; }

    // Reads a whole text (tests, small files): every statement, or a failure.
    static QVector<DumpStatement> readAll(const QByteArray &text, Failure *failure = nullptr, QString *detail = nullptr,
                                          qint64 maxStatement = kDefaultMaxStatement);

private:
    struct Token {
        enum Type { Word, QuotedId, String, Number, Punct } type;
        const char *begin;
        qint64 size;
        QByteArray upper() const { return QByteArray(begin, qsizetype(size)).toUpper(); }
    };

    void setBuffer(const char *begin, const char *end);
    bool lexStatement();
    bool take(const Token &t);
    bool startRows();
    bool takeRow(const Token &t);
    bool classify(DumpStatement &out);
    bool classifySet();
    bool ownObject() const;
    void append(const Token &t);
    bool refuse(Failure f, const QString &why);
    bool refuseStatement();
    bool isIdentifier(int i) const;

    QFile m_file;
    const char *m_p = nullptr;
    const char *m_end = nullptr;
    const char *m_statementStart = nullptr;
    qint64 m_line = 1;
    qint64 m_statementLine = 0;
    qint64 m_maxStatement = kDefaultMaxStatement;
    QByteArray m_delimiter = ";";
    // The statement's head; an INSERT's rows are checked and written out as they come.
    QVector<Token> m_tokens;
    bool m_rows = false;          // inside an INSERT's VALUES
    bool m_prefixPending = false; // X, N, B or _charset: a literal must follow
    QByteArray m_text;            // the statement rebuilt (UTF-8)
    Token m_prev{Token::Punct, nullptr, 0};
    bool m_complete = false;
    Failure m_failure = Failure::None;
    QString m_detail;
};

} // namespace maktab
