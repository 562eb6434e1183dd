/*
 * Turns a tooth's stored canal value into editable rows, and edited rows back into a value to
 * store. open asks the catalog for the tooth's entries and wraps each one in a row. extra builds
 * one more uncatalogued row. save checks the rows in order, stops at the first bad one and
 * otherwise encodes them all through the catalog. plainLength is the only length check, and save
 * relies on it.
 */
#include "features/treatments/canal_rows.h"

#include "core/l10n/ascii_digits.h"

#include <QLocale>
#include <QRegularExpression>

#include <cmath>

using namespace Qt::StringLiterals;

CanalRowState CanalRowState::fromEntry(const CanalEntry &entry)
{
    // The aggregate order is entry, name, length, editing. A row starts with the entry's own name
    // and length, and editing is on only for a canal that is not in the catalog.
    return {entry, entry.name, entry.length, !entry.isCatalog};
}

QString CanalRowState::displayName(bool isAr) const
{
    const QString n = name.trimmed();
    // An extra canal shows only its own name. A catalog canal is prefixed by its code: code "MB"
    // with a blank name gives "MB — " followed by the default name.
    if (!entry.isCatalog)
        return n.isEmpty() ? (isAr ? u"قناة إضافية"_s : u"Extra canal"_s) : n;
    return entry.code + u" — "_s + (n.isEmpty() ? entry.defaultName : n);
}

namespace CanalRows {

QList<CanalRowState> open(const QString &tooth, const QString &value, bool isAr)
{
    bool ok = false;
    // Tooth text that is not a number, such as "" or "x", leaves ok false, so the catalog is asked
    // for tooth 0.
    const int number = tooth.trimmed().toInt(&ok);
    QList<CanalRowState> rows;
    for (const CanalEntry &e : CanalCatalog::entriesForTooth(ok ? number : 0, value, isAr))
        rows.append(CanalRowState::fromEntry(e));
    return rows;
}

CanalRowState extra(const QList<CanalRowState> &rows)
{
    // The codes of every row, catalog and extra alike, are collected so that nextExtraCode can
    // avoid any code already taken.
    QStringList codes;
    for (const CanalRowState &r : rows)
        codes.append(r.entry.code);
    CanalRowState row;
    // Fields are in the order save also uses: code, then empty name and length, isCatalog false,
    // no default name.
    row.entry = {CanalCatalog::nextExtraCode(codes), {}, {}, false, {}};
    row.editing = true;
    return row;
}

std::optional<QString> plainLength(QStringView text)
{
    // Digits typed in Arabic script count as their ASCII forms; what is stored is ASCII.
    const QString plain = asciiDigits(text.trimmed());
    // Accepts "12", "12.5", "12," and ",5". Rejects a sign, an exponent, inner spaces or a second
    // separator.
    static const QRegularExpression decimal(u"^(?:[0-9]+(?:[.,][0-9]*)?|[.,][0-9]+)$"_s);
    if (!decimal.match(plain).hasMatch())
        return std::nullopt;
    // "1,000" is a thousand written with a grouping comma, not 1 mm: refused rather than guessed.
    static const QRegularExpression grouped(u"^[0-9]+,[0-9]{3}$"_s);
    if (grouped.match(plain).hasMatch())
        return std::nullopt;
    bool ok = false;
    // The C locale reads only a point, so the comma is swapped in a copy. The returned plain text
    // keeps its comma.
    const double mm = QLocale::c().toDouble(QString(plain).replace(u',', u'.'), &ok);
    // Rejects zero written any way, such as "0,0" or ".0", as well as anything the C locale cannot
    // read.
    if (!ok || !std::isfinite(mm) || mm <= 0)
        return std::nullopt;
    return plain;
}

SaveOutcome save(const QList<CanalRowState> &rows, const S &strings)
{
    QList<CanalEntry> entries;
    for (const CanalRowState &row : rows) {
        const QString n = row.name.trimmed();
        const QString l = row.length.trimmed();
        // An extra canal with a blank name and no length is not refused; it is kept with empty
        // fields.
        if (!row.entry.isCatalog && n.isEmpty() && !l.isEmpty())
            return {strings(u"canalNameRequired"), {}};
        QString length;
        if (!l.isEmpty()) {
            const std::optional<QString> plain = plainLength(l);
            if (!plain)
                return {row.displayName(strings.isAr()) + u": "_s + strings(u"invalidCanal"), {}};
            length = *plain;
        }
        // The name is stored trimmed, and a blank length is stored as an empty string.
        entries.append({row.entry.code, n, length, row.entry.isCatalog, row.entry.defaultName});
    }
    return {std::nullopt, CanalCatalog::encodeEntries(entries)};
}

} // namespace CanalRows
