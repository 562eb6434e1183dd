#pragma once

#include "core/l10n/app_strings.h"
#include "core/models/lookup_item.h"

#include <QColor>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// The medical history of one patient as the medical tab edits it, without widgets: how the
// server's record is read, the rules of the women's block, the item lists and the body a save
// sends.
struct MedicalRecordState
{
    QString notes;
    QStringList medications; // in the order of entry
    QStringList allergies;
    QList<qint64> lifestyleIds; // selected lookup ids, in insertion order, each once
    QList<qint64> healthProblemIds;
    std::optional<QString> gender; // "female" enables the women's block
    std::optional<int> age;
    std::optional<QString> maritalStatus;   // "single" or "married"
    std::optional<QString> maternityStatus; // "pregnant" or "breastfeeding"
    std::optional<int> pregnancyMonth;      // 1 to 9

    // A woman past childhood: gender exactly "female" and the age unknown or above 13.
    bool showFemaleFields() const;

    // The chips of the women's block; each tap of a selected chip unselects it.
    void tapSingle();
    void tapMarried();
    void tapPregnant();
    void tapBreastfeeding();
    void tapMonth(int month);

    // Saving married and pregnant with the women's block shown needs a month.
    bool lacksPregnancyMonth() const;
    // The whole record as a save sends it; the women's answers only where the block asks them.
    QJsonObject saveBody() const;

    // Fills the state from the reply of the record's read, in the order of its parts. Throws
    // ModelFormatError when the reply, its "record" or its "patient" is not a map; parts filled
    // before that keep their new values. A reply without a patient gender keeps the one given.
    void read(const QJsonValue &reply);
    // The record a read of `reply` gives (see read()); without a patient gender the state has
    // none either.
    static MedicalRecordState fromReply(const QJsonValue &reply);

    // What a reload shows while edits are not saved: each part the user changed since `base` (the
    // record as last read or saved) keeps the user's value from `edited`, every other part takes
    // `fresh`'s. The women's answers go together, since each rule reads the others. The patient's
    // gender and age are the server's.
    static MedicalRecordState merged(const MedicalRecordState &base,
                                     const MedicalRecordState &edited,
                                     const MedicalRecordState &fresh);

    friend bool operator==(const MedicalRecordState &, const MedicalRecordState &) = default;
};

namespace MedicalRecord {

// A list of short texts: the list under the current key when it is one (each element as text,
// trimmed, blanks dropped), else the older text form split at commas, Arabic commas, semicolons
// and line feeds. Repeats are kept.
QStringList asItems(const QJsonValue &items, const QJsonValue &older);
// The ids of a list whose elements are maps with an "id", numbers or digit texts; others are
// dropped, and an id seen before is not repeated.
QList<qint64> asIds(const QJsonValue &list);

// Appends `input`, trimmed, unless it is blank or the list holds it in any letter case. True when
// it was appended.
bool addItem(QStringList &list, const QString &input);
// Adds the id when it is not selected, else removes it.
void toggle(QList<qint64> &ids, qint64 id);
// Adds the id at the end unless it is already selected.
void select(QList<qint64> &ids, qint64 id);

// Lifestyle entries about pregnancy or nursing: the women's block carries that, so they are
// never offered as lifestyle chips (their ids, when stored, are kept and sent back).
bool isMaternityLifestyle(const LookupItem &item);
// The first health problem whose Arabic or English name equals `input` in any letter case.
std::optional<LookupItem> findHealthProblem(const QList<LookupItem> &types, const QString &input);

} // namespace MedicalRecord

// What the medication check's alert shows, read from the server's reply. Every text in it comes
// from the server and is shown as plain text.
struct MedicationAlertContent
{
    QString title;
    QColor color;
    QString message;
    QString recommendation;
    QStringList sources; // the first five findings, "source — title\nsnippet"
    QString citations;   // only without findings: the non-empty citations, one per line

    // The colour of a risk: "high" red, "medium" amber, "low" dark gold, whatever the case; a risk
    // that is missing or unknown is a neutral grey.
    static QColor riskColor(const QString &risk);
    static MedicationAlertContent fromReply(const QJsonObject &reply, const S &s);
};
