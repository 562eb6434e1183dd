#pragma once

#include <QByteArray>
#include <QString>

// Salted PBKDF2-SHA256 password digests and random bearer tokens, which are kept only as their
// SHA-256 digest.
namespace Credentials {

struct PasswordDigest
{
    QByteArray digest;
    QByteArray salt;
    int iterations = 0;
};

constexpr int defaultIterations = 120000;

PasswordDigest hashPassword(const QString &password, int iterations = defaultIterations);
bool verifyPassword(const QString &password, const PasswordDigest &stored);

// 32 bytes from the system's random source, written base64url without padding.
QString newToken();
QByteArray tokenDigest(const QString &token);

// A password for the demo account, for people to type: letters and digits only.
QString newReadablePassword(int length = 14);

} // namespace Credentials
