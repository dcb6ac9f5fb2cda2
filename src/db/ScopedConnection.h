#pragma once
#include "core/DbParams.h"

#include <QSqlDatabase>
#include <QString>

namespace maktab::db {

// A connection of its own to `params`' server (with `database` current, or
// none), removed when it goes out of scope. Closing it releases the server's
// named locks it holds.
class ScopedConnection {
public:
    ScopedConnection(const DbParams &params, const QString &database);
    ~ScopedConnection();
    ScopedConnection(const ScopedConnection &) = delete;
    ScopedConnection &operator=(const ScopedConnection &) = delete;

    QSqlDatabase db() const;
    bool isOpen() const { return m_error.isEmpty(); }
    QString error() const { return m_error; }

private:
    QString m_name;
    QString m_error;
};

} // namespace maktab::db
