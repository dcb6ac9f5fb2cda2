#pragma once
#include <QByteArray>
#include <QSqlDatabase>
#include <QString>

namespace maktab {

// The logged-in account's own settings: photo, skin, language, name.
class UserOptionsStore {
public:
    // Largest photo accepted; a bigger file would not fit in one packet to the server.
    static constexpr qint64 kMaxPhotoBytes = 8 * 1024 * 1024;

    // Null QByteArray when the account has no photo.
    static QByteArray photo(const QSqlDatabase &db, const QString &userId);
    static void setPhoto(const QSqlDatabase &db, const QString &userId, const QByteArray &jpeg);
    static void deletePhoto(const QSqlDatabase &db, const QString &userId);
    // True when `bytes` decode as a JPEG picture.
    static bool isJpeg(const QByteArray &bytes);

    static int theme(const QSqlDatabase &db, const QString &userId);
    static void setTheme(const QSqlDatabase &db, const QString &userId, int theme);
    static void setLanguage(const QSqlDatabase &db, const QString &userId, int language);
    static QString name(const QSqlDatabase &db, const QString &userId);
};

} // namespace maktab
