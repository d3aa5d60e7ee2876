// ConfigurateurZembrel: the single-byte encodings that an answer may declare beyond those the parser knows itself.
// SPDX-License-Identifier: MIT
#include "soap/internal/SingleByteEncodings.h"

#include <QByteArray>

namespace {

// Bytes 0x80 to 0x9F of windows-1252, as the code page's published table has them; 0x81, 0x8D, 0x8F, 0x90 and 0x9D
// are no characters.
constexpr int Windows1252High[32] = {
    0x20AC, -1, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, //
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, -1, 0x017D, -1, //
    -1, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, //
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, -1, 0x017E, 0x0178, //
};

// Where ISO-8859-15 differs from ISO-8859-1.
constexpr std::pair<int, int> Latin9Changes[8] = {
    {0xA4, 0x20AC},
    {0xA6, 0x0160},
    {0xA8, 0x0161},
    {0xB4, 0x017D},
    {0xB8, 0x017E},
    {0xBC, 0x0152},
    {0xBD, 0x0153},
    {0xBE, 0x0178},
};

bool isOneOf(QByteArrayView name, std::initializer_list<const char *> names)
{
    for (const char *candidate : names) {
        if (name.compare(QByteArrayView(candidate), Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

} // namespace

namespace SingleByteEncodings {

bool table(QByteArrayView name, std::array<int, 256> &map)
{
    const bool windows1252 = isOneOf(name, {"windows-1252", "cp1252", "x-cp1252"});
    if (!windows1252
        && !isOneOf(name, {"ISO-8859-15", "ISO_8859-15", "ISO8859-15", "latin-9", "latin9", "csISO885915"}))
        return false;
    // Filled in place: GCC 12 at -O2 lost the changes made to a table that was returned by value inside an optional.
    for (int byte = 0; byte < 256; ++byte)
        map[byte] = byte;
    if (windows1252) {
        for (int i = 0; i < 32; ++i)
            map[0x80 + i] = Windows1252High[i];
    } else {
        for (const auto &[byte, character] : Latin9Changes)
            map[byte] = character;
    }
    return true;
}

} // namespace SingleByteEncodings
