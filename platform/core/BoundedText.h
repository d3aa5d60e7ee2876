// ConfigurateurZembrel: texts from outside the program, bounded before they are shown or printed.
// SPDX-License-Identifier: MIT
#pragma once

#include "TextForms.h"

namespace Platform {

// Enough for any message a person reads; a service's megabytes would freeze a message box in text layout.
constexpr qsizetype ShownTextLimit = 1000;

// The text as it may be shown: unchanged up to the limit, else its beginning and an ellipsis. A surrogate pair
// is never cut in two.
UnicodeString boundedText(const UnicodeString &text, qsizetype limit = ShownTextLimit);

} // namespace Platform
