/*
 * Opens a MySQL connection under a name unique to this object and removes it when the object is
 * destroyed. A failure to open is kept as error text, and isOpen() is true only while that text is
 * empty.
 */
#include "db/ScopedConnection.h"

#include "core/DbConnectOptions.h"

#include <QAtomicInt>
#include <QSqlError>
#include <QSqlQuery>

namespace maktab::db {

namespace {
// Numbers the connections so each object's name differs, e.g. the first gets "maktab_scoped_0". It
// is atomic so that objects created on different threads still draw distinct numbers.
QAtomicInt g_connections;
}

ScopedConnection::ScopedConnection(const DbParams &params, const QString &database)
    : m_name(QStringLiteral("maktab_scoped_%1").arg(g_connections.fetchAndAddRelaxed(1)))
{
    QSqlDatabase d = QSqlDatabase::addDatabase(QStringLiteral("QMYSQL"), m_name);
    DbParams p = params;
    p.database = database;
    setOfficeParams(d, p, 10);
    if (!d.open()) {
        m_error = d.lastError().text().trimmed();
        // An empty driver message would make isOpen() report success, so a fixed text takes its
        // place.
        if (m_error.isEmpty())
            m_error = QStringLiteral("cannot connect");
    } else {
        QSqlQuery(d).exec(QStringLiteral("SET NAMES utf8mb4"));
    }
}

ScopedConnection::~ScopedConnection()
{
    {
        // The handle lives in an inner block so that no QSqlDatabase copy is still alive when
        // removeDatabase runs; otherwise Qt warns that the connection is still in use.
        QSqlDatabase d = QSqlDatabase::database(m_name, false);
        if (d.isOpen())
            d.close();
    }
    QSqlDatabase::removeDatabase(m_name);
}

QSqlDatabase ScopedConnection::db() const { return QSqlDatabase::database(m_name, false); }

} // namespace maktab::db
