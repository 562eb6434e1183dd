/*
 * Holds the medical record while it is edited: read fills it from a server reply, the tap methods
 * switch the marital, maternity and month choices and clear those that no longer apply, saveBody
 * writes it back, and merged lays a user's edits over a freshly read record. The MedicalRecord
 * helpers turn reply lists into item texts and ids and edit those lists. MedicationAlertContent
 * turns a medication-check reply into the texts and colour an alert shows. The women's fields stay
 * in the state but are saved as null whenever showFemaleFields is false.
 */
#include "features/medical/medical_record.h"

#include "core/models/json_read.h"
#include "core/models/model_format_error.h"
#include "core/theme/app_palette.h"

#include <QJsonArray>
#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace {

// A part of the reply that must be a map; missing or null counts as an empty one.
QJsonObject mapPart(const QJsonObject &reply, QStringView key)
{
    // A missing or null part gives an empty map so its fields read as absent; any other non-map
    // value, such as "record": 5, throws ModelFormatError.
    const QJsonValue value = reply.value(key);
    if (value.isUndefined() || value.isNull())
        return {};
    if (!value.isObject())
        throw ModelFormatError(u"medical record: \""_s + key.toString() + u"\" is not a map"_s);
    return value.toObject();
}

} // namespace

// --- the women's block -----------------------------------------------------------------------

bool MedicalRecordState::showFemaleFields() const
{
    // An unknown age shows the block; a known one must be above childAgeLimit, so an age equal to
    // the limit hides it.
    return gender == u"female" && (!age || *age > LookupItem::childAgeLimit);
}

void MedicalRecordState::tapSingle()
{
    // Tapping the selected choice clears it; maternity and month are always cleared here, since
    // they follow only from married.
    maritalStatus = maritalStatus == u"single" ? std::nullopt : std::optional(u"single"_s);
    maternityStatus.reset();
    pregnancyMonth.reset();
}

void MedicalRecordState::tapMarried()
{
    maritalStatus = maritalStatus == u"married" ? std::nullopt : std::optional(u"married"_s);
    // Maternity and month survive only while married stays selected; tapping married off clears
    // them.
    if (maritalStatus != u"married") {
        maternityStatus.reset();
        pregnancyMonth.reset();
    }
}

void MedicalRecordState::tapPregnant()
{
    maternityStatus = maternityStatus == u"pregnant" ? std::nullopt : std::optional(u"pregnant"_s);
    if (maternityStatus != u"pregnant")
        pregnancyMonth.reset();
}

void MedicalRecordState::tapBreastfeeding()
{
    maternityStatus = maternityStatus == u"breastfeeding" ? std::nullopt
                                                          : std::optional(u"breastfeeding"_s);
    // Either tap on breastfeeding clears the month, which belongs only to pregnant.
    pregnancyMonth.reset();
}

void MedicalRecordState::tapMonth(int month)
{
    // Tapping the selected month clears it: tapMonth(3) twice leaves no month.
    pregnancyMonth = pregnancyMonth == month ? std::nullopt : std::optional(month);
}

bool MedicalRecordState::lacksPregnancyMonth() const
{
    // True only when the month is required and missing, e.g. a shown block with married and
    // pregnant but no month picked.
    return showFemaleFields() && maritalStatus == u"married" && maternityStatus == u"pregnant"
           && !pregnancyMonth;
}

// --- reading and saving ----------------------------------------------------------------------

QJsonObject MedicalRecordState::saveBody() const
{
    // Each women's value is sent only when its chain holds (shown block, then married, then
    // pregnant), else null, so stale choices are not saved: a male patient with "single" kept
    // saves a null marital status.
    const bool women = showFemaleFields();
    const auto ids = [](const QList<qint64> &list) {
        QJsonArray array;
        for (const qint64 id : list)
            array.append(id);
        return array;
    };
    QJsonObject body;
    body.insert(u"medications"_s, QJsonArray::fromStringList(medications));
    body.insert(u"allergies"_s, QJsonArray::fromStringList(allergies));
    body.insert(u"notes"_s, notes);
    body.insert(u"marital_status"_s, women ? JsonRead::orNull(maritalStatus) : QJsonValue::Null);
    body.insert(u"maternity_status"_s,
                women && maritalStatus == u"married" ? JsonRead::orNull(maternityStatus)
                                                     : QJsonValue::Null);
    body.insert(u"pregnancy_month"_s,
                women && maternityStatus == u"pregnant" && pregnancyMonth
                    ? QJsonValue(*pregnancyMonth)
                    : QJsonValue::Null);
    body.insert(u"lifestyle_ids"_s, ids(lifestyleIds));
    body.insert(u"health_problem_ids"_s, ids(healthProblemIds));
    return body;
}

void MedicalRecordState::read(const QJsonValue &replyValue)
{
    if (!replyValue.isObject())
        throw ModelFormatError(u"medical record: the reply is not a map"_s);
    const QJsonObject reply = replyValue.toObject();
    // Lifestyles and health problems are read from the top of the reply, the rest of the record
    // from its "record" part.
    const QJsonObject record = mapPart(reply, u"record");
    const QJsonObject patient = mapPart(reply, u"patient");
    notes = JsonRead::asText(record.value(u"notes")).value_or(QString());
    medications = MedicalRecord::asItems(record.value(u"medication_items"),
                                         record.value(u"medications"));
    allergies = MedicalRecord::asItems(record.value(u"allergy_items"), record.value(u"allergies"));
    lifestyleIds = MedicalRecord::asIds(reply.value(u"lifestyles"));
    healthProblemIds = MedicalRecord::asIds(reply.value(u"health_problems"));
    // The gender is replaced only when the reply gives one as text, so a gender set before stays;
    // the age is always replaced by what asInt reads.
    if (const auto patientGender = JsonRead::asText(patient.value(u"gender")))
        gender = patientGender;
    age = JsonRead::asInt(patient.value(u"age"));
    maritalStatus = JsonRead::asText(record.value(u"marital_status"));
    maternityStatus = JsonRead::asText(record.value(u"maternity_status"));
    pregnancyMonth = JsonRead::asInt(record.value(u"pregnancy_month"));
}

MedicalRecordState MedicalRecordState::fromReply(const QJsonValue &reply)
{
    MedicalRecordState state;
    state.read(reply);
    return state;
}

// A three-way merge: a field the user changed (edited differs from base) keeps the edit, any other
// takes the fresh value; base notes "a", edited "b", fresh "c" gives "b", while edited "a" gives
// "c". Gender and age always come from fresh.
MedicalRecordState MedicalRecordState::merged(const MedicalRecordState &base,
                                              const MedicalRecordState &edited,
                                              const MedicalRecordState &fresh)
{
    MedicalRecordState shown = fresh;
    const auto keep = [&](auto MedicalRecordState::*part) {
        if (edited.*part != base.*part)
            shown.*part = edited.*part;
    };
    keep(&MedicalRecordState::notes);
    keep(&MedicalRecordState::medications);
    keep(&MedicalRecordState::allergies);
    keep(&MedicalRecordState::lifestyleIds);
    keep(&MedicalRecordState::healthProblemIds);
    // The three women's fields move together, so a shown record never pairs the user's maternity
    // with the server's marital status.
    if (edited.maritalStatus != base.maritalStatus || edited.maternityStatus != base.maternityStatus
        || edited.pregnancyMonth != base.pregnancyMonth) {
        shown.maritalStatus = edited.maritalStatus;
        shown.maternityStatus = edited.maternityStatus;
        shown.pregnancyMonth = edited.pregnancyMonth;
    }
    return shown;
}

namespace MedicalRecord {

// An array in the newer form wins even when empty; only otherwise is the older text split, e.g.
// "a, b;;c" gives "a", "b" and "c".
QStringList asItems(const QJsonValue &items, const QJsonValue &older)
{
    QStringList result;
    if (items.isArray()) {
        for (const QJsonValue &element : items.toArray()) {
            // A null element names nothing (it would come back as the text "null").
            const QString text = JsonRead::asText(element).value_or(QString()).trimmed();
            if (!text.isEmpty())
                result.append(text);
        }
        return result;
    }
    if (older.isString() && !older.toString().trimmed().isEmpty()) {
        // The expression is static, so it is built once for all calls.
        static const QRegularExpression separators(u"[,\u060C;\n]+"_s);
        for (const QString &piece : older.toString().split(separators)) {
            if (!piece.trimmed().isEmpty())
                result.append(piece.trimmed());
        }
    }
    return result;
}

QList<qint64> asIds(const QJsonValue &list)
{
    QList<qint64> ids;
    for (const QJsonValue &element : list.toArray()) {
        // Elements may be objects carrying "id" or bare numbers; select drops repeats, so [1,
        // {"id": 1}, 2] gives 1 and 2.
        const QJsonValue value = element.isObject() ? element.toObject().value(u"id") : element;
        if (const std::optional<int> id = JsonRead::asInt(value))
            select(ids, *id);
    }
    return ids;
}

bool addItem(QStringList &list, const QString &input)
{
    const QString item = input.trimmed();
    // The repeat check ignores case: adding "aspirin" beside "Aspirin" returns false and changes
    // nothing.
    if (item.isEmpty() || list.contains(item, Qt::CaseInsensitive))
        return false;
    list.append(item);
    return true;
}

void toggle(QList<qint64> &ids, qint64 id)
{
    if (!ids.removeOne(id))
        ids.append(id);
}

void select(QList<qint64> &ids, qint64 id)
{
    if (!ids.contains(id))
        ids.append(id);
}

bool isMaternityLifestyle(const LookupItem &item)
{
    // The Arabic name and the English name are joined and lowered, then searched for any of the
    // four markers.
    const QString text = (item.nameAr + u' ' + item.nameEn.value_or(QString())).toLower();
    for (const QStringView marker : {u"حامل", u"pregnant", u"مرضع", u"breast"}) {
        if (text.contains(marker))
            return true;
    }
    return false;
}

std::optional<LookupItem> findHealthProblem(const QList<LookupItem> &types, const QString &input)
{
    const QString wanted = input.trimmed().toLower();
    for (const LookupItem &type : types) {
        // The first lookup item, in list order, whose Arabic or English name equals the trimmed
        // input ignoring case is returned.
        if (type.nameAr.toLower() == wanted || type.nameEn.value_or(QString()).toLower() == wanted)
            return type;
    }
    return std::nullopt;
}

} // namespace MedicalRecord

// --- the medication check's alert ------------------------------------------------------------

namespace {
// Mid grey: readable on the alert in both themes.
constexpr QRgb unknownRisk = 0xFF7D8682;
} // namespace

QColor MedicationAlertContent::riskColor(const QString &risk)
{
    // The server may write a risk in any case; one this client does not know (or none) is
    // shown in a neutral grey, never in a colour that could read as "safe".
    const QString level = risk.trimmed().toLower();
    if (level == u"high")
        return QColor::fromRgba(AppPalette::red);
    if (level == u"medium")
        return QColor::fromRgba(0xFFE0A526);
    if (level == u"low")
        return QColor::fromRgba(AppPalette::darkGold);
    return QColor::fromRgba(unknownRisk);
}

MedicationAlertContent MedicationAlertContent::fromReply(const QJsonObject &reply, const S &s)
{
    const auto text = [](const QJsonValue &value) {
        return JsonRead::asText(value).value_or(QString());
    };
    MedicationAlertContent alert;
    // A reply title that is not text falls back to the localized "aiTitle".
    alert.title = JsonRead::asText(reply.value(u"title")).value_or(s(u"aiTitle"));
    alert.color = riskColor(text(reply.value(u"risk")));
    alert.message = text(reply.value(u"message"));
    alert.recommendation = text(reply.value(u"recommendation"));
    const QJsonArray findings = reply.value(u"findings").toArray();
    // At most five findings are kept, each as "source — title" with the snippet on the next line;
    // a finding that is not an object gives empty parts.
    for (qsizetype i = 0; i < qMin<qsizetype>(findings.size(), 5); ++i) {
        const QJsonObject finding = findings.at(i).toObject();
        alert.sources.append(text(finding.value(u"source")) + u" — "_s
                             + text(finding.value(u"title")) + u'\n'
                             + text(finding.value(u"snippet")));
    }
    // Citations are read only when there are no findings; entries that read as empty are dropped
    // and the rest joined one per line.
    if (findings.isEmpty()) {
        QStringList lines;
        for (const QJsonValue &citation : reply.value(u"citations").toArray()) {
            const QString line = text(citation);
            if (!line.isEmpty())
                lines.append(line);
        }
        alert.citations = lines.join(u'\n');
    }
    return alert;
}
