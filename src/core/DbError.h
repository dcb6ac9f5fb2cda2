#pragma once
#include <QSqlError>
#include <QString>
#include <stdexcept>

namespace maktab {

// A database failure carried to the window that can tell the user.
class DbError : public std::runtime_error {
public:
    explicit DbError(const QString &message)
        : std::runtime_error(message.toStdString()), m_message(message) {}
    explicit DbError(const QSqlError &error)
        : DbError(error.text().trimmed().isEmpty() ? QStringLiteral("database error") : error.text().trimmed()) {}
    QString message() const { return m_message; }

private:
    QString m_message;
};

} // namespace maktab
