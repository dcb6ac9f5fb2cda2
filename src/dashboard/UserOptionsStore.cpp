/*
 * Reads and writes the photo, theme, language and name columns of a row of the `user` table, found
 * by its us_id, each with one parameterised statement run through sql::exec or sql::scalar. The
 * two photo lookups and setPhoto skip rows whose deleted flag is set; deletePhoto and the theme,
 * language and name functions do not test it. isJpeg works on bytes alone, with no database. The
 * functions keep no state and may be called in any order.
 */
#include "dashboard/UserOptionsStore.h"

#include "core/Sql.h"

#include <QBuffer>
#include <QImageReader>
#include <QSqlQuery>

namespace maktab {

QByteArray UserOptionsStore::photo(const QSqlDatabase &db, const QString &userId)
{
    QSqlQuery q = sql::exec(db, QStringLiteral("SELECT photo FROM `user` WHERE deleted = 0 AND us_id = ?"), {userId});
    // No row, or a NULL photo column, both give an empty QByteArray, so a caller cannot tell a
    // missing account from one without a photo.
    if (!q.next() || q.value(0).isNull())
        return QByteArray();
    return q.value(0).toByteArray();
}

void UserOptionsStore::setPhoto(const QSqlDatabase &db, const QString &userId, const QByteArray &jpeg)
{
    sql::exec(db, QStringLiteral("UPDATE `user` SET photo = ? WHERE deleted = 0 AND us_id = ?"), {jpeg, userId});
}

void UserOptionsStore::deletePhoto(const QSqlDatabase &db, const QString &userId)
{
    sql::exec(db, QStringLiteral("UPDATE `user` SET photo = NULL WHERE us_id = ?"), {userId});
}

bool UserOptionsStore::isJpeg(const QByteArray &bytes)
{
    if (bytes.isEmpty())
        return false;
    // The bytes are read through an in-memory device because QImageReader reads from a QIODevice.
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    // Naming the "jpeg" format makes the reader use only the JPEG decoder, so a PNG or any other
    // picture is refused too.
    QImageReader reader(&buffer, "jpeg");
    // Only a full decode counts: bytes that start like a JPEG but fail to decode give a null image
    // and so false.
    return !reader.read().isNull();
}

int UserOptionsStore::theme(const QSqlDatabase &db, const QString &userId)
{
    return sql::scalar(db, QStringLiteral("SELECT theme FROM `user` WHERE us_id = ?"), {userId}).toInt();
}

void UserOptionsStore::setTheme(const QSqlDatabase &db, const QString &userId, int theme)
{
    sql::exec(db, QStringLiteral("UPDATE `user` SET theme = ? WHERE Us_id = ?"), {theme, userId});
}

void UserOptionsStore::setLanguage(const QSqlDatabase &db, const QString &userId, int language)
{
    sql::exec(db, QStringLiteral("UPDATE `user` SET us_langue = ? WHERE Us_id = ?"), {language, userId});
}

QString UserOptionsStore::name(const QSqlDatabase &db, const QString &userId)
{
    return sql::scalar(db, QStringLiteral("SELECT Us_Nom FROM `user` WHERE us_id = ?"), {userId}).toString();
}

} // namespace maktab
