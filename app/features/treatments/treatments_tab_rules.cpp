/*
 * Reads a patient record's treatments and age and derives the treatments tab's choices from them,
 * all without widgets. The selection is a treatment id. It is matched against the list by
 * selected(), which summaryColors builds on, and it is flipped by toggled(). ImagePager holds a
 * page index that is always clamped into the image list's range. TreatmentImages puts the resolved
 * server addresses first and the local paths after them.
 */
#include "features/treatments/treatments_tab_rules.h"

#include "core/models/json_read.h"
#include "core/utils/media_url.h"
#include "features/treatments/canal_catalog.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace TreatmentsTabRules {

QList<Treatment> fromRecord(const QJsonObject &patient)
{
    return JsonRead::recordList<Treatment>(patient.value(u"treatments"),
                                           QLatin1StringView("treatments"));
}

std::optional<int> ageOf(const QJsonObject &patient)
{
    return JsonRead::asInt(patient.value(u"age"));
}

std::optional<Treatment> selected(const QList<Treatment> &treatments,
                                  std::optional<qint64> selectedId)
{
    if (!selectedId)
        return std::nullopt;
    const auto found = std::find_if(treatments.cbegin(),
                                    treatments.cend(),
                                    [id = *selectedId](const Treatment &t) { return t.id == id; });
    if (found == treatments.cend())
        return std::nullopt;
    return *found;
}

// A selected id that is no longer in the list finds nothing in selected(), so the chart falls back
// to the latest-type colours.
ToothColorMap summaryColors(const QList<Treatment> &treatments, std::optional<qint64> selectedId)
{
    if (const std::optional<Treatment> chosen = selected(treatments, selectedId))
        return ToothCatalog::treatmentTeethColors(*chosen);
    return ToothCatalog::lastTypeColors(treatments);
}

QString statusKey(const QString &status)
{
    return status == u"completed" ? u"completed"_s : u"inProgress"_s;
}

QList<TreatmentTooth> teethWithCanals(const Treatment &treatment)
{
    QList<TreatmentTooth> teeth;
    for (const TreatmentTooth &tooth : treatment.teeth) {
        // A tooth with no canal text is left out before any decoding.
        if (!tooth.canalLength)
            continue;
        const QMap<QString, QString> canals = CanalCatalog::decode(*tooth.canalLength);
        const bool measured = std::any_of(canals.cbegin(), canals.cend(), [](const QString &l) {
            return !l.trimmed().isEmpty();
        });
        // A tooth is kept when any decoded canal has a non-blank length, or when the stored text
        // cannot be decoded at all.
        if (measured || CanalCatalog::isUnreadable(*tooth.canalLength))
            teeth.append(tooth); // an unreadable value is shown as such, not hidden
    }
    // stable_sort keeps record order among equal numbers; a non-numeric tooth number reads as 0
    // and sorts first.
    std::stable_sort(teeth.begin(), teeth.end(), [](const auto &a, const auto &b) {
        return a.toothNumber.toInt() < b.toothNumber.toInt();
    });
    return teeth;
}

std::optional<qint64> toggled(std::optional<qint64> selectedId, qint64 tapped)
{
    // An empty selection never equals `tapped`, so the first tap selects it.
    if (selectedId == tapped)
        return std::nullopt;
    return tapped;
}

} // namespace TreatmentsTabRules

// For example, count 5 with start 9 gives page 4, and count 0 gives page 0, where neither
// direction can move.
ImagePager::ImagePager(int count, int start)
    : m_count(std::max(0, count))
    , m_current(m_count == 0 ? 0 : std::clamp(start, 0, m_count - 1))
{}

bool ImagePager::forward()
{
    if (!canGoForward())
        return false;
    ++m_current;
    return true;
}

bool ImagePager::back()
{
    if (!canGoBack())
        return false;
    --m_current;
    return true;
}

QString ImagePager::counter() const
{
    return QString::number(m_current + 1) + u" / "_s + QString::number(m_count);
}

namespace TreatmentImages {

QStringList sources(const QList<TreatmentImage> &remote,
                    const QStringList &local,
                    const QString &baseUrl)
{
    QStringList all;
    for (const TreatmentImage &image : remote)
        all.append(resolveMediaUrl(image.url, baseUrl));
    all.append(local);
    return all;
}

} // namespace TreatmentImages
