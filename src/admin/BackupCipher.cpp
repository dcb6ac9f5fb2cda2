/*
 * Seals a backup file to a public key derived from a pass phrase, and opens it again with that
 * phrase. keyPair turns phrase, salt and work factors into an X25519 pair; encryptFile pairs a
 * fresh ephemeral key with the recipient's public key, streamKey hashes the shared point into a
 * secret-stream key, and the file is written as a fixed header followed by 64 KiB chunks.
 * decryptFile rebuilds the same key from the phrase and the header. Both directions write through
 * QSaveFile, so a failed run never replaces the target, and ready() is checked before any
 * libsodium work.
 */
#include "admin/BackupCipher.h"

#include <QFile>
#include <QSaveFile>
#include <QStringList>
#include <sodium.h>

namespace maktab {

namespace {

// Every copy opens with this magic; isEncrypted and decryptFile compare the first bytes to it, and
// it is part of the data bound to the first chunk.
const QByteArray kMagic = QByteArrayLiteral("MAKTAB-BACKUP-COPY-1\n");
// Plain chunk size; each sealed chunk is ABYTES longer, and decryptFile reads in steps of that
// larger size to stay aligned with the chunks encryptFile wrote.
constexpr qsizetype kChunk = 64 * 1024;
constexpr int kSaltBytes = crypto_pwhash_SALTBYTES;

// Fields in the order headerBytes writes them and decryptFile parses them.
struct Header {
    QByteArray salt;
    quint64 ops = 0;
    quint64 mem = 0;
    QByteArray ephemeralPk;
    QByteArray streamHeader;
};

// Little-endian, lowest byte first: 0x0102 becomes 02 01 followed by six zero bytes; getU64
// reverses it by walking from the last byte down.
void putU64(QByteArray &out, quint64 v)
{
    for (int i = 0; i < 8; ++i)
        out += char((v >> (8 * i)) & 0xff);
}

quint64 getU64(const char *p)
{
    quint64 v = 0;
    for (int i = 7; i >= 0; --i)
        v = (v << 8) | quint8(p[i]);
    return v;
}

// Header length after the magic: 16 salt + 8 ops + 8 mem + 32 public key + 24 stream header = 88
// bytes.
constexpr qsizetype headerSize()
{
    return kSaltBytes + 8 + 8 + crypto_box_PUBLICKEYBYTES + crypto_secretstream_xchacha20poly1305_HEADERBYTES;
}

QByteArray headerBytes(const Header &h)
{
    QByteArray out = kMagic + h.salt;
    putU64(out, h.ops);
    putU64(out, h.mem);
    return out + h.ephemeralPk + h.streamHeader;
}

// Work factors read from a file are bounded, so a forged header cannot ask for
// hours of work or all the memory.
bool sensibleLimits(quint64 ops, quint64 mem)
{
    // Accepts at most 32 passes and 2 GiB (2 << 30 = 2147483648 bytes), and no less than the
    // library minimums; the values makeRecipient picks lie inside this range.
    return ops >= crypto_pwhash_OPSLIMIT_MIN && ops <= 32 && mem >= crypto_pwhash_MEMLIMIT_MIN
           && mem <= (quint64(2) << 30);
}

// Deterministic: the same phrase, salt and work factors always yield the same pair, which is how
// matches() and decryptFile() recover the key makeRecipient published. False on a wrong salt
// length, out-of-range limits or an Argon2id failure.
bool keyPair(const QString &phrase, const QByteArray &salt, quint64 ops, quint64 mem, QByteArray &pk, QByteArray &sk)
{
    if (salt.size() != kSaltBytes || !sensibleLimits(ops, mem))
        return false;
    const QByteArray p = phrase.toUtf8();
    unsigned char seed[crypto_box_SEEDBYTES];
    if (crypto_pwhash(seed, sizeof seed, p.constData(), quint64(p.size()),
                      reinterpret_cast<const unsigned char *>(salt.constData()), ops, size_t(mem),
                      crypto_pwhash_ALG_ARGON2ID13)
        != 0)
        return false;
    pk.resize(crypto_box_PUBLICKEYBYTES);
    sk.resize(crypto_box_SECRETKEYBYTES);
    crypto_box_seed_keypair(reinterpret_cast<unsigned char *>(pk.data()), reinterpret_cast<unsigned char *>(sk.data()), seed);
    // The seed alone rebuilds the secret key, so it is wiped once the pair exists.
    sodium_memzero(seed, sizeof seed);
    return true;
}

// The stream key both sides reach: a hash of the shared point and both public keys.
bool streamKey(const QByteArray &mySk, const QByteArray &theirPk, const QByteArray &ephemeralPk,
               const QByteArray &recipientPk, unsigned char key[crypto_secretstream_xchacha20poly1305_KEYBYTES])
{
    // encryptFile passes the ephemeral secret and the recipient public key, decryptFile the
    // recipient secret and the ephemeral public key; both reach the same point.
    unsigned char shared[crypto_scalarmult_BYTES];
    if (crypto_scalarmult(shared, reinterpret_cast<const unsigned char *>(mySk.constData()),
                          reinterpret_cast<const unsigned char *>(theirPk.constData()))
        != 0)
        return false;
    crypto_generichash_state st;
    crypto_generichash_init(&st, nullptr, 0, crypto_secretstream_xchacha20poly1305_KEYBYTES);
    crypto_generichash_update(&st, shared, sizeof shared);
    // Both directions pass the ephemeral key first and the recipient key second; swapping them in
    // one direction would give a different key and no copy would open.
    crypto_generichash_update(&st, reinterpret_cast<const unsigned char *>(ephemeralPk.constData()), size_t(ephemeralPk.size()));
    crypto_generichash_update(&st, reinterpret_cast<const unsigned char *>(recipientPk.constData()), size_t(recipientPk.size()));
    crypto_generichash_final(&st, key, crypto_secretstream_xchacha20poly1305_KEYBYTES);
    sodium_memzero(shared, sizeof shared);
    return true;
}

bool ready() { return sodium_init() >= 0; }

} // namespace

bool BackupCipher::Recipient::isValid() const
{
    // Also false for a Recipient that fromText built from malformed text, since that leaves the
    // salt or key empty or the limits zero.
    return salt.size() == kSaltBytes && publicKey.size() == crypto_box_PUBLICKEYBYTES && sensibleLimits(opsLimit, memLimit);
}

QString BackupCipher::Recipient::toText() const
{
    // Text form is hex salt, ops limit, memory limit and hex public key joined by colons, four
    // fields in all.
    return QStringList{QString::fromLatin1(salt.toHex()), QString::number(opsLimit), QString::number(memLimit),
                       QString::fromLatin1(publicKey.toHex())}
        .join(QLatin1Char(':'));
}

BackupCipher::Recipient BackupCipher::Recipient::fromText(const QString &text)
{
    const QStringList parts = text.split(QLatin1Char(':'));
    Recipient r;
    // Any other field count returns an empty Recipient that isValid rejects; numbers that don't
    // parse become 0, which sensibleLimits also rejects.
    if (parts.size() != 4)
        return r;
    r.salt = QByteArray::fromHex(parts.at(0).toLatin1());
    r.opsLimit = parts.at(1).toULongLong();
    r.memLimit = parts.at(2).toULongLong();
    r.publicKey = QByteArray::fromHex(parts.at(3).toLatin1());
    return r;
}

bool BackupCipher::makeRecipient(const QString &phrase, Recipient &out)
{
    if (!ready())
        return false;
    Recipient r;
    r.salt.resize(kSaltBytes);
    randombytes_buf(r.salt.data(), size_t(r.salt.size()));
    // Three passes and 128 MiB (twice the interactive memory limit), inside the bounds
    // sensibleLimits enforces when a file's header is read back.
    r.opsLimit = crypto_pwhash_OPSLIMIT_MODERATE;
    r.memLimit = crypto_pwhash_MEMLIMIT_INTERACTIVE * 2;
    QByteArray sk;
    if (!keyPair(phrase, r.salt, r.opsLimit, r.memLimit, r.publicKey, sk))
        return false;
    // Only the public half is kept; the secret key is wiped and rebuilt from the phrase whenever
    // needed.
    sodium_memzero(sk.data(), size_t(sk.size()));
    out = r;
    return true;
}

bool BackupCipher::matches(const QString &phrase, const Recipient &recipient)
{
    QByteArray pk, sk;
    if (!ready() || !keyPair(phrase, recipient.salt, recipient.opsLimit, recipient.memLimit, pk, sk))
        return false;
    sodium_memzero(sk.data(), size_t(sk.size()));
    // Constant-time comparison of the rebuilt public key with the stored one.
    return sodium_memcmp(pk.constData(), recipient.publicKey.constData(), size_t(pk.size())) == 0;
}

bool BackupCipher::isEncrypted(const QString &fileName)
{
    QFile f(fileName);
    // A file that cannot be opened or is shorter than the magic counts as not encrypted.
    return f.open(QIODevice::ReadOnly) && f.read(kMagic.size()) == kMagic;
}

BackupCipher::Outcome BackupCipher::encryptFile(const QString &plainFile, const QString &cipherFile,
                                                const Recipient &recipient)
{
    // Outcome has no separate code for an unusable recipient, so NotACopy covers it.
    if (!ready() || !recipient.isValid())
        return Outcome::NotACopy;
    QFile in(plainFile);
    if (!in.open(QIODevice::ReadOnly))
        return Outcome::CannotRead;
    // QSaveFile writes to a temporary file; every early return below drops it, and only commit()
    // replaces cipherFile.
    QSaveFile out(cipherFile);
    if (!out.open(QIODevice::WriteOnly))
        return Outcome::CannotWrite;

    Header h;
    h.salt = recipient.salt;
    h.ops = recipient.opsLimit;
    h.mem = recipient.memLimit;
    h.ephemeralPk.resize(crypto_box_PUBLICKEYBYTES);
    // A fresh key pair per copy, so two copies of the same backup use different stream keys.
    QByteArray ephemeralSk(crypto_box_SECRETKEYBYTES, '\0');
    crypto_box_keypair(reinterpret_cast<unsigned char *>(h.ephemeralPk.data()),
                       reinterpret_cast<unsigned char *>(ephemeralSk.data()));
    unsigned char key[crypto_secretstream_xchacha20poly1305_KEYBYTES];
    const bool keyed = streamKey(ephemeralSk, recipient.publicKey, h.ephemeralPk, recipient.publicKey, key);
    // The ephemeral secret is wiped as soon as the key is derived; only its public half goes in
    // the header.
    sodium_memzero(ephemeralSk.data(), size_t(ephemeralSk.size()));
    if (!keyed)
        return Outcome::NotACopy;
    crypto_secretstream_xchacha20poly1305_state st;
    h.streamHeader.resize(crypto_secretstream_xchacha20poly1305_HEADERBYTES);
    crypto_secretstream_xchacha20poly1305_init_push(&st, reinterpret_cast<unsigned char *>(h.streamHeader.data()), key);
    sodium_memzero(key, sizeof key);
    const QByteArray head = headerBytes(h);
    if (out.write(head) != head.size())
        return Outcome::CannotWrite;

    // The header is bound to the first chunk, so no part of it can be changed.
    QByteArray ad = head;
    // Sized for the largest sealed chunk: a full plain chunk plus the authentication bytes.
    QByteArray cipher(kChunk + crypto_secretstream_xchacha20poly1305_ABYTES, '\0');
    // One chunk is read ahead so the loop knows whether the current chunk is the last one and can
    // tag it FINAL.
    QByteArray chunk = in.read(kChunk);
    for (;;) {
        if (in.error() != QFileDevice::NoError)
            return Outcome::CannotRead;
        const QByteArray next = in.atEnd() ? QByteArray() : in.read(kChunk);
        // Example: a 150 KiB file gives chunks of 64, 64 and 22 KiB, the 22 KiB one last because
        // nothing follows it; an empty file gives a single empty chunk tagged FINAL.
        const bool last = next.isEmpty() && in.atEnd();
        unsigned long long written = 0;
        crypto_secretstream_xchacha20poly1305_push(
            &st, reinterpret_cast<unsigned char *>(cipher.data()), &written,
            reinterpret_cast<const unsigned char *>(chunk.constData()), quint64(chunk.size()),
            reinterpret_cast<const unsigned char *>(ad.constData()), quint64(ad.size()),
            last ? crypto_secretstream_xchacha20poly1305_TAG_FINAL : 0);
        // Only the first chunk carries the header as associated data.
        ad.clear();
        if (out.write(cipher.constData(), qint64(written)) != qint64(written))
            return Outcome::CannotWrite;
        if (last)
            break;
        chunk = next;
    }
    return out.commit() ? Outcome::Done : Outcome::CannotWrite;
}

BackupCipher::Outcome BackupCipher::decryptFile(const QString &cipherFile, const QString &plainFile, const QString &phrase)
{
    if (!ready())
        return Outcome::NoMemory;
    QFile in(cipherFile);
    if (!in.open(QIODevice::ReadOnly))
        return Outcome::CannotRead;
    // Magic and header are read in one go; a shorter file or a wrong magic is NotACopy.
    const QByteArray head = in.read(kMagic.size() + headerSize());
    if (head.size() != kMagic.size() + headerSize() || !head.startsWith(kMagic))
        return Outcome::NotACopy;
    const char *p = head.constData() + kMagic.size();
    Header h;
    h.salt = QByteArray(p, kSaltBytes);
    p += kSaltBytes;
    h.ops = getU64(p);
    h.mem = getU64(p + 8);
    p += 16;
    h.ephemeralPk = QByteArray(p, crypto_box_PUBLICKEYBYTES);
    p += crypto_box_PUBLICKEYBYTES;
    h.streamHeader = QByteArray(p, crypto_secretstream_xchacha20poly1305_HEADERBYTES);
    // Checked before Argon2id runs, so a forged header cannot start a huge derivation.
    if (!sensibleLimits(h.ops, h.mem))
        return Outcome::NotACopy;

    QByteArray pk, sk;
    // Salt length and limits have already passed, so a failure here is reported as Argon2id
    // lacking memory.
    if (!keyPair(phrase, h.salt, h.ops, h.mem, pk, sk))
        return Outcome::NoMemory;
    unsigned char key[crypto_secretstream_xchacha20poly1305_KEYBYTES];
    // The phrase-derived pk stands in the recipient position, so a wrong phrase gives a different
    // key; init_pull does not notice that, the first pull does.
    const bool keyed = streamKey(sk, h.ephemeralPk, h.ephemeralPk, pk, key);
    sodium_memzero(sk.data(), size_t(sk.size()));
    if (!keyed)
        return Outcome::WrongPhrase;
    crypto_secretstream_xchacha20poly1305_state st;
    const int init = crypto_secretstream_xchacha20poly1305_init_pull(
        &st, reinterpret_cast<const unsigned char *>(h.streamHeader.constData()), key);
    sodium_memzero(key, sizeof key);
    if (init != 0)
        return Outcome::Damaged;

    // Opened only after the header checks pass, and discarded on any failure below, so no partial
    // plain file remains.
    QSaveFile out(plainFile);
    if (!out.open(QIODevice::WriteOnly))
        return Outcome::CannotWrite;
    QByteArray ad = head;
    QByteArray plain(kChunk, '\0');
    bool first = true;
    for (;;) {
        // Reads exactly one sealed chunk as encryptFile wrote it; only the final one is shorter.
        const QByteArray c = in.read(kChunk + crypto_secretstream_xchacha20poly1305_ABYTES);
        if (c.isEmpty())
            return Outcome::Damaged;   // cut before its last chunk
        unsigned long long got = 0;
        unsigned char tag = 0;
        if (crypto_secretstream_xchacha20poly1305_pull(&st, reinterpret_cast<unsigned char *>(plain.data()), &got, &tag,
                                                       reinterpret_cast<const unsigned char *>(c.constData()),
                                                       quint64(c.size()),
                                                       reinterpret_cast<const unsigned char *>(ad.constData()),
                                                       quint64(ad.size()))
            != 0)
            // The first chunk fails on another phrase; a later one only when altered.
            return first ? Outcome::WrongPhrase : Outcome::Damaged;
        first = false;
        ad.clear();
        if (out.write(plain.constData(), qint64(got)) != qint64(got))
            return Outcome::CannotWrite;
        // Bytes after the FINAL chunk mean something was appended, so the copy counts as damaged.
        if (tag == crypto_secretstream_xchacha20poly1305_TAG_FINAL) {
            if (!in.atEnd())
                return Outcome::Damaged;
            break;
        }
    }
    return out.commit() ? Outcome::Done : Outcome::CannotWrite;
}

QString BackupCipher::describe(Outcome outcome)
{
    switch (outcome) {
    case Outcome::Done: return QStringLiteral("done");
    case Outcome::CannotRead: return QStringLiteral("the copy cannot be read");
    case Outcome::CannotWrite: return QStringLiteral("the file cannot be written");
    case Outcome::NotACopy: return QStringLiteral("not an encrypted copy of a backup");
    case Outcome::WrongPhrase: return QStringLiteral("the pass phrase does not open this copy");
    case Outcome::Damaged: return QStringLiteral("the copy is cut or altered");
    case Outcome::NoMemory: return QStringLiteral("not enough memory to derive the key");
    }
    return {};
}

} // namespace maktab
