// ConfigurateurZembrel: the body of a SOAP answer as a small tree, with its multi-reference values indexed.
// SPDX-License-Identifier: MIT
#include "soap/internal/SoapTree.h"

#include "platform/core/MemoryRelease.h"
#include "soap/SoapErrors.h"
#include "soap/internal/SoapTreeBuilder.h"
#include "soap/internal/Utf8Text.h"

using namespace Qt::Literals::StringLiterals;

namespace {

// Above this size a text is converted in pieces and its bytes given back; below, once and kept.
constexpr qsizetype LargeText = 1024 * 1024;

// Where a byte offset of a text's UTF-8 form stands in its UTF-16 form, walked forwards from the last place asked.
struct Utf16Cursor
{
    qsizetype bytes = 0;
    qsizetype chars = 0;

    qsizetype advance(const QString &text, qsizetype toBytes)
    {
        while (bytes < toBytes && chars < text.size()) {
            const char16_t c = text.at(chars).unicode();
            if (QChar::isHighSurrogate(c)) {
                bytes += 4;
                chars += 2;
            } else {
                bytes += c < 0x80 ? 1 : c < 0x800 ? 2 : 3;
                ++chars;
            }
        }
        return chars;
    }
};

// An upper bound on the UTF-16 code units of the element's text and its descendants': a UTF-8 byte makes at most one.
qsizetype textUnitsAtMost(const SoapElement &element)
{
    if (element.allText)
        return element.allText->size();
    if (element.textOwner)
        return element.textLength;
    qsizetype units = (element.convertedStart ? element.convertedStart->text.size() : 0) + element.text.size();
    for (const auto &child : element.children)
        units += textUnitsAtMost(*child);
    return units;
}

// Appends the element's text and its descendants' to `out`, in document order, and gives their storage back: each
// descendant's text is then read from `owner`'s. Only called on trees of bounded depth.
void collectText(const SoapElement &element, QString &out, const SoapElement &owner)
{
    const qsizetype start = out.size();
    if (element.allText) {
        out += *element.allText;
    } else if (element.textOwner) {
        out += element.textContent();
    } else {
        // The element's own text is interleaved with its children's, each child at the place (in UTF-8 bytes)
        // where it stood: the first bytes are converted already (convertedStart), the rest are in `text`.
        Utf16Cursor cursor;
        qsizetype done = 0;
        const qsizetype convertedBytes = element.convertedBytes();
        const auto appendOwn = [&](qsizetype to) {
            if (done < convertedBytes) {
                const qsizetype from = cursor.chars;
                const qsizetype until = std::min(to, convertedBytes);
                const QString &converted = element.convertedStart->text;
                out += QStringView(converted).sliced(from, cursor.advance(converted, until) - from);
                done = until;
            }
            if (to > done) {
                out += QString::fromUtf8(QByteArrayView(element.text).sliced(done - convertedBytes, to - done));
                done = to;
            }
        };
        for (const auto &child : element.children) {
            appendOwn(child->textPosition);
            collectText(*child, out, owner);
        }
        appendOwn(convertedBytes + element.text.size());
        const bool large
            = element.text.capacity() + (element.convertedStart ? 2 * element.convertedStart->text.capacity() : 0)
            >= LargeText;
        element.text = QByteArray();
        element.convertedStart.reset();
        if (large)
            Platform::giveBackFreedMemory();
    }
    if (&element != &owner) {
        element.allText.reset();
        element.textOwner = &owner;
        element.textOffset = start;
        element.textLength = out.size() - start;
    }
}

} // namespace

QByteArray SoapElement::utf8Text() const
{
    return textContent().toUtf8();
}

QString SoapElement::textContent() const
{
    if (allText)
        return *allText;
    if (textOwner)
        return textOwner->allText->sliced(textOffset, textLength);
    if (children.empty() && convertedStart) {
        // Only the rest is converted now, onto the start converted as the answer arrived.
        convertedStart->text += Utf8Text::take(text);
        allText = std::move(convertedStart->text);
        convertedStart.reset();
    } else if (children.empty() && text.size() > LargeText) {
        allText = Utf8Text::take(text);
    } else if (children.empty()) {
        allText = Utf8Text::toString(text);
    } else {
        // Converted straight into one string, each piece's storage given back as it is added: the texts of many
        // children are not held twice, nor once more as UTF-8.
        // Its room at once: grown piece by piece, it would be copied, and leave its earlier room behind, while the
        // tree still holds the texts.
        QString out;
        out.reserve(textUnitsAtMost(*this));
        collectText(*this, out, *this);
        out.squeeze(); // in place: the C library shrinks a block without a copy
        allText = std::move(out);
    }
    return *allText;
}

const std::optional<XmlTypeName> &SoapElement::xsiType() const
{
    static const std::optional<XmlTypeName> untyped;
    return marks ? marks->xsiType : untyped;
}

SoapElement::Marks &SoapElement::editMarks()
{
    if (!marks)
        marks = std::make_unique<Marks>();
    return *marks;
}

const QString &SoapElement::noText()
{
    static const QString none;
    return none;
}

const SoapElement *SoapElement::firstChild(const QString &localName) const
{
    for (const auto &child : children) {
        if (child->name == localName)
            return child.get();
    }
    return nullptr;
}

const SoapElement &SoapDocument::resolve(const SoapElement &element) const
{
    const SoapElement *current = &element;
    QSet<const SoapElement *> seen;
    std::vector<const SoapElement *> path;
    while (!current->href().isEmpty()) {
        if (current->marks->resolved) {
            current = current->marks->resolved;
            break;
        }
        if (seen.contains(current))
            throw SoapError(SoapErrors::circularReference(element.href()));
        seen.insert(current);
        path.push_back(current);
        // SOAP 1.1 lets a reference name another resource; this client reads the message alone.
        const QString &href = current->href();
        if (!href.startsWith(u'#'))
            throw SoapError(SoapErrors::externalReference(href));
        const SoapElement *target = ids.value(href.sliced(1));
        if (!target)
            throw SoapError(SoapErrors::unknownReference(href));
        current = target;
    }
    // Remembered, or many references into one long chain would walk it again each time: quadratic.
    for (const SoapElement *step : path)
        step->marks->resolved = current;
    return *current;
}

namespace SoapTree {

SoapDocument parse(const QByteArray &bytes)
{
    // In slices, as the transport hands them over.
    constexpr qsizetype SliceSize = 256 * 1024;
    SoapTreeBuilder builder;
    builder.expectSize(bytes.size());
    for (qsizetype fed = 0; fed < bytes.size(); fed += SliceSize) {
        if (!builder.write(QByteArrayView(bytes).sliced(fed, std::min(SliceSize, bytes.size() - fed))))
            break;
    }
    return builder.finish();
}

} // namespace SoapTree
