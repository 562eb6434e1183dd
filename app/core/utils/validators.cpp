/*
 * Form checks that each return the caller's own message text on failure and nothing on success, so
 * the wording stays with the form.
 */
#include "core/utils/validators.h"

#include "core/l10n/ascii_digits.h"

#include <QRegularExpression>

using namespace Qt::StringLiterals;

std::optional<QString> FieldValidators::required(QStringView value, const QString &message)
{
    // Text made only of blanks counts as empty.
    if (value.trimmed().isEmpty())
        return message;
    return std::nullopt;
}

std::optional<QString> FieldValidators::email(QStringView value,
                                              const QString &requiredMessage,
                                              const QString &invalidMessage)
{
    // \s covers every Unicode blank, as trimming does.
    static const QRegularExpression pattern(u"^[^\\s@]+@[^\\s@]+\\.[^\\s@]+$"_s,
                                            QRegularExpression::UseUnicodePropertiesOption);
    const QStringView trimmed = value.trimmed();
    if (trimmed.isEmpty())
        return requiredMessage;
    if (!pattern.match(trimmed).hasMatch())
        return invalidMessage;
    return std::nullopt;
}

std::optional<QString> FieldValidators::confirmPassword(QStringView value,
                                                        QStringView password,
                                                        const QString &requiredMessage,
                                                        const QString &mismatchMessage)
{
    // A single space is not empty here.
    if (value.isEmpty())
        return requiredMessage;
    // An exact, case-sensitive comparison.
    if (value != password)
        return mismatchMessage;
    return std::nullopt;
}

std::optional<QString> FieldValidators::age(QStringView value,
                                            const QString &requiredMessage,
                                            const QString &invalidMessage)
{
    const QString trimmed = asciiDigits(value.trimmed());
    if (trimmed.isEmpty())
        return requiredMessage;
    bool ok = false;
    // Inner blanks or letters make toInt fail: "1 2" is invalid.
    const int years = trimmed.toInt(&ok, 10);
    // 130 is accepted, 131 and negative numbers are not.
    if (!ok || years < 0 || years > 130)
        return invalidMessage;
    return std::nullopt;
}
