// ConfigurateurZembrel: 8-bit and UTF-16 text forms.
// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

// Text in the system's 8-bit code page (the ANSI code page on Windows, UTF-8 on Linux).
using AnsiString = QByteArray;
// UTF-16 text.
using UnicodeString = QString;

namespace TextForms {

// A character that the code page cannot hold does not survive this conversion.
AnsiString toAnsi(const UnicodeString &text);
UnicodeString fromAnsi(const AnsiString &text);

// The bytes of toAnsi(text), handed to `sink` in slices of at most `sliceLength` characters (a surrogate pair is
// never cut in two), so that a large text is never held a second time whole in 8 bits. Stops when `sink` returns
// false, and returns whether it went to the end.
bool toAnsiInSlices(
    const UnicodeString &text, qsizetype sliceLength, const std::function<bool(const AnsiString &)> &sink);

} // namespace TextForms
