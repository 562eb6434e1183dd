/*
 * Builds a hash from each key to its text out of the two constant tables, once per language, and
 * answers S's lookups from it, falling back to the key itself. Each text is wrapped with
 * QString::fromRawData over its static UTF-16 literal, so the handed-out strings point into those
 * literals. keys() walks the raw tables, not the hashes, so it keeps table order.
 */
#include "core/l10n/app_strings.h"

#include <QHash>

#include <span>

namespace {

struct Entry
{
    const char16_t *key;
    const char16_t *text;
};

// clang-format off
constexpr Entry englishTable[] = {
    {u"login", u"Sign in"},
};

constexpr Entry arabicTable[] = {
    {u"login", u"تسجيل الدخول"},
};
// clang-format on

// The texts are wrapped without copying, so a lookup hands out a shared string, not a new one.
using Table = QHash<QStringView, QString>;

Table buildTable(std::span<const Entry> entries)
{
    Table table;
    table.reserve(qsizetype(entries.size()));
    for (const Entry &entry : entries) {
        const QStringView text(entry.text);
        // The key view also points into the static literal, so the hash key stays valid for the
        // program's life.
        table.insert(QStringView(entry.key), QString::fromRawData(text.data(), text.size()));
    }
    return table;
}

// Function-local statics: both tables are built on the first call, whichever language it asks for,
// and never again.
const Table &table(bool isAr)
{
    static const Table english = buildTable(englishTable);
    static const Table arabic = buildTable(arabicTable);
    return isAr ? arabic : english;
}

} // namespace

QString S::operator()(QStringView key) const
{
    const Table &texts = table(m_isAr);
    const auto found = texts.constFind(key);
    // A missing key comes back as its own text: "logout" gives "logout".
    return found == texts.cend() ? key.toString() : *found;
}

QList<QStringView> S::keys(bool isAr)
{
    QList<QStringView> keys;
    for (const Entry &entry : isAr ? std::span<const Entry>(arabicTable)
                                   : std::span<const Entry>(englishTable)) {
        keys.append(QStringView(entry.key));
    }
    return keys;
}
