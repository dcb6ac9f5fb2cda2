#pragma once
#include <QByteArray>
#include <QString>

namespace maktab {

// The encrypted copy of a backup for a second place (a USB stick, a network
// share). The office keeps only a public key made from the backup pass phrase
// (Argon2id over the phrase and a salt gives the seed of an X25519 key pair),
// so scheduled copies need no secret on the machine; each copy is sealed to
// that key with a fresh key pair of its own and streamed through libsodium's
// secret stream. Its header holds the salt, the Argon2id parameters and the
// copy's public key; the phrase alone opens it.
class BackupCipher {
public:
    // What the settings keep: the salt, the work factors and the public key.
    struct Recipient {
        QByteArray salt;
        quint64 opsLimit = 0;
        quint64 memLimit = 0;
        QByteArray publicKey;
        bool isValid() const;
        QString toText() const;                       // for the settings
        static Recipient fromText(const QString &text);
    };

    enum class Outcome { Done, CannotRead, CannotWrite, NotACopy, WrongPhrase, Damaged, NoMemory };

    // A new recipient for `phrase` (a fresh salt). False when the key cannot be derived.
    static bool makeRecipient(const QString &phrase, Recipient &out);
    // Whether `phrase` is the one `recipient` was made from.
    static bool matches(const QString &phrase, const Recipient &recipient);

    static bool isEncrypted(const QString &fileName);
    // Writes `plainFile` sealed to `recipient` into `cipherFile` (replaced only once whole).
    static Outcome encryptFile(const QString &plainFile, const QString &cipherFile, const Recipient &recipient);
    // Opens `cipherFile` with `phrase` into `plainFile`; a wrong phrase, a cut
    // or altered file leaves nothing behind.
    static Outcome decryptFile(const QString &cipherFile, const QString &plainFile, const QString &phrase);

    static QString describe(Outcome outcome);
    // The file name of the copy of backup `name`.
    static QString copyName(const QString &name) { return name + QStringLiteral(".enc"); }
};

} // namespace maktab
