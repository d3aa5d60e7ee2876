// ConfigurateurZembrel: the single-byte encodings that an answer may declare beyond those the parser knows itself.
// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArrayView>

#include <array>

namespace SingleByteEncodings {

/**
 * Fills `map` with the character of each byte in the encoding that `name` designates (windows-1252 or ISO-8859-15,
 * under their registered names and aliases, in any case), -1 for a byte that stands for no character; false, and
 * `map` untouched, for another name.
 */
bool table(QByteArrayView name, std::array<int, 256> &map);

} // namespace SingleByteEncodings
