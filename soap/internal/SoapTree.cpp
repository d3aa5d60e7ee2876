// ConfigurateurZembrel: the body of a SOAP answer as a small tree, with its multi-reference values indexed.
// SPDX-License-Identifier: MIT
#include "SoapTree.h"

#include "SoapErrors.h"
#include "SoapTreeBuilder.h"
#include "Utf8Text.h"

using namespace Qt::Literals::StringLiterals;

namespace {

// Above this size a text is converted in pieces and its bytes given back; below, once and kept.
constexpr qsizetype LargeText = 1024 * 1024;

// The element's own text as UTF-8, on the rare path of a long text among child elements.
QByteArray ownUtf8(const SoapElement &element)
{
    if (element.textTaken)
        return element.allText->toUtf8();
    if (element.convertedBytes)
        return element.convertedText.toUtf8() + element.text;
    return element.text;
}

void appendText(const SoapElement &element, QByteArray &out)
{
    // Only called on trees of bounded depth. The element's own text is interleaved with its children's,
    // each child at the place where it stood.
    const QByteArray own = ownUtf8(element);
    qsizetype done = 0;
    for (const auto &child : element.children) {
        out += QByteArrayView(own).sliced(done, child->textPosition - done);
        done = child->textPosition;
        appendText(*child, out);
    }
    out += QByteArrayView(own).sliced(done);
}

} // namespace

QByteArray SoapElement::utf8Text() const
{
    QByteArray out;
    appendText(*this, out);
    return out;
}

QString SoapElement::textContent() const
{
    if (allText)
        return *allText;
    if (children.empty() && convertedBytes) {
        // Only the rest is converted now, onto the start converted as the answer arrived.
        convertedText += Utf8Text::take(text);
        allText = std::exchange(convertedText, {});
        textTaken = true;
    } else if (children.empty() && text.size() > LargeText) {
        allText = Utf8Text::take(text);
        textTaken = true;
    } else {
        allText = Utf8Text::toString(children.empty() ? text : utf8Text());
    }
    return *allText;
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
    while (!current->href.isEmpty()) {
        if (current->resolved) {
            current = current->resolved;
            break;
        }
        if (seen.contains(current))
            throw SoapError(SoapErrors::circularReference(element.href));
        seen.insert(current);
        path.push_back(current);
        // SOAP 1.1 lets a reference name another resource; this client reads the message alone.
        if (!current->href.startsWith(u'#'))
            throw SoapError(SoapErrors::externalReference(current->href));
        const SoapElement *target = ids.value(current->href.sliced(1));
        if (!target)
            throw SoapError(SoapErrors::unknownReference(current->href));
        current = target;
    }
    // Remembered, or many references into one long chain would walk it again each time: quadratic.
    for (const SoapElement *step : path)
        step->resolved = current;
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
