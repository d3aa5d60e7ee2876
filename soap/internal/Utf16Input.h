// ConfigurateurZembrel: an answer written in UTF-16, turned into UTF-8 as its bytes arrive.
// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>

/**
 * Converts a UTF-16 byte stream, cut anywhere, into UTF-8, so that its markup is bounded and its text decoded as a
 * UTF-8 answer's is. A byte order mark at its start is dropped; a surrogate without its pair stops the conversion.
 */
class Utf16Input
{
public:
    explicit Utf16Input(bool bigEndian)
        : m_bigEndian(bigEndian)
    {
    }

    /** Appends the UTF-8 form of `bytes` to `out`; false at the first surrogate without its pair, `out` then
     *  holding what comes before it. */
    bool convert(QByteArrayView bytes, QByteArray &out);
    bool bigEndian() const { return m_bigEndian; }
    /** True when no byte and no half of a surrogate pair waits for more. */
    bool complete() const { return !m_hasByte && !m_highSurrogate; }

private:
    bool unit(char16_t code, QByteArray &out);

    bool m_bigEndian;
    bool m_started = false;
    bool m_hasByte = false;
    unsigned char m_byte = 0;
    char16_t m_highSurrogate = 0;
};
