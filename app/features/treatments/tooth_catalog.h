#pragma once

#include "core/models/lookup_item.h"
#include "core/models/treatment.h"

#include <QColor>
#include <QHash>
#include <QList>
#include <QString>

#include <optional>

// The two sets of teeth a chart can show: the adult's 32 and the child's 20.
enum class Dentition { permanent, primary };

// The two pictures of a tooth: seen from above (on the arches) and from the side (in rows).
enum class ToothView { occlusal, lateral };

// Tooth number text (for example "16") to the opaque colour the tooth is painted with. Built
// fresh on every call; the caller owns it.
using ToothColorMap = QHash<QString, QColor>;

// Teeth by their two-digit FDI number: quadrant = number / 10, position = number % 10.
// Permanent teeth are 11-48 (quadrants 1-4), primary teeth 51-85 (quadrants 5-8). Every dental
// screen classifies, orders and colours teeth through these rules; none keeps state.
class ToothCatalog final
{
public:
    ToothCatalog() = delete;

    static int quadrant(int number) { return number / 10; }
    static int position(int number) { return number % 10; }
    static bool isPermanent(int number) { return number < 50; }
    static bool isUpper(int number);
    // Incisors, canines and premolars of the permanent set; incisors and canines of the primary.
    static bool isFront(int number);
    static bool isMolar(int number) { return !isFront(number); }
    static bool isLowerFront(int number) { return isFront(number) && !isUpper(number); }

    // One jaw as drawn from the viewer's left to right (the patient's right side on the left).
    static const QList<int> &jawOrder(Dentition dentition, bool upper);

    // Children of 13 and younger get the primary chart; an unknown age counts as an adult.
    static Dentition forAge(std::optional<int> age);

    // The colour of a treatment type, from keywords of its two names, else from its id.
    static QColor typeColor(const std::optional<LookupItem> &type);
    static const QList<QRgb> &palette();

    static ToothColorMap treatmentTeethColors(const Treatment &treatment);
    // Each tooth in the colour of its most recent treatment (by date, then id).
    static ToothColorMap lastTypeColors(const QList<Treatment> &treatments);
    // Each tooth in the colour of the last treatment holding it in list order, optionally only
    // over treatments of one type.
    static ToothColorMap historyColors(const QList<Treatment> &treatments,
                                       std::optional<qint64> typeId);

    // The picture of a tooth; a primary tooth uses the permanent tooth of its shape.
    static QString assetPath(int number, ToothView view);
};
