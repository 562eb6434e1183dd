#include "core/state/lookup_lists.h"

#include "core/api/api_client.h"
#include "core/api/api_exception.h"
#include "core/api/app_log.h"
#include "core/auth/preferences.h"
#include "core/models/json_read.h"
#include "core/models/model_format_error.h"
#include "core/utils/owner_guard.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

void logSkipped(const char *step)
{
    qCInfo(lcSession).noquote() << step << "skipped:" << failureKind(std::current_exception());
}

// A list as the server sends it: an array, or an object with the array under `data`; nothing
// is an empty list.
QList<LookupItem> list(const QJsonValue &value)
{
    QJsonValue items;
    if (value.isArray())
        items = value;
    else if (value.isObject())
        items = value.toObject().value(u"data"_s);
    if (items.isNull() || items.isUndefined())
        return {};
    if (!items.isArray())
        throw ModelFormatError(u"lookup list: not a list"_s);
    return JsonRead::recordList<LookupItem>(items, QLatin1StringView("lookup list"));
}

QList<LookupItem> stored(const Preferences &preferences, QStringView key)
{
    try {
        const QJsonDocument document = QJsonDocument::fromJson(
            preferences.text(key).value_or(u"[]"_s).toUtf8());
        if (document.isArray())
            return list(document.array());
        if (document.isObject())
            return list(document.object());
        return {};
    } catch (const ModelFormatError &) {
        logSkipped("a stored lookup list");
        return {};
    }
}

void keep(Preferences &preferences, QStringView key, const QList<LookupItem> &items)
{
    QJsonArray array;
    for (const LookupItem &item : items)
        array.append(item.toJson());
    preferences.setText(key, QString::fromUtf8(JsonRead::jsonText(array)));
}

} // namespace

LookupLists::LookupLists(ApiClient *api, Preferences *preferences, QObject *parent)
    : QObject(parent)
    , m_api(api)
    , m_preferences(preferences)
{
    Q_ASSERT(m_api && m_preferences);
}

LookupLists::~LookupLists() = default;

QList<LookupItem> LookupLists::treatmentTypesForAge(std::optional<int> age) const
{
    QList<LookupItem> matching;
    std::copy_if(m_treatmentTypes.cbegin(),
                 m_treatmentTypes.cend(),
                 std::back_inserter(matching),
                 [age](const LookupItem &item) { return item.matchesAge(age); });
    return matching;
}

QCoro::Task<> LookupLists::load(std::function<bool()> wanted)
{
    const OwnerGuard guard(this);
    const auto current = [&] { return guard && wanted(); };
    try {
        QList<LookupItem> treatments = list(co_await m_api->get(u"/lookups/treatment-types"_s));
        if (!current())
            co_return;
        m_treatmentTypes = std::move(treatments);

        QList<LookupItem> lifestyle = list(co_await m_api->get(u"/lookups/lifestyle-types"_s));
        if (!current())
            co_return;
        m_lifestyleTypes = std::move(lifestyle);

        QList<LookupItem> health;
        bool fromMainPath = false;
        try {
            health = list(co_await m_api->get(u"/health-problem-types"_s));
            fromMainPath = true;
        } catch (const ApiException &) {
            logSkipped("the health problem types");
        } catch (const ModelFormatError &) {
            logSkipped("the health problem types");
        }
        if (!current())
            co_return;
        if (!fromMainPath) {
            health = list(co_await m_api->get(u"/lookups/health-problem-types"_s));
            if (!current())
                co_return;
        }
        m_healthProblemTypes = std::move(health);
    } catch (const ApiException &) {
        // The lists not reached keep what they had.
        logSkipped("the lookup lists");
    } catch (const ModelFormatError &) {
        logSkipped("the lookup lists");
    }
}

void LookupLists::upsertHealthType(const LookupItem &item)
{
    const bool known = std::any_of(m_healthProblemTypes.cbegin(),
                                   m_healthProblemTypes.cend(),
                                   [&item](const LookupItem &existing) {
                                       return existing.id == item.id;
                                   });
    if (!known)
        m_healthProblemTypes.append(item);
}

void LookupLists::clear()
{
    m_treatmentTypes.clear();
    m_lifestyleTypes.clear();
    m_healthProblemTypes.clear();
}

void LookupLists::restore()
{
    m_treatmentTypes = stored(*m_preferences, PreferenceKeys::cachedTreatments);
    m_lifestyleTypes = stored(*m_preferences, PreferenceKeys::cachedLifestyle);
    m_healthProblemTypes = stored(*m_preferences, PreferenceKeys::cachedHealth);
}

void LookupLists::save() const
{
    keep(*m_preferences, PreferenceKeys::cachedTreatments, m_treatmentTypes);
    keep(*m_preferences, PreferenceKeys::cachedLifestyle, m_lifestyleTypes);
    keep(*m_preferences, PreferenceKeys::cachedHealth, m_healthProblemTypes);
}
