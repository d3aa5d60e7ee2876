// ConfigurateurZembrel diagnostics: one secret found in a text in every form the text may carry it, and replaced.
// SPDX-License-Identifier: MIT
#include "diag/SecretMask.h"

#include <QStringView>

#include <algorithm>
#include <limits>
#include <optional>
#include <stdexcept>
#include <utility>

using namespace Qt::Literals::StringLiterals;

namespace {

// One character of a text as the text writes it: the character and how many UTF-16 units it takes there.
struct Unit
{
    char32_t character;
    qsizetype length;
};

int hexValue(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    if (u >= u'a' && u <= u'f')
        return u - u'a' + 10;
    if (u >= u'A' && u <= u'F')
        return u - u'A' + 10;
    return -1;
}

// The byte of "%HH" at `at`, or -1.
int percentByte(QStringView text, qsizetype at)
{
    if (at + 3 > text.size() || text[at] != u'%')
        return -1;
    const int high = hexValue(text[at + 1]);
    const int low = hexValue(text[at + 2]);
    return high < 0 || low < 0 ? -1 : high * 16 + low;
}

// A character written as the percent-encoded bytes of its UTF-8 form, each of them encoded.
std::optional<Unit> percentEncoded(QStringView text, qsizetype at)
{
    const int lead = percentByte(text, at);
    if (lead < 0)
        return std::nullopt;
    if (lead < 0x80)
        return Unit {char32_t(lead), 3};
    int more = 0;
    char32_t character = 0;
    // The lowest and highest second byte that make no overlong form, no surrogate and nothing past U+10FFFF.
    int lowest = 0x80;
    int highest = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        more = 1;
        character = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        more = 2;
        character = lead & 0x0F;
        lowest = lead == 0xE0 ? 0xA0 : 0x80;
        highest = lead == 0xED ? 0x9F : 0xBF;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        more = 3;
        character = lead & 0x07;
        lowest = lead == 0xF0 ? 0x90 : 0x80;
        highest = lead == 0xF4 ? 0x8F : 0xBF;
    } else {
        return std::nullopt;
    }
    for (int i = 1; i <= more; ++i) {
        const int next = percentByte(text, at + 3 * i);
        if (next < (i == 1 ? lowest : 0x80) || next > (i == 1 ? highest : 0xBF))
            return std::nullopt;
        character = (character << 6) | char32_t(next & 0x3F);
    }
    return Unit {character, 3 * (more + 1)};
}

// "&#65;", "&#x41;" (leading zeros allowed, the x and the digits in either case), or one of XML's five entities.
std::optional<Unit> xmlReference(QStringView text, qsizetype at)
{
    if (text[at] != u'&')
        return std::nullopt;
    static const std::pair<QStringView, char32_t> Entities[]
        = {{u"&amp;", U'&'}, {u"&lt;", U'<'}, {u"&gt;", U'>'}, {u"&quot;", U'"'}, {u"&apos;", U'\''}};
    const QStringView rest = text.sliced(at);
    for (const auto &[entity, character] : Entities) {
        if (rest.startsWith(entity))
            return Unit {character, entity.size()};
    }
    if (rest.size() < 4 || rest[1] != u'#')
        return std::nullopt;
    const bool hex = rest[2] == u'x' || rest[2] == u'X';
    const int base = hex ? 16 : 10;
    qsizetype i = hex ? 3 : 2;
    const qsizetype firstDigit = i;
    char32_t value = 0;
    bool tooLarge = false;
    for (; i < rest.size(); ++i) {
        const int digit = hexValue(rest[i]);
        if (digit < 0 || digit >= base)
            break;
        value = value * char32_t(base) + char32_t(digit);
        if (value > 0x10FFFF) {
            tooLarge = true;
            value = 0x110000; // stays above the range, whatever digits follow
        }
    }
    if (i == firstDigit || i >= rest.size() || rest[i] != u';' || tooLarge)
        return std::nullopt;
    return Unit {value, i + 1};
}

Unit unitAt(QStringView text, qsizetype at, SecretMask::Decoding decoding)
{
    if (decoding & SecretMask::Percent) {
        if (const std::optional<Unit> unit = percentEncoded(text, at))
            return *unit;
    }
    if (decoding & SecretMask::Xml) {
        if (const std::optional<Unit> unit = xmlReference(text, at))
            return *unit;
    }
    const QChar c = text[at];
    if (c.isHighSurrogate() && at + 1 < text.size() && text[at + 1].isLowSurrogate())
        return Unit {QChar::surrogateToUcs4(c, text[at + 1]), 2};
    return Unit {c.unicode(), 1};
}

// A text in the form it is searched in: its characters decoded as `decoding` says and every run of blanks one
// space. Most characters stand as they are written, so the place of a plain character in the written text is
// kept only where the two part: from each anchor on, both advance together until the next.
struct Plain
{
    struct Anchor
    {
        qsizetype plain;
        qsizetype written;
    };

    QString text;
    std::vector<Anchor> anchors {{0, 0}};
    qsizetype writtenSize = 0;

    qsizetype writtenAt(qsizetype at) const
    {
        if (at >= text.size())
            return writtenSize;
        const auto next = std::upper_bound(
            anchors.cbegin(), anchors.cend(), at, [](qsizetype plain, const Anchor &a) { return plain < a.plain; });
        const Anchor &anchor = *std::prev(next);
        return anchor.written + (at - anchor.plain);
    }

    void advance(qsizetype plainSize, qsizetype writtenEnd)
    {
        const Anchor &last = anchors.back();
        if (writtenEnd == last.written + (plainSize - last.plain))
            return;
        if (last.plain == plainSize)
            anchors.back().written = writtenEnd; // the run of blanks that this space stands for goes on
        else
            anchors.push_back({plainSize, writtenEnd});
    }
};

Plain plainForm(QStringView text, SecretMask::Decoding decoding)
{
    Plain plain;
    plain.writtenSize = text.size();
    plain.text.reserve(text.size());
    bool inBlanks = false;
    for (qsizetype at = 0; at < text.size();) {
        const Unit unit = unitAt(text, at, decoding);
        if (QChar::isSpace(unit.character)) {
            if (!inBlanks)
                plain.text.append(u' ');
            inBlanks = true;
        } else {
            inBlanks = false;
            if (QChar::requiresSurrogates(unit.character)) {
                plain.text.append(QChar(QChar::highSurrogate(unit.character)));
                plain.text.append(QChar(QChar::lowSurrogate(unit.character)));
            } else {
                plain.text.append(QChar(char16_t(unit.character)));
            }
        }
        at += unit.length;
        plain.advance(plain.text.size(), at);
    }
    return plain;
}

// Knuth, Morris and Pratt's table: for each prefix, the length of its longest proper prefix that is also its
// suffix. With it the search never goes back in the text.
std::vector<quint32> failureOf(QStringView needle)
{
    // Four bytes a character: a table of eight for a secret of megabytes would double the search's memory.
    if (needle.size() >= qsizetype(std::numeric_limits<quint32>::max()))
        throw std::length_error("secret too long to be searched");
    std::vector<quint32> failure(size_t(needle.size()), 0);
    quint32 k = 0;
    for (qsizetype i = 1; i < needle.size(); ++i) {
        while (k > 0 && needle[i] != needle[k])
            k = failure[k - 1];
        if (needle[i] == needle[k])
            ++k;
        failure[size_t(i)] = k;
    }
    return failure;
}

char32_t codePointBefore(QStringView text, qsizetype at)
{
    if (at >= 2 && text[at - 1].isLowSurrogate() && text[at - 2].isHighSurrogate())
        return QChar::surrogateToUcs4(text[at - 2], text[at - 1]);
    return text[at - 1].unicode();
}

char32_t codePointAt(QStringView text, qsizetype at)
{
    if (at + 1 < text.size() && text[at].isHighSurrogate() && text[at + 1].isLowSurrogate())
        return QChar::surrogateToUcs4(text[at], text[at + 1]);
    return text[at].unicode();
}

bool startsAWord(QStringView text, qsizetype at)
{
    return at == 0 || !QChar::isLetterOrNumber(codePointBefore(text, at));
}

bool endsAWord(QStringView text, qsizetype at)
{
    return at >= text.size() || !QChar::isLetterOrNumber(codePointAt(text, at));
}

// The places between the characters of written text [from, to), both ends included.
std::vector<qsizetype> boundaries(QStringView text, qsizetype from, qsizetype to, SecretMask::Decoding decoding)
{
    std::vector<qsizetype> places;
    for (qsizetype at = from; at < to; at += unitAt(text, at, decoding).length)
        places.push_back(at);
    places.push_back(to);
    return places;
}

// Where the occurrence at plain [from, to) stands in the written text, if it is not inside a longer word: no letter
// or digit just before or just after it. A secret that begins or ends with blanks takes in the blanks beside it,
// so that the test is made beyond them, at any place between them (a blank written "%20" ends with a digit).
std::optional<std::pair<qsizetype, qsizetype>> standingAlone(const Plain &plain, QStringView text, qsizetype from,
    qsizetype to, SecretMask::Decoding decoding, bool blankStart, bool blankEnd)
{
    qsizetype start = plain.writtenAt(from);
    qsizetype end = plain.writtenAt(to);
    bool alone = startsAWord(text, start);
    if (blankStart && from > 0 && plain.text[from - 1] == u' ') {
        // The earliest place that works, as a scan from the left finds it.
        for (const qsizetype at : boundaries(text, plain.writtenAt(from - 1), start, decoding)) {
            if (startsAWord(text, at)) {
                start = at;
                alone = true;
                break;
            }
        }
    }
    if (!alone)
        return std::nullopt;
    alone = endsAWord(text, end);
    if (blankEnd && to < plain.text.size() && plain.text[to] == u' ') {
        // The latest place that works: the blanks are taken in as far as they go.
        for (const qsizetype at : boundaries(text, end, plain.writtenAt(to + 1), decoding)) {
            if (endsAWord(text, at)) {
                end = at;
                alone = true;
            }
        }
    }
    if (!alone)
        return std::nullopt;
    return std::pair {start, end};
}

} // namespace

SecretMask::SecretMask(const QString &secret, const QString &replacement)
    : m_replacement(replacement)
{
    if (secret.trimmed().isEmpty())
        return;
    // The secret in plain form, without the blanks at its ends, which the line may have trimmed or written in
    // any form.
    auto add = [this, &secret](Decoding decoding, Decoding secretDecoding) {
        const QString plain = plainForm(secret, secretDecoding).text;
        Needle needle {decoding, plain.trimmed(), plain.startsWith(u' '), plain.endsWith(u' ')};
        const bool known = std::any_of(m_needles.cbegin(), m_needles.cend(),
            [&](const Needle &other) { return other.decoding == decoding && other.text == needle.text; });
        if (!needle.text.isEmpty() && !known)
            m_needles.push_back(std::move(needle));
    };
    // A text that decodes every encoded character gives back the secret as it stands, unless the secret itself holds
    // what reads as an encoded character ("%41", "&lt;") and that part was written as it is. Then the secret is
    // searched in the text read in each of the four ways, as it stands and as that way reads it.
    if (!secret.contains(u'%') && !secret.contains(u'&')) {
        add(PercentAndXml, Literal);
        return;
    }
    for (const Decoding decoding : {PercentAndXml, Percent, Xml, Literal}) {
        add(decoding, Literal);
        add(decoding, decoding);
    }
}

QString SecretMask::applyTo(const QString &text) const
{
    if (m_needles.empty() || text.isEmpty())
        return text;
    std::vector<std::pair<qsizetype, qsizetype>> found;
    std::optional<Plain> plain;
    std::optional<Decoding> plainDecoding;
    for (const Needle &needle : m_needles) {
        if (plainDecoding != needle.decoding) {
            plain = plainForm(text, needle.decoding);
            plainDecoding = needle.decoding;
        }
        const qsizetype length = needle.text.size();
        if (length > plain->text.size())
            continue;
        // Made for this search only: a table as long as a secret of megabytes is not kept between lines.
        const std::vector<quint32> failure = failureOf(needle.text);
        quint32 matched = 0;
        for (qsizetype i = 0; i < plain->text.size(); ++i) {
            const QChar c = plain->text[i];
            while (matched > 0 && c != needle.text[matched])
                matched = failure[matched - 1];
            if (c == needle.text[matched])
                ++matched;
            if (matched == quint32(length)) {
                if (const auto span = standingAlone(
                        *plain, text, i + 1 - length, i + 1, needle.decoding, needle.blankStart, needle.blankEnd))
                    found.push_back(*span);
                matched = failure[matched - 1];
            }
        }
    }
    if (found.empty())
        return text;

    // Occurrences found in several readings may overlap: each stretch of them becomes one replacement.
    std::sort(found.begin(), found.end());
    QString result;
    result.reserve(text.size());
    qsizetype copied = 0;
    for (qsizetype i = 0; i < qsizetype(found.size());) {
        const qsizetype from = found[i].first;
        qsizetype to = found[i].second;
        for (++i; i < qsizetype(found.size()) && found[i].first < to; ++i)
            to = std::max(to, found[i].second);
        result += QStringView(text).sliced(copied, from - copied);
        result += m_replacement;
        copied = to;
    }
    result += QStringView(text).sliced(copied);
    return result;
}
