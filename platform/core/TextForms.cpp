// ConfigurateurZembrel: 8-bit and UTF-16 text forms.
// SPDX-License-Identifier: MIT
#include "platform/core/TextForms.h"

namespace TextForms {

AnsiString toAnsi(const UnicodeString &text)
{
    return text.toLocal8Bit();
}

UnicodeString fromAnsi(const AnsiString &text)
{
    return QString::fromLocal8Bit(text);
}

bool toAnsiInSlices(
    const UnicodeString &text, qsizetype sliceLength, const std::function<bool(const AnsiString &)> &sink)
{
    const QStringView all(text);
    for (qsizetype from = 0; from < all.size();) {
        qsizetype length = std::min(std::max<qsizetype>(sliceLength, 2), all.size() - from);
        // Both halves of a pair go in one slice: apart, each would become a replacement character.
        if (from + length < all.size() && all.at(from + length - 1).isHighSurrogate()
            && all.at(from + length).isLowSurrogate())
            --length;
        if (!sink(all.mid(from, length).toLocal8Bit()))
            return false;
        from += length;
    }
    return true;
}

} // namespace TextForms
