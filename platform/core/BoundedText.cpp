// ConfigurateurZembrel: texts from outside the program, bounded before they are shown or printed.
// SPDX-License-Identifier: MIT
#include "platform/core/BoundedText.h"

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace Platform {

UnicodeString boundedText(const UnicodeString &text, qsizetype limit)
{
    if (text.size() <= limit)
        return text;
    qsizetype cut = limit;
    // Reading at(cut) stays in range because the text is longer than the limit. With limit 1000
    // and a pair at indexes 999 and 1000, cut drops to 999.
    if (cut > 0 && text.at(cut - 1).isHighSurrogate() && text.at(cut).isLowSurrogate())
        --cut;
    // The ellipsis comes on top of the limit, so the result can hold limit + 1 UTF-16 units.
    return text.left(cut) + u"…"_s;
}

namespace {

bool isControl(QChar c, LineBreaks lineBreaks)
{
    const char16_t u = c.unicode();
    if (lineBreaks == LineBreaks::Kept && (u == u'\n' || u == u'\r' || u == u'\t'))
        return false;
    // Other_Control covers C0, DEL and C1 only; separators and directional marks belong to other
    // categories, hence the explicit ranges.
    return c.category() == QChar::Other_Control || u == 0x2028 || u == 0x2029 || (u >= 0x202A && u <= 0x202E)
        || (u >= 0x2066 && u <= 0x2069);
}

} // namespace

UnicodeString escapedControls(const UnicodeString &text, LineBreaks lineBreaks)
{
    const auto first = std::find_if(text.cbegin(), text.cend(), [&](QChar c) { return isControl(c, lineBreaks); });
    if (first == text.cend())
        return text;
    UnicodeString escaped;
    escaped.reserve(text.size() + 16);
    escaped.append(QStringView(text.cbegin(), first));
    for (auto it = first; it != text.cend(); ++it) {
        const char16_t u = it->unicode();
        if (!isControl(*it, lineBreaks))
            escaped.append(*it);
        else if (u <= 0xFF)
            escaped.append(u"\\x%1"_s.arg(uint(u), 2, 16, QChar(u'0')));
        else
            escaped.append(u"\\u%1"_s.arg(uint(u), 4, 16, QChar(u'0')));
    }
    return escaped;
}

UnicodeString shownText(const UnicodeString &text, qsizetype limit)
{
    // Escaping goes first because it lengthens the text: 1000 ESC characters become 4000, which
    // the bound then cuts back.
    return boundedText(escapedControls(text), limit);
}

} // namespace Platform
