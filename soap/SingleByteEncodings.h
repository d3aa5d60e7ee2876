// ConfigurateurZembrel: the single-byte encodings that an answer may declare beyond those the parser knows itself.
// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArrayView>

#include <array>
#include <optional>

namespace SingleByteEncodings {

/**
 * The character of each byte in the encoding that `name` designates (windows-1252 or ISO-8859-15, under their
 * registered names and aliases, in any case), -1 for a byte that stands for no character; nothing for another name.
 */
std::optional<std::array<int, 256>> table(QByteArrayView name);

} // namespace SingleByteEncodings
