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
        Skip,   // session settings, locks, views, triggers, routines: never run
    };
    Kind kind = Kind::Skip;
    QString text;
    int line = 0;   // 1-based line where it starts
};

// Reads a backup file statement by statement and admits only what a backup of
// the office holds: CREATE TABLE and DROP TABLE of one unqualified table, and
// INSERT of literal rows into one. A statement naming another database (a
// qualified name, USE, CREATE DATABASE), a client command, or any other kind
// of statement refuses the whole file. Views, triggers and routines of the
// file are skipped: the application's own come from its base script.
class DumpReader {
public:
    enum class Failure { None, File, Refused, NamesDatabase, Unterminated };

    explicit DumpReader(const QString &fileName);

    bool open();
    // Whether the file's last line is the dump program's completion line.
    bool complete() const { return m_complete; }
    // The next statement; false at the end of the file or on a failure.
    bool next(DumpStatement &out);

    Failure failure() const { return m_failure; }
    QString detail() const { return m_detail; }

    // Reads a whole text (tests, small files): every statement, or a failure.
    static QVector<DumpStatement> readAll(const QByteArray &text, Failure *failure = nullptr, QString *detail = nullptr);

private:
    struct Token {
        enum Type { Word, QuotedId, String, Number, Punct } type;
        const char *begin;
        int size;
        QByteArray upper() const { return QByteArray(begin, size).toUpper(); }
    };

    void setBuffer(const char *begin, const char *end);
    bool lexStatement();
    bool classify(DumpStatement &out);
    QString rebuild() const;
    bool refuse(Failure f, const QString &why);
    bool isIdentifier(int i) const;

    QFile m_file;
    QByteArray m_owned;
    const char *m_p = nullptr;
    const char *m_end = nullptr;
    int m_line = 1;
    int m_statementLine = 0;
    QByteArray m_delimiter = ";";
    QVector<Token> m_tokens;
    bool m_complete = false;
    Failure m_failure = Failure::None;
    QString m_detail;
};

} // namespace maktab
