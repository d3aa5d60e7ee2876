// ConfigurateurZembrel: texts from outside the program, bounded before they are shown or printed.
// SPDX-License-Identifier: MIT
#pragma once

#include "platform/core/TextForms.h"

namespace Platform {

// Enough for any message a person reads; a service's megabytes would freeze a message box in text layout.
constexpr qsizetype ShownTextLimit = 1000;

// The text as it may be shown: unchanged up to the limit, else its beginning and an ellipsis. A surrogate pair
// is never cut in two.
UnicodeString boundedText(const UnicodeString &text, qsizetype limit = ShownTextLimit);

enum class LineBreaks {
    Escaped,
    Kept,
};

// The text with its control characters written out, \x1b for ESC, \u202e for a right-to-left override: a text
// from a server may hold terminal commands (ESC, BEL, the C1 controls), line separators, and directional
// overrides that make a line show another text than it holds; none of them acts on a console or a message box.
// Line feeds, carriage returns and tabs stay when `lineBreaks` says so, for a message of several lines.
UnicodeString escapedControls(const UnicodeString &text, LineBreaks lineBreaks = LineBreaks::Escaped);

// A text from outside, as a message may show it: its controls written out, then bounded.
UnicodeString shownText(const UnicodeString &text, qsizetype limit = ShownTextLimit);

} // namespace Platform
