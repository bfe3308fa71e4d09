/*
 * Hashes timekeeper passwords into libsodium's argon2id string form and checks typed passwords
 * against stored values. A stored value is either such a hash or a value in an older scrambled
 * form. A successful check also reports whether the stored value should be replaced. Each function
 * that calls into libsodium first runs ensureSodium. storePassword writes only hashes.
 * generatePassword draws each character uniformly from an alphabet without look-alike characters.
 */
#include "core/passwords.h"

#include "base/errors.h"
#include "base/scramble.h"

#include <sodium.h>

#include <QByteArray>

namespace tabu::core {

namespace {

void ensureSodium()
{
    // The static local runs sodium_init once per process, and its result is kept. A failed
    // initialisation therefore makes every later call throw again. sodium_init returns 1 when
    // already initialised, so ">= 0" accepts that as well.
    static const bool ok = sodium_init() >= 0;
    if (!ok)
        throw UserError(QStringLiteral("Не удалось инициализировать библиотеку libsodium"));
}

// Interactive limits: a login waits a fraction of a second, and every workstation has
// the memory.
constexpr unsigned long long kOps = crypto_pwhash_OPSLIMIT_INTERACTIVE;
constexpr size_t kMem = crypto_pwhash_MEMLIMIT_INTERACTIVE;

bool constantTimeEqual(const QByteArray &a, const QByteArray &b)
{
    // sodium_memcmp needs buffers of one length, so a length mismatch is answered first. Only the
    // content comparison runs in time that does not depend on where the bytes differ.
    if (a.size() != b.size())
        return false;
    return sodium_memcmp(a.constData(), b.constData(), size_t(a.size())) == 0;
}

} // namespace

bool isPasswordHash(const QString &stored)
{
    // This is a prefix test only. A malformed value with this prefix is rejected later by
    // crypto_pwhash_str_verify, not here.
    return stored.startsWith(QStringLiteral("$argon2id$"));
}

QString hashPassword(const QString &plain)
{
    ensureSodium();
    const QByteArray p = plain.toUtf8();
    char out[crypto_pwhash_STRBYTES];
    // The output is a NUL-terminated string that embeds the algorithm, the limits and a random
    // salt, so hashing one password twice gives two different strings. A non-zero return is
    // reported as lack of memory.
    if (crypto_pwhash_str_alg(out, p.constData(), size_t(p.size()), kOps, kMem, crypto_pwhash_ALG_ARGON2ID13) != 0)
        throw UserError(QStringLiteral("Недостаточно памяти для вычисления хэша пароля"));
    // The hash string is ASCII, so Latin-1 round-trips it exactly; verifyPassword converts it back
    // with toLatin1.
    return QString::fromLatin1(out);
}

PasswordCheck verifyPassword(const QString &stored, const QString &plain)
{
    ensureSodium();
    PasswordCheck r;
    if (isPasswordHash(stored)) {
        const QByteArray h = stored.toLatin1();
        const QByteArray p = plain.toUtf8();
        r.ok = crypto_pwhash_str_verify(h.constData(), p.constData(), size_t(p.size())) == 0;
        // needs_rehash compares the limits embedded in the stored hash with the current kOps and
        // kMem. It is asked only after a successful check.
        r.needsRehash = r.ok && crypto_pwhash_str_needs_rehash(h.constData(), kOps, kMem) != 0;
        return r;
    }
    // The old form: the password scrambled as typed, compared exactly.
    r.ok = constantTimeEqual(XorDecode(stored).toUtf8(), plain.toUtf8());
    // Every successful match of an old-form value asks for a rehash.
    r.needsRehash = r.ok;
    return r;
}

bool storePassword(db::Database &tab, int code, const QString &plain)
{
    db::Query q(tab, QStringLiteral("update TABU_Tkeepers set PASSW=:ppassw\nwhere CODE=:pcod"));
    q.bind(QStringLiteral(":ppassw"), hashPassword(plain)).bind(QStringLiteral(":pcod"), code).exec();
    // Exactly one updated row means the code exists. 0 means no timekeeper has this CODE.
    return q.rowsAffected() == 1;
}

QString generatePassword(int length)
{
    ensureSodium();
    static const char kAlphabet[] = "abcdefghijkmnpqrstuvwxyzABCDEFGHJKLMNPQRSTUVWXYZ23456789";
    // The "- 1" drops the terminating NUL that sizeof counts. randombytes_uniform returns 0..n-1
    // without modulo bias.
    const uint32_t n = sizeof(kAlphabet) - 1;
    QString out;
    for (int i = 0; i < length; ++i)
        out += QLatin1Char(kAlphabet[randombytes_uniform(n)]);
    return out;
}

} // namespace tabu::core
