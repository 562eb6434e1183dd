/*
 * Keeps preferences in one INI QSettings store, with keys checked against PreferenceKeys::all and
 * values read back as optional text or integers. Every write or removal calls sync, which flushes
 * the file and then limits its permissions to the owner.
 */
#include "core/auth/preferences.h"

#include <QFile>
#include <QFileInfo>
#include <QSettings>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

QString checkedKey(QStringView key)
{
    // Q_ASSERT_X is compiled out in release builds, where an unknown key passes through unchecked.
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
    , m_ownFolder(true)
{}

Preferences::Preferences(const QString &fileName)
    : m_settings(std::make_unique<QSettings>(fileName, QSettings::IniFormat))
{}

Preferences::~Preferences() = default;

std::optional<QString> Preferences::text(QStringView key) const
{
    const QVariant value = m_settings->value(checkedKey(key));
    // An absent key gives an invalid QVariant, which is reported as nullopt rather than as an
    // empty text.
    if (!value.isValid())
        return std::nullopt;
    return value.toString();
}

void Preferences::setText(QStringView key, const QString &value)
{
    m_settings->setValue(checkedKey(key), value);
    sync();
}

std::optional<qint64> Preferences::integer(QStringView key) const
{
    const auto stored = text(key);
    if (!stored)
        return std::nullopt;
    bool ok = false;
    // Surrounding spaces are trimmed first, so " 42 " reads as 42, while "4x" reads as absent.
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
    sync();
}

// The session entries name the user and the clinic: the file is readable by the user only.
void Preferences::sync()
{
    m_settings->sync();
    const QFileInfo file(m_settings->fileName());
    // If the sync could not create the file, its permissions are left alone.
    if (!file.exists())
        return;
    // A caller's file may sit in a shared folder, so only the program's own folder is closed to
    // other users.
    if (m_ownFolder) {
        QFile::setPermissions(file.absolutePath(),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                  | QFileDevice::ExeOwner);
    }
    QFile::setPermissions(file.absoluteFilePath(), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

QString Preferences::fileName() const
{
    return m_settings->fileName();
}
