#pragma once
#include "core/Sql.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QVariantList>

namespace maktab {

// A statement with its bound values, kept together so a list can be re-run
// (sorting, refresh) without ever splicing a value into the text.
struct BoundQuery {
    QString statement;
    QVariantList values;

    bool isEmpty() const { return statement.isEmpty(); }
    QSqlQuery run(const QSqlDatabase &db) const { return sql::exec(db, statement, values); }
};

// LIKE pattern that finds `text` anywhere, with '%', '_' and the escape
// character itself taken literally. Use with "LIKE ? ESCAPE '!'".
inline QString likeContains(const QString &text)
{
    QString escaped;
    escaped.reserve(text.size() + 2);
    for (const QChar c : text) {
        if (c == QLatin1Char('!') || c == QLatin1Char('%') || c == QLatin1Char('_'))
            escaped += QLatin1Char('!');
        escaped += c;
    }
    return QLatin1Char('%') + escaped + QLatin1Char('%');
}

} // namespace maktab
