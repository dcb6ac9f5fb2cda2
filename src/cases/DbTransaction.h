/*
 * Wraps one database transaction in a scoped object: the constructor begins it and throws DbError
 * if it cannot, commit() ends it, and the destructor rolls back anything not committed, including
 * when an exception leaves the scope early.
 */
#pragma once
#include "core/DbError.h"

#include <QSqlDatabase>
#include <QSqlError>

namespace maktab {

// Rolls back unless commit() was reached.
class DbTransaction {
public:
    explicit DbTransaction(QSqlDatabase db)
        : m_db(std::move(db))
    {
        if (!m_db.transaction())
            throw DbError(m_db.lastError());
    }
    DbTransaction(const DbTransaction &) = delete;
    DbTransaction &operator=(const DbTransaction &) = delete;
    void commit()
    {
        if (!m_db.commit())
            throw DbError(m_db.lastError());
        // Set only after a successful commit, so a failed commit still reaches rollback() in the
        // destructor.
        m_done = true;
    }
    ~DbTransaction()
    {
        if (!m_done)
            m_db.rollback();
    }

private:
    QSqlDatabase m_db;
    bool m_done = false;
};

} // namespace maktab
