/*
 * Builds and checks salted PBKDF2-SHA256 password digests, and makes random tokens and readable
 * passwords from the system random generator. hashPassword draws a 16-byte salt and derives a
 * 32-byte key from it. verifyPassword derives again with the stored salt and iteration count, then
 * compares without an early exit.
 */
#include "credentials.h"

#include <QCryptographicHash>
#include <QPasswordDigestor>
#include <QRandomGenerator>

using namespace Qt::StringLiterals;

namespace Credentials {

namespace {

QByteArray randomBytes(int count)
{
    QByteArray bytes(count, Qt::Uninitialized);
    QRandomGenerator *random = QRandomGenerator::system();
    for (int i = 0; i < count; ++i)
        bytes[i] = static_cast<char>(random->bounded(256));
    return bytes;
}

QByteArray derive(const QString &password, const QByteArray &salt, int iterations)
{
    // 32 bytes matches SHA-256's own output length.
    return QPasswordDigestor::deriveKeyPbkdf2(QCryptographicHash::Sha256,
                                              password.toUtf8(),
                                              salt,
                                              iterations,
                                              32);
}

// Compares without an early exit, so the time taken does not tell how much of a digest matched.
bool sameBytes(const QByteArray &a, const QByteArray &b)
{
    if (a.size() != b.size())
        return false;
    // ORing every byte's XOR leaves zero only when all bytes match.
    unsigned char difference = 0;
    for (qsizetype i = 0; i < a.size(); ++i)
        difference |= static_cast<unsigned char>(a[i] ^ b[i]);
    return difference == 0;
}

} // namespace

PasswordDigest hashPassword(const QString &password, int iterations)
{
    PasswordDigest result;
    result.salt = randomBytes(16);
    result.iterations = iterations;
    result.digest = derive(password, result.salt, iterations);
    return result;
}

bool verifyPassword(const QString &password, const PasswordDigest &stored)
{
    // A non-positive count or an empty salt cannot be a digest from hashPassword, so the check
    // fails without deriving.
    if (stored.iterations <= 0 || stored.salt.isEmpty())
        return false;
    return sameBytes(derive(password, stored.salt, stored.iterations), stored.digest);
}

QString newToken()
{
    // 32 bytes become 43 URL-safe characters once the padding is dropped (32 × 4 / 3 ≈ 42.7,
    // rounded up).
    return QString::fromLatin1(
        randomBytes(32).toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

QByteArray tokenDigest(const QString &token)
{
    // Unsalted, unlike hashPassword, so the same token always gives the same 32 bytes.
    return QCryptographicHash::hash(token.toUtf8(), QCryptographicHash::Sha256);
}

QString newReadablePassword(int length)
{
    // No 0/O or 1/l/I, which are mistaken for each other when read off a terminal.
    static const QString alphabet = u"abcdefghijkmnpqrstuvwxyzABCDEFGHJKLMNPQRSTUVWXYZ23456789"_s;
    QString password;
    QRandomGenerator *random = QRandomGenerator::system();
    // The alphabet holds 56 characters (24 lower-case, 24 upper-case and 8 digits), so bounded
    // picks 0–55; a length of zero or less gives an empty string.
    for (int i = 0; i < length; ++i)
        password.append(alphabet.at(random->bounded(static_cast<int>(alphabet.size()))));
    return password;
}

} // namespace Credentials
