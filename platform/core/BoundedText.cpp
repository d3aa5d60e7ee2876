// ConfigurateurZembrel: texts from outside the program, bounded before they are shown or printed.
// SPDX-License-Identifier: MIT
#include "BoundedText.h"

using namespace Qt::Literals::StringLiterals;

namespace Platform {

UnicodeString boundedText(const UnicodeString &text, qsizetype limit)
{
    if (text.size() <= limit)
        return text;
    qsizetype cut = limit;
    if (cut > 0 && text.at(cut - 1).isHighSurrogate() && text.at(cut).isLowSurrogate())
        --cut;
    return text.left(cut) + u"…"_s;
}

} // namespace Platform
