/*
 * Builds compact JSON directly in a byte buffer, m_out, which holds written bytes up to m_used and
 * spare room after that. Callers emit begin, key, value and end calls in document order, and the
 * writer places commas itself through m_needsComma: beforeValue adds one between siblings, while
 * open and key clear the flag so that the first member and the value after a key get none. Nesting
 * and key order are not checked. take() hands over the bytes and resets the state for reuse.
 */
#include "json_writer.h"

namespace {

constexpr char hexDigits[] = "0123456789abcdef";

char *writeEscaped(char *out, char16_t unit)
{
    *out++ = '\\';
    *out++ = 'u';
    *out++ = hexDigits[(unit >> 12) & 0xf];
    *out++ = hexDigits[(unit >> 8) & 0xf];
    *out++ = hexDigits[(unit >> 4) & 0xf];
    *out++ = hexDigits[unit & 0xf];
    return out;
}

char *writeAscii(char *out, char16_t unit)
{
    char named = 0;
    switch (unit) {
    case u'"':
        named = '"';
        break;
    case u'\\':
        named = '\\';
        break;
    case u'\b':
        named = 'b';
        break;
    case u'\f':
        named = 'f';
        break;
    case u'\n':
        named = 'n';
        break;
    case u'\r':
        named = 'r';
        break;
    case u'\t':
        named = 't';
        break;
    default:
        if (unit < 0x20)
            return writeEscaped(out, unit);
        *out++ = char(unit);
        return out;
    }
    *out++ = '\\';
    *out++ = named;
    return out;
}

// Only ever called with code points of 0x80 or more, so there is no one-byte case; é (0xe9) gives
// 0xc3 0xa9.
char *writeUtf8(char *out, char32_t code)
{
    if (code < 0x800) {
        *out++ = char(0xc0 | (code >> 6));
    } else if (code < 0x10000) {
        *out++ = char(0xe0 | (code >> 12));
        *out++ = char(0x80 | ((code >> 6) & 0x3f));
    } else {
        *out++ = char(0xf0 | (code >> 18));
        *out++ = char(0x80 | ((code >> 12) & 0x3f));
        *out++ = char(0x80 | ((code >> 6) & 0x3f));
    }
    *out++ = char(0x80 | (code & 0x3f));
    return out;
}

} // namespace

void JsonWriter::grow(qsizetype bytes)
{
    // Grows to at least double the size, or to what is needed plus 256 spare bytes: from empty, a
    // 10-byte request gives 266 bytes.
    m_out.resize(qMax(2 * m_out.size(), m_used + bytes + 256));
}

QByteArray JsonWriter::take()
{
    // Cuts off the unused room so that the caller gets only the written bytes.
    m_out.truncate(m_used);
    m_used = 0;
    m_needsComma = false;
    return std::move(m_out);
}

void JsonWriter::open(char bracket)
{
    beforeValue();
    append(&bracket, 1);
    // The first member inside the bracket must not be preceded by a comma.
    m_needsComma = false;
}

void JsonWriter::close(char bracket)
{
    append(&bracket, 1);
    // Closing counts as a finished value, so the next sibling gets its comma.
    m_needsComma = true;
}

void JsonWriter::beginObject()
{
    open('{');
}

void JsonWriter::endObject()
{
    close('}');
}

void JsonWriter::beginArray()
{
    open('[');
}

void JsonWriter::endArray()
{
    close(']');
}

void JsonWriter::key(QLatin1StringView name)
{
    beforeValue();
    // The name is copied without escaping, so it must need none; 3 bytes cover the two quotes and
    // the colon.
    char *out = room(name.size() + 3);
    *out++ = '"';
    std::memcpy(out, name.data(), size_t(name.size()));
    out += name.size();
    *out++ = '"';
    *out++ = ':';
    m_used = out - m_out.data();
    // The value that follows the key must not get a comma.
    m_needsComma = false;
}

void JsonWriter::string(QStringView text)
{
    beforeValue();
    const qsizetype size = text.size();
    // At most six bytes a unit (an escape), and the quotes.
    char *const start = room(6 * size + 2);
    char *out = start;
    *out++ = '"';
    const char16_t *units = text.utf16();
    for (qsizetype i = 0; i < size; ++i) {
        const char16_t unit = units[i];
        if (unit < 0x80) {
            out = writeAscii(out, unit);
        } else if (QChar::isHighSurrogate(unit) && i + 1 < size
                   && QChar::isLowSurrogate(units[i + 1])) {
            // A valid pair is joined into one code point and written as four UTF-8 bytes, within
            // the six per unit reserved above.
            out = writeUtf8(out, QChar::surrogateToUcs4(unit, units[i + 1]));
            ++i;
        } else if (QChar::isSurrogate(unit)) {
            // Half a pair stands as an escape, so the text comes back as it was.
            out = writeEscaped(out, unit);
        } else {
            out = writeUtf8(out, unit);
        }
    }
    *out++ = '"';
    m_used += out - start;
}

void JsonWriter::integer(qint64 value)
{
    beforeValue();
    // Written by hand: the digits are ASCII whatever the locale, with no allocation.
    char digits[24];
    char *end = digits + sizeof digits;
    char *at = end;
    // Negating in unsigned arithmetic also handles the lowest qint64, whose magnitude does not fit
    // in a signed value.
    quint64 magnitude = value < 0 ? 0 - quint64(value) : quint64(value);
    // Digits are filled from the end backwards; 24 bytes hold the 20 digits of the largest
    // magnitude plus the sign.
    do {
        *--at = char('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    if (value < 0)
        *--at = '-';
    append(at, end - at);
}

void JsonWriter::null()
{
    beforeValue();
    append("null", 4);
}
