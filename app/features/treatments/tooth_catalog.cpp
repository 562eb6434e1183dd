#include "features/treatments/tooth_catalog.h"

#include <algorithm>
#include <array>

using namespace Qt::StringLiterals;

namespace {

struct Keyword
{
    QStringView english;
    QStringView arabic;
    QRgb color;
    // The Arabic keyword is a whole word rather than a stem: «لب» (pulp) and its adjective
    // «لبي»/«لبية», but not «لبني» (primary) or «لبن».
    bool arabicWhole = false;
};

// Checked in this order; the first keyword that begins a word of "<english> <arabic>" decides.
constexpr std::array<Keyword, 8> keywords = {{
    {u"endo", u"لب", 0xFFC24545, true},
    {u"extract", u"قلع", 0xFF7A3E8C},
    {u"ortho", u"تقويم", 0xFF2E7D9E},
    {u"clean", u"تنظيف", 0xFF2E9E5B},
    {u"fill", u"حش", 0xFFE0A526},
    {u"implant", u"زراع", 0xFF0F5C45},
    {u"prost", u"تركيب", 0xFF8B6914},
    {u"white", u"تبييض", 0xFF4C8DDE},
}};

// The words of a type name: runs of letters, digits and combining marks (Arabic vowel signs).
QList<QStringView> wordsOf(QStringView text)
{
    QList<QStringView> words;
    qsizetype start = -1;
    for (qsizetype i = 0; i <= text.size(); ++i) {
        const bool inWord = i < text.size() && (text[i].isLetterOrNumber() || text[i].isMark());
        if (inWord && start < 0)
            start = i;
        else if (!inWord && start >= 0) {
            words.append(text.sliced(start, i - start));
            start = -1;
        }
    }
    return words;
}

// A word with an Arabic article or a one-letter conjunction or preposition in front of it:
// «القلع», «وحشوة», «للتبييض».
constexpr std::array<QStringView, 10> arabicPrefixes
    = {u"وال", u"بال", u"فال", u"كال", u"ال", u"لل", u"و", u"ب", u"ف", u"ل"};

bool startsWord(QStringView word, QStringView stem, bool whole)
{
    if (!word.startsWith(stem))
        return false;
    if (!whole)
        return true;
    const QStringView rest = word.sliced(stem.size());
    return rest.isEmpty() || rest == u"ي" || rest == u"ية" || rest == u"يه";
}

bool matchesWord(QStringView word, QStringView stem, bool whole)
{
    if (startsWord(word, stem, whole))
        return true;
    for (QStringView prefix : arabicPrefixes) {
        if (word.size() > prefix.size() && word.startsWith(prefix)
            && startsWord(word.sliced(prefix.size()), stem, whole))
            return true;
    }
    return false;
}

bool holdsKeyword(const QList<QStringView> &words, const Keyword &k)
{
    return std::ranges::any_of(words, [&k](QStringView word) {
        return word.startsWith(k.english) || matchesWord(word, k.arabic, k.arabicWhole);
    });
}

void paintTeeth(ToothColorMap &map, const Treatment &treatment)
{
    const QColor color = ToothCatalog::typeColor(treatment.type);
    for (const TreatmentTooth &tooth : treatment.teeth)
        map.insert(tooth.toothNumber, color);
}

} // namespace

bool ToothCatalog::isUpper(int number)
{
    const int q = quadrant(number);
    return q == 1 || q == 2 || q == 5 || q == 6;
}

bool ToothCatalog::isFront(int number)
{
    return position(number) < (isPermanent(number) ? 6 : 4);
}

const QList<int> &ToothCatalog::jawOrder(Dentition dentition, bool upper)
{
    static const QList<int> permanentUpper
        = {18, 17, 16, 15, 14, 13, 12, 11, 21, 22, 23, 24, 25, 26, 27, 28};
    static const QList<int> permanentLower
        = {48, 47, 46, 45, 44, 43, 42, 41, 31, 32, 33, 34, 35, 36, 37, 38};
    static const QList<int> primaryUpper = {55, 54, 53, 52, 51, 61, 62, 63, 64, 65};
    static const QList<int> primaryLower = {85, 84, 83, 82, 81, 71, 72, 73, 74, 75};
    if (dentition == Dentition::permanent)
        return upper ? permanentUpper : permanentLower;
    return upper ? primaryUpper : primaryLower;
}

Dentition ToothCatalog::forAge(std::optional<int> age)
{
    return !age || *age > LookupItem::childAgeLimit ? Dentition::permanent : Dentition::primary;
}

const QList<QRgb> &ToothCatalog::palette()
{
    static const QList<QRgb> colors = [] {
        QList<QRgb> list;
        for (const Keyword &k : keywords)
            list.append(k.color);
        return list;
    }();
    return colors;
}

QColor ToothCatalog::typeColor(const std::optional<LookupItem> &type)
{
    if (!type)
        return QColor::fromRgba(palette().first());
    // Lower-casing touches Latin letters only; the Arabic keywords are matched as they are. A
    // keyword counts only at the start of a word, so «تلبيس» (crown) is not «لب» (pulp).
    const QString text = (type->nameEn.value_or(QString()) + u' ' + type->nameAr).toLower();
    const QList<QStringView> words = wordsOf(text);
    for (const Keyword &k : keywords) {
        if (holdsKeyword(words, k))
            return QColor::fromRgba(k.color);
    }
    const qint64 n = palette().size();
    return QColor::fromRgba(palette().at(int(((type->id % n) + n) % n)));
}

ToothColorMap ToothCatalog::treatmentTeethColors(const Treatment &treatment)
{
    ToothColorMap map;
    paintTeeth(map, treatment);
    return map;
}

ToothColorMap ToothCatalog::lastTypeColors(const QList<Treatment> &treatments)
{
    QList<const Treatment *> sorted;
    sorted.reserve(treatments.size());
    for (const Treatment &t : treatments)
        sorted.append(&t);
    std::stable_sort(sorted.begin(), sorted.end(), [](const Treatment *a, const Treatment *b) {
        const int byDate = QString::compare(a->date, b->date, Qt::CaseSensitive);
        return byDate != 0 ? byDate < 0 : a->id < b->id;
    });
    // From the latest back: a tooth takes the first colour it meets, and the type's colour (dear
    // to work out) is asked only of a treatment that still colours a tooth.
    ToothColorMap map;
    for (auto t = sorted.crbegin(); t != sorted.crend(); ++t) {
        const QList<TreatmentTooth> &teeth = (*t)->teeth;
        if (std::ranges::all_of(teeth, [&map](const TreatmentTooth &tooth) {
                return map.contains(tooth.toothNumber);
            }))
            continue;
        const QColor color = typeColor((*t)->type);
        for (const TreatmentTooth &tooth : teeth) {
            if (!map.contains(tooth.toothNumber))
                map.insert(tooth.toothNumber, color);
        }
    }
    return map;
}

ToothColorMap ToothCatalog::historyColors(const QList<Treatment> &treatments,
                                          std::optional<qint64> typeId)
{
    ToothColorMap map;
    for (const Treatment &t : treatments) {
        if (typeId && (!t.type || t.type->id != *typeId))
            continue;
        paintTeeth(map, t);
    }
    return map;
}

QString ToothCatalog::assetPath(int number, ToothView view)
{
    int n = number;
    if (!isPermanent(number)) {
        const int p = position(number);
        n = (quadrant(number) - 4) * 10 + (p >= 4 ? 6 : p);
    }
    return u"assets/"_s + (view == ToothView::occlusal ? u"up"_s : u"h"_s) + u'/'
           + QString::number(n) + u".png"_s;
}
