#include "core/auth/preferences.h"

#include <QSettings>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

QString checkedKey(QStringView key)
{
    Q_ASSERT_X(std::find(PreferenceKeys::all.begin(), PreferenceKeys::all.end(), key)
                   != PreferenceKeys::all.end(),
               "Preferences",
               "unknown preference key");
    return key.toString();
}

} // namespace

Preferences::Preferences()
    : m_settings(std::make_unique<QSettings>(QSettings::IniFormat,
                                             QSettings::UserScope,
                                             u"Quillara"_s,
                                             u"Quillara"_s))
{}

Preferences::Preferences(const QString &fileName)
    : m_settings(std::make_unique<QSettings>(fileName, QSettings::IniFormat))
{}

Preferences::~Preferences() = default;

std::optional<QString> Preferences::text(QStringView key) const
{
    const QVariant value = m_settings->value(checkedKey(key));
    if (!value.isValid())
        return std::nullopt;
    return value.toString();
}

void Preferences::setText(QStringView key, const QString &value)
{
    m_settings->setValue(checkedKey(key), value);
    m_settings->sync();
}

std::optional<qint64> Preferences::integer(QStringView key) const
{
    const auto stored = text(key);
    if (!stored)
        return std::nullopt;
    bool ok = false;
    const qint64 value = stored->trimmed().toLongLong(&ok);
    if (!ok)
        return std::nullopt;
    return value;
}

void Preferences::setInteger(QStringView key, qint64 value)
{
    setText(key, QString::number(value));
}

bool Preferences::contains(QStringView key) const
{
    return m_settings->contains(checkedKey(key));
}

void Preferences::remove(QStringView key)
{
    m_settings->remove(checkedKey(key));
    m_settings->sync();
}

QString Preferences::fileName() const
{
    return m_settings->fileName();
}
