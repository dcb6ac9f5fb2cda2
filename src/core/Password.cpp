/*
 * Hashes and checks account passwords with libsodium's crypto_pwhash string functions at their
 * interactive cost limits. Both functions initialise the library first.
 */
#include "core/Password.h"

#include <sodium.h>
#include <stdexcept>

namespace maktab::password {

// sodium_init() returns 0 on the first call and 1 on later ones. Only a negative result is a
// failure, so it can be called before each operation.
static void ensureSodium()
{
    if (sodium_init() < 0)
        throw std::runtime_error("libsodium could not be initialised");
}

QString hash(const QString &plain)
{
    ensureSodium();
    const QByteArray utf8 = plain.toUtf8();
    char out[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str(out, utf8.constData(), static_cast<unsigned long long>(utf8.size()),
                          crypto_pwhash_OPSLIMIT_INTERACTIVE, crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0)
        throw std::runtime_error("out of memory while hashing a password");
    // The output is a NUL-terminated ASCII string and is read up to its terminator.
    return QString::fromLatin1(out);
}

bool verify(const QString &stored, const QString &plain)
{
    ensureSodium();
    const QByteArray h = stored.toLatin1();
    // An empty text, or one too long to fit with its terminator in crypto_pwhash_STRBYTES, cannot
    // come from hash(). It is rejected before libsodium sees it.
    if (h.isEmpty() || h.size() >= static_cast<qsizetype>(crypto_pwhash_STRBYTES))
        return false;
    const QByteArray utf8 = plain.toUtf8();
    return crypto_pwhash_str_verify(h.constData(), utf8.constData(),
                                    static_cast<unsigned long long>(utf8.size())) == 0;
}

} // namespace maktab::password
