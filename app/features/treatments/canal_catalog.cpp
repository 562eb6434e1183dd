/*
 * Maps tooth numbers to the root canals they usually have, and converts a tooth's stored canal
 * text to and from a list of entries. All reading goes through decodeEntries: it trims the text,
 * then sends it to the JSON array reader or to the older-form reader, with unreadable() keeping
 * broken arrays and bare non-lengths away from the older-form reader. decode, format and
 * entriesForTooth all build on that list. entriesForTooth merges stored entries into the tooth's
 * catalog canals, and encodeEntries writes them back as one JSON array. The catalog tables are
 * function-local statics, built on first use and shared by every call.
 */
#include "features/treatments/canal_catalog.h"

#include "core/models/json_read.h"
#include "features/treatments/tooth_catalog.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QLocale>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <utility>

using namespace Qt::StringLiterals;

namespace {

// Linear lookup in a fixed ten-row table that is built once; a code that is not in the table gives
// the first row, the single canal C, instead of failing.
const CanalUnit &unit(QStringView code)
{
    static const QList<CanalUnit> units = {
        {u"C"_s, u"القناة الوحيدة"_s, u"Single canal"_s},
        {u"B"_s, u"قناة دهليزية"_s, u"Buccal"_s},
        {u"P"_s, u"قناة حنكية"_s, u"Palatal"_s},
        {u"MB1"_s, u"أنسية دهليزية أولى"_s, u"First mesiobuccal"_s},
        {u"DB"_s, u"وحشية دهليزية"_s, u"Distobuccal"_s},
        {u"MB2"_s, u"أنسية دهليزية ثانية"_s, u"Second mesiobuccal"_s},
        {u"MB"_s, u"أنسية دهليزية"_s, u"Mesiobuccal"_s},
        {u"ML"_s, u"أنسية لسانية"_s, u"Mesiolingual"_s},
        {u"DL"_s, u"وحشية لسانية"_s, u"Distolingual"_s},
        {u"MM"_s, u"متوسطة أنسية"_s, u"Middle mesial"_s},
    };
    for (const CanalUnit &u : units)
        if (u.code == code)
            return u;
    return units.first();
}

// Keeps the order given, so {B, P} gives Buccal and then Palatal; this order is the order of the
// dialog's rows.
QList<CanalUnit> list(std::initializer_list<QStringView> codes)
{
    QList<CanalUnit> out;
    for (QStringView c : codes)
        out.append(unit(c));
    return out;
}

// Each list is built on its first call and returned by reference; forTooth copies it into its
// by-value result.
const QList<CanalUnit> &singleList()
{
    static const QList<CanalUnit> l = list({u"C"});
    return l;
}
const QList<CanalUnit> &upperPremolarList()
{
    static const QList<CanalUnit> l = list({u"B", u"P"});
    return l;
}
const QList<CanalUnit> &upperMolarList()
{
    static const QList<CanalUnit> l = list({u"MB1", u"DB", u"MB2", u"P"});
    return l;
}
const QList<CanalUnit> &lowerMolarList()
{
    static const QList<CanalUnit> l = list({u"MB", u"ML", u"DB", u"DL", u"MM"});
    return l;
}

// A member as text: strings as they are, numbers in their shortest form (21.5, not 21.500000).
QString memberText(const QJsonValue &v)
{
    // A missing member and a JSON null both fall to the default and give an empty string; arrays
    // and objects are kept as their JSON text rather than dropped.
    switch (v.type()) {
    case QJsonValue::String:
        return v.toString();
    case QJsonValue::Double:
        // The C locale keeps the decimal point a dot whatever the user's locale, so 21.5 gives
        // "21.5" and 21 gives "21".
        return QLocale::c().toString(v.toDouble(), 'g', QLocale::FloatingPointShortest);
    case QJsonValue::Bool:
        return v.toBool() ? u"true"_s : u"false"_s;
    case QJsonValue::Array:
    case QJsonValue::Object:
        return QString::fromUtf8(JsonRead::jsonText(v));
    default:
        return {};
    }
}

// A missing key and an explicit null count the same, so both let the name fall back to the code.
bool isAbsent(const QJsonValue &v)
{
    return v.isUndefined() || v.isNull();
}

// Gives nullopt only when the text is not valid JSON or is not an array. Elements that are not
// objects are skipped, and an object whose code, name and length are all blank is dropped, so [1,
// {}] gives an empty list, not nullopt.
std::optional<QList<CanalEntry>> fromJsonArray(const QString &text)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !doc.isArray())
        return std::nullopt;
    QList<CanalEntry> entries;
    for (const QJsonValue &element : doc.array()) {
        if (!element.isObject())
            continue;
        const QJsonObject o = element.toObject();
        CanalEntry e;
        e.code = memberText(o.value(u"code")).trimmed();
        const QJsonValue name = o.value(u"name");
        // A missing or null name takes the code: {"code":"MB","length":21} gives the name "MB". An
        // empty-string name stays empty.
        e.name = (isAbsent(name) ? memberText(o.value(u"code")) : memberText(name)).trimmed();
        e.length = memberText(o.value(u"length")).trimmed();
        if (!e.code.isEmpty() || !e.name.isEmpty() || !e.length.isEmpty())
            entries.append(e);
    }
    return entries;
}

// Whether a bare older value is a length at all ("12.5", "12,5"); anything else is not read as
// the length of a canal.
bool readsAsLength(const QString &text)
{
    bool ok = false;
    // "12,5" becomes "12.5" before parsing. Values that parse to infinity or NaN are rejected by
    // the finiteness check.
    const double mm = QLocale::c().toDouble(QString(text).replace(u',', u'.'), &ok);
    return ok && std::isfinite(mm);
}

// Whether a trimmed value cannot be read in any form: a broken JSON array, or a bare text that is
// not a length ("not json at all"). Such a value is shown as unreadable, never as a canal.
bool unreadable(const QString &text)
{
    // Empty is not unreadable: it simply stores nothing.
    if (text.isEmpty())
        return false;
    if (text.startsWith(u'['))
        return !fromJsonArray(text).has_value();
    // Any ':' or '|' sends the text to the pair form, even when no pair survives. So "12.5" and
    // "abc:1" are readable, and "abc" is not.
    return !text.contains(u':') && !text.contains(u'|') && !readsAsLength(text);
}

QList<CanalEntry> fromOlderForms(const QString &text)
{
    // A bare length belongs to the single canal: "21.5" gives one entry {C, "", "21.5"}, not in
    // the catalog and with no default name.
    if (!text.contains(u':') && !text.contains(u'|'))
        return {{u"C"_s, {}, text, false, {}}};
    QList<CanalEntry> entries;
    // "MB:21|ML:20.5" gives MB and ML. A part with no colon, or with nothing before its colon, is
    // skipped. The length is everything after the first colon, trimmed, so "MB:" gives an empty
    // length.
    for (const QString &part : text.split(u'|')) {
        const qsizetype colon = part.indexOf(u':');
        if (colon < 0)
            continue;
        const QString code = part.left(colon).trimmed();
        if (!code.isEmpty())
            entries.append({code, {}, part.mid(colon + 1).trimmed(), false, {}});
    }
    return entries;
}

// A JSON string literal with only what JSON requires escaped; other characters, Arabic
// included, are written as they are.
QString jsonString(const QString &s)
{
    // The characters JSON writes as a backslash and a letter; other control characters as \u00XX.
    static constexpr std::pair<char16_t, char16_t> shortEscapes[] = {
        {u'"', u'"'},
        {u'\\', u'\\'},
        {u'\n', u'n'},
        {u'\r', u'r'},
        {u'\t', u't'},
        {u'\b', u'b'},
        {u'\f', u'f'},
    };
    QString out = u"\""_s;
    for (const QChar c : s) {
        const auto *escape = std::find_if(std::begin(shortEscapes),
                                          std::end(shortEscapes),
                                          [c](const auto &e) { return e.first == c.unicode(); });
        if (escape != std::end(shortEscapes)) {
            out += u'\\';
            out += QChar(escape->second);
        } else if (c.unicode() < 0x20) {
            out += u"\\u"_s + QString::number(c.unicode(), 16).rightJustified(4, u'0');
        } else {
            out += c;
        }
    }
    return out + u'"';
}

} // namespace

QList<CanalUnit> CanalCatalog::forTooth(int number)
{
    // These teeth get a fixed canal set whatever ToothCatalog says about them. Every other number
    // is sorted by its position and arch below.
    switch (number) {
    case 14:
    case 15:
    case 24:
    case 25:
        return upperPremolarList();
    case 16:
    case 17:
    case 26:
    case 27:
        return upperMolarList();
    case 36:
    case 37:
    case 46:
    case 47:
        return lowerMolarList();
    default:
        break;
    }
    const int p = ToothCatalog::position(number);
    const bool upper = ToothCatalog::isUpper(number); // anything else, 0 included, counts as lower
    // Permanent teeth: positions 4 and 5 get B and P in the upper arch and the single canal in the
    // lower; positions 6 to 8 get the molar list of their arch; any other position gets the single
    // canal.
    if (ToothCatalog::isPermanent(number)) {
        if (p == 4 || p == 5)
            return upper ? upperPremolarList() : singleList();
        if (p >= 6 && p <= 8)
            return upper ? upperMolarList() : lowerMolarList();
        return singleList();
    }
    // Teeth that are not permanent: positions below 4 get the single canal, and every other
    // position gets the molar list of its arch.
    if (p < 4)
        return singleList();
    return upper ? upperMolarList() : lowerMolarList();
}

QList<CanalEntry> CanalCatalog::decodeEntries(const QString &value)
{
    const QString text = value.trimmed();
    if (text.isEmpty())
        return {};
    // Arrays are judged here and are not passed to unreadable(), so the text is parsed only once.
    if (text.startsWith(u'['))
        return fromJsonArray(text).value_or(QList<CanalEntry>()); // broken: no canal made up
    // After this check, fromOlderForms sees only pair text or a text that reads as a length.
    if (unreadable(text))
        return {};
    return fromOlderForms(text);
}

bool CanalCatalog::isUnreadable(const QString &value)
{
    return unreadable(value.trimmed());
}

QMap<QString, QString> CanalCatalog::decode(const QString &value)
{
    // The key is the code, or the name when there is no code. insert overwrites, so for two MB
    // entries with lengths 21 and 22 the map keeps MB → 22.
    QMap<QString, QString> lengths;
    for (const CanalEntry &e : decodeEntries(value))
        if (!e.length.isEmpty())
            lengths.insert(e.code.isEmpty() ? e.name : e.code, e.length);
    return lengths;
}

QList<CanalEntry> CanalCatalog::entriesForTooth(int number, const QString &value, bool isAr)
{
    // Stored entries by code, in stored order: a repeated code keeps its first place and takes
    // the later content. Entries without a code are kept apart, each on its own.
    QList<CanalEntry> stored;
    // An entry with an empty code never matches another, so each one is appended on its own.
    for (const CanalEntry &e : decodeEntries(value)) {
        auto same = std::find_if(stored.begin(), stored.end(), [&](const CanalEntry &s) {
            return !e.code.isEmpty() && s.code == e.code;
        });
        if (same != stored.end())
            *same = e;
        else
            stored.append(e);
    }
    QList<CanalEntry> entries;
    // Each catalog canal starts with an empty name and length, isCatalog set, and its name in the
    // chosen language as its default. A stored entry with the same code fills the name and length
    // and is erased from stored, so it is not listed again as an extra.
    for (const CanalUnit &u : forTooth(number)) {
        CanalEntry e{u.code, {}, {}, true, isAr ? u.nameAr : u.nameEn};
        auto found = std::find_if(stored.begin(), stored.end(), [&](const CanalEntry &s) {
            return s.code == u.code;
        });
        if (found != stored.end()) {
            e.name = found->name.trimmed();
            e.length = found->length;
            stored.erase(found);
        }
        if (e.name.isEmpty())
            e.name = e.defaultName;
        entries.append(e);
    }
    // What is left in stored is the extras. Each keeps its stored name as its default, so
    // encodeEntries keeps it whenever it has a name or a length.
    for (CanalEntry e : std::as_const(stored)) {
        e.isCatalog = false;
        e.defaultName = e.name;
        entries.append(e);
    }
    return entries;
}

QString CanalCatalog::encodeEntries(const QList<CanalEntry> &entries)
{
    QStringList objects;
    for (const CanalEntry &e : entries) {
        const QString c = e.code.trimmed(), n = e.name.trimmed(), l = e.length.trimmed();
        // A catalog canal is kept only when it has a length or a name other than its default: MB
        // named "Mesiobuccal" with no length is dropped. An extra is kept when it has either a
        // length or a name.
        const bool keep = e.isCatalog
                              ? !l.isEmpty() || (!n.isEmpty() && n != e.defaultName.trimmed())
                              : !l.isEmpty() || !n.isEmpty();
        if (!keep)
            continue;
        // An entry without a code is written with its name as its code. The members are always
        // written in the order code, name, length.
        objects.append(u"{\"code\":"_s + jsonString(c.isEmpty() ? n : c) + u",\"name\":"_s
                       + jsonString(n) + u",\"length\":"_s + jsonString(l) + u'}');
    }
    // When nothing is kept the result is an empty string, not "[]", so clearing every canal stores
    // nothing.
    return objects.isEmpty() ? QString() : u'[' + objects.join(u',') + u']';
}

QString CanalCatalog::format(const QString &value, bool isAr, const QString &sep)
{
    if (isUnreadable(value))
        return isAr ? u"قيمة غير مقروءة"_s : u"Unreadable value"_s;
    QStringList texts;
    // Canals without a length are left out. The label is "code — name", the name alone, or the
    // code alone, so {C, "", "12"} gives "C 12 mm". The length is shown as typed, a comma
    // included.
    for (const CanalEntry &e : decodeEntries(value)) {
        const QString length = e.length.trimmed();
        if (length.isEmpty())
            continue;
        const QString name = e.name.trimmed();
        QString label = e.code;
        if (!e.code.isEmpty() && !name.isEmpty())
            label = e.code + u" — "_s + name;
        else if (!name.isEmpty())
            label = name;
        texts.append(label + u' ' + length + u' ' + (isAr ? u"مم"_s : u"mm"_s));
    }
    return texts.join(sep);
}

QString CanalCatalog::nextExtraCode(const QStringList &codes)
{
    // Counts up from 1, so {X1, X3} gives X2. The loop always ends, because a finite list cannot
    // hold every code.
    for (int k = 1;; ++k) {
        const QString code = u"X"_s + QString::number(k);
        if (!codes.contains(code))
            return code;
    }
}
