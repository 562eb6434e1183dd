#include "core/state/public_settings.h"

#include "core/api/api_client.h"
#include "core/api/api_exception.h"
#include "core/api/app_log.h"
#include "core/auth/preferences.h"
#include "core/models/json_read.h"
#include "core/offline/offline_controller.h"
#include "core/utils/owner_guard.h"
#include "engine/engine_context.h"

#include <QJsonDocument>
#include <QList>
#include <QStringList>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// The runs of ASCII digits of a version text, in order.
QList<QStringView> versionNumbers(QStringView version)
{
    QList<QStringView> numbers;
    const auto isDigit = [](QChar c) { return c >= u'0' && c <= u'9'; };
    qsizetype i = 0;
    while (i < version.size()) {
        if (!isDigit(version[i])) {
            ++i;
            continue;
        }
        const qsizetype start = i;
        while (i < version.size() && isDigit(version[i]))
            ++i;
        numbers.append(version.sliced(start, i - start));
    }
    return numbers;
}

// Compares two runs of decimal digits by their value, whatever their length.
int compareDecimal(QStringView a, QStringView b)
{
    const auto stripZeros = [](QStringView digits) {
        qsizetype first = 0;
        while (first < digits.size() && digits[first] == u'0')
            ++first;
        return digits.sliced(first);
    };
    a = stripZeros(a);
    b = stripZeros(b);
    if (a.size() != b.size())
        return a.size() < b.size() ? -1 : 1;
    const int order = a.compare(b);
    return order < 0 ? -1 : (order > 0 ? 1 : 0);
}

// Negative when version a is lower than b, 0 when equal: number by number, a missing one
// counting as 0, whatever stands around the numbers.
int compareVersions(QStringView a, QStringView b)
{
    const QList<QStringView> left = versionNumbers(a);
    const QList<QStringView> right = versionNumbers(b);
    const qsizetype length = std::max(left.size(), right.size());
    for (qsizetype i = 0; i < length; ++i) {
        const QStringView x = i < left.size() ? left[i] : QStringView(u"0");
        const QStringView y = i < right.size() ? right[i] : QStringView(u"0");
        if (const int order = compareDecimal(x, y); order != 0)
            return order;
    }
    return 0;
}

// The public settings the program reads; anything else a server sends is not kept (an
// oversized or unexpected entry would otherwise be stored and read again at every start).
QJsonObject knownSettings(const QJsonObject &settings)
{
    static const QStringList known = {u"app_version"_s,
                                      u"app_update_url"_s,
                                      u"ai_enabled"_s,
                                      u"ads_enabled"_s,
                                      u"news_enabled"_s,
                                      u"rates_enabled"_s,
                                      u"support_phone"_s,
                                      u"admin_contact_phone"_s};
    QJsonObject kept;
    for (const QString &key : known) {
        const QJsonValue value = settings.value(key);
        // A text setting is a short line; a longer one is no setting of ours.
        if (!value.isUndefined() && !(value.isString() && value.toString().size() > 2048))
            kept.insert(key, value);
    }
    return kept;
}

QString trimmedText(const QJsonValue &value)
{
    return JsonRead::asText(value).value_or(QString()).trimmed();
}

} // namespace

PublicSettings::PublicSettings(ApiClient *api, Preferences *preferences, QObject *parent)
    : QObject(parent)
    , m_api(api)
    , m_preferences(preferences)
{
    Q_ASSERT(m_api && m_preferences);
}

PublicSettings::~PublicSettings() = default;

bool PublicSettings::serviceOn(QStringView key) const
{
    const auto it = m_values.constFind(key);
    if (it == m_values.constEnd())
        return true;
    const QJsonValue value = *it;
    if (value.isBool())
        return value.toBool();
    if (value.isDouble())
        return value.toDouble() == 1.0;
    if (value.isString())
        return value.toString() == u"1";
    return false;
}

QString PublicSettings::requiredVersion() const
{
    return trimmedText(m_values.value(u"app_version"_s));
}

QString PublicSettings::updateUrl() const
{
    return trimmedText(m_values.value(u"app_update_url"_s));
}

QString PublicSettings::supportPhone() const
{
    const QJsonValue support = m_values.value(u"support_phone"_s);
    const QJsonValue phone = support.isUndefined() || support.isNull()
                                 ? m_values.value(u"admin_contact_phone"_s)
                                 : support;
    return JsonRead::asText(phone).value_or(QString());
}

void PublicSettings::readAppVersion()
{
    if (const EngineContext *context = EngineContext::current()) {
        const QString version = context->programVersion().trimmed();
        if (!version.isEmpty())
            m_appVersion = version;
    }
}

bool PublicSettings::needsUpdate() const
{
    const OfflineController *offline = m_api->offline();
    if (offline && offline->isOffline())
        return false;
    const QString required = requiredVersion();
    return !required.isEmpty() && compareVersions(m_appVersion, required) < 0;
}

QCoro::Task<bool> PublicSettings::load()
{
    const OwnerGuard guard(this);
    try {
        const QJsonValue settings = co_await m_api->get(u"/lookups/settings"_s);
        if (guard && settings.isObject()) {
            m_values = knownSettings(settings.toObject());
            co_return true;
        }
    } catch (const ApiException &) {
        qCInfo(lcSession).noquote()
            << "the public settings skipped:" << failureKind(std::current_exception());
    }
    co_return false;
}

void PublicSettings::restore()
{
    const auto stored = m_preferences->text(PreferenceKeys::cachedSettings);
    if (!stored)
        return;
    const QJsonDocument document = QJsonDocument::fromJson(stored->toUtf8());
    if (document.isObject())
        m_values = knownSettings(document.object());
}

void PublicSettings::save() const
{
    if (!m_values.isEmpty())
        m_preferences->setText(PreferenceKeys::cachedSettings,
                               QString::fromUtf8(JsonRead::jsonText(m_values)));
}
