// ConfigurateurZembrel: 8-bit and UTF-16 text forms.
// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QString>

// Text in the system's 8-bit code page (the ANSI code page on Windows, UTF-8 on Linux).
using AnsiString = QByteArray;
// UTF-16 text.
using UnicodeString = QString;

namespace TextForms {

// A character that the code page cannot hold does not survive this conversion.
AnsiString toAnsi(const UnicodeString &text);
UnicodeString fromAnsi(const AnsiString &text);

} // namespace TextForms
