// ConfigurateurZembrel: 8-bit and UTF-16 text forms.
// SPDX-License-Identifier: MIT
#include "TextForms.h"

namespace TextForms {

AnsiString toAnsi(const UnicodeString &text)
{
    return text.toLocal8Bit();
}

UnicodeString fromAnsi(const AnsiString &text)
{
    return QString::fromLocal8Bit(text);
}

} // namespace TextForms
