// ConfigurateurZembrel fuzz target: the answer tree built with the text decoder beside expat, fed in slices of
// many sizes, against the tree that expat alone builds from the whole input. Any difference is a finding.
// SPDX-License-Identifier: MIT
#include "soap/internal/SoapTreeBuilder.h"

#include <QByteArray>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

[[noreturn]] void differ(const char *what, const QByteArray &input, qsizetype slice)
{
    std::fprintf(stderr, "the trees differ (%s) with slices of %lld bytes for: %s\n", what,
        static_cast<long long>(slice), input.toPercentEncoding().constData());
    std::abort();
}

void compare(const SoapElement &a, const SoapElement &b, const QByteArray &input, qsizetype slice)
{
    if (a.nameSpace != b.nameSpace || a.name != b.name)
        differ("name", input, slice);
    if (a.id() != b.id() || a.href() != b.href() || a.nil != b.nil || a.root != b.root
        || a.xsiType().has_value() != b.xsiType().has_value()
        || (a.xsiType()
            && (a.xsiType()->nameSpace != b.xsiType()->nameSpace || a.xsiType()->name != b.xsiType()->name)))
        differ("attributes", input, slice);
    if (a.text != b.text)
        differ("text", input, slice);
    if (a.textPosition != b.textPosition)
        differ("text position", input, slice);
    if (a.children.size() != b.children.size())
        differ("children", input, slice);
    for (std::size_t i = 0; i < a.children.size(); ++i)
        compare(*a.children[i], *b.children[i], input, slice);
}

SoapDocument build(const QByteArray &input, SoapTreeBuilder::TextReading reading, qsizetype slice)
{
    SoapTreeBuilder builder(reading);
    for (qsizetype at = 0; at < input.size(); at += slice) {
        if (!builder.write(QByteArrayView(input).sliced(at, std::min(slice, input.size() - at))))
            break;
    }
    return builder.finish();
}

// Whether the input is UTF-16 (as the builder tells it) with a high surrogate before a unit that is no low one:
// the builder refuses it, and some of expat's builds make a character of both.
bool hasUnpairedHighSurrogate(const QByteArray &input)
{
    if (input.size() < 2)
        return false;
    const auto first = static_cast<unsigned char>(input[0]), second = static_cast<unsigned char>(input[1]);
    if (!((first == 0xFF && second == 0xFE) || (first == 0xFE && second == 0xFF) || !first || !second))
        return false;
    const bool bigEndian = first == 0xFE || !first;
    bool high = false;
    for (qsizetype at = 0; at + 1 < input.size(); at += 2) {
        const auto a = static_cast<unsigned char>(input[at]), b = static_cast<unsigned char>(input[at + 1]);
        const char16_t unit = bigEndian ? char16_t(a << 8 | b) : char16_t(b << 8 | a);
        const bool low = unit >= 0xDC00 && unit <= 0xDFFF;
        if (high && !low)
            return true;
        high = unit >= 0xD800 && unit <= 0xDBFF;
    }
    return false;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray input(reinterpret_cast<const char *>(data), qsizetype(size));
    if (hasUnpairedHighSurrogate(input))
        return 0;
    const SoapDocument reference
        = build(input, SoapTreeBuilder::TextReading::ParserOnly, qMax<qsizetype>(input.size(), 1));

    // Every size from one byte up to 16, then a size that the input itself picks, then the whole input.
    QList<qsizetype> slices;
    for (qsizetype s = 1; s <= 16; ++s)
        slices.append(s);
    slices.append(1 + qsizetype(qHash(input) % quint64(qMax<qsizetype>(input.size(), 1))));
    slices.append(qMax<qsizetype>(input.size(), 1));
    for (const qsizetype slice : std::as_const(slices)) {
        const SoapDocument doc = build(input, SoapTreeBuilder::TextReading::OwnDecoder, slice);
        // Which bound or rule refuses a broken document first may differ; whether it is refused may not.
        if ((doc.problem == SoapDocument::Problem::None) != (reference.problem == SoapDocument::Problem::None))
            differ("verdict", input, slice);
        if (doc.body && reference.body)
            compare(*doc.body, *reference.body, input, slice);
        else if (doc.body || reference.body)
            differ("body", input, slice);
        if (doc.problem == SoapDocument::Problem::None && doc.mandatoryHeader != reference.mandatoryHeader)
            differ("mandatory header", input, slice);
    }
    return 0;
}
