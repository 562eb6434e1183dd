#pragma once

#include "core/models/treatment.h"
#include "core/models/treatment_image.h"
#include "features/treatments/tooth_catalog.h"

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// What the treatments tab and the treatment form read of a patient record, and the choices the
// tab makes from it, without any widget.
namespace TreatmentsTabRules {

// The record's "treatments" in record order; a missing list gives none. Throws
// ModelFormatError when an entry cannot be read.
QList<Treatment> fromRecord(const QJsonObject &patient);
// The record's "age" by the integer rule of the records; nothing when missing or unreadable.
std::optional<int> ageOf(const QJsonObject &patient);

// The first treatment with `selectedId`, if any.
std::optional<Treatment> selected(const QList<Treatment> &treatments,
                                  std::optional<qint64> selectedId);
// The chart's colours: only the selected treatment's teeth when one is selected and still in
// the list, else every tooth in the colour of its latest treatment.
ToothColorMap summaryColors(const QList<Treatment> &treatments, std::optional<qint64> selectedId);

// The status badge's text key: "completed" for a completed treatment, "inProgress" otherwise.
QString statusKey(const QString &status);

// The teeth whose canal text holds at least one canal with a length, in tooth order.
QList<TreatmentTooth> teethWithCanals(const Treatment &treatment);

// The selection after a tap on the card of `tapped`: off when it was the selected one.
std::optional<qint64> toggled(std::optional<qint64> selectedId, qint64 tapped);

} // namespace TreatmentsTabRules

// The pages of the image viewer: which one shows, and where the chevrons may go.
class ImagePager final
{
public:
    // `start` is moved into the list's range.
    ImagePager(int count, int start);

    int count() const { return m_count; }
    int current() const { return m_current; }
    bool canGoBack() const { return m_current > 0; }
    bool canGoForward() const { return m_current < m_count - 1; }
    // One page on; false (and no change) at the end.
    bool forward();
    bool back();
    // "3 / 5", in ASCII digits.
    QString counter() const;

private:
    int m_count = 0;
    int m_current = 0;
};

namespace TreatmentImages {

// What the row and the viewer show, in order: every stored image's address made loadable against
// the server's base address (empty when it cannot be loaded), then every local path.
QStringList sources(const QList<TreatmentImage> &remote,
                    const QStringList &local,
                    const QString &baseUrl);

} // namespace TreatmentImages
