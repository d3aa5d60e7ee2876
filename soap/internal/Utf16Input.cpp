// ConfigurateurZembrel: an answer written in UTF-16, turned into UTF-8 as its bytes arrive.
// SPDX-License-Identifier: MIT
#include "soap/internal/Utf16Input.h"

#include <utility>

namespace {

// Joins incoming bytes two by two into 16-bit units, pairs surrogates and appends each character
// as UTF-8. A byte or high surrogate left over at the end of one piece waits in the object for the
// next call, so pieces must come in order.
void appendUtf8(char32_t c, QByteArray &out)
{
    if (c < 0x80) {
        out += char(c);
    } else if (c < 0x800) {
        out += char(0xC0 | (c >> 6));
        out += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += char(0xE0 | (c >> 12));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    } else {
        out += char(0xF0 | (c >> 18));
        out += char(0x80 | ((c >> 12) & 0x3F));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    }
}

} // namespace

bool Utf16Input::convert(QByteArrayView bytes, QByteArray &out)
{
    // Three bytes per unit is the worst case, as a pair takes four for two units; the spare four
    // cover a unit or pair begun in the piece before.
    out.reserve(out.size() + bytes.size() / 2 * 3 + 4);
    for (const char byte : bytes) {
        if (!m_hasByte) {
            m_byte = static_cast<unsigned char>(byte);
            m_hasByte = true;
            continue;
        }
        m_hasByte = false;
        const auto second = static_cast<unsigned char>(byte);
        const char16_t code = m_bigEndian ? char16_t(m_byte << 8 | second) : char16_t(second << 8 | m_byte);
        if (!unit(code, out))
            return false;
    }
    return true;
}

bool Utf16Input::unit(char16_t code, QByteArray &out)
{
    const bool first = !std::exchange(m_started, true);
    if (m_highSurrogate) {
        if (code < 0xDC00 || code > 0xDFFF)
            return false;
        // D83D then DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
        appendUtf8(0x10000 + ((char32_t(m_highSurrogate) - 0xD800) << 10) + (code - 0xDC00), out);
        m_highSurrogate = 0;
        return true;
    }
    if (code >= 0xD800 && code <= 0xDBFF) {
        m_highSurrogate = code;
        return true;
    }
    if (code >= 0xDC00 && code <= 0xDFFF)
        return false;
    // Only the very first unit can be a mark; a later U+FEFF is kept as text.
    if (first && code == 0xFEFF)
        return true; // the byte order mark
    appendUtf8(code, out);
    return true;
}
