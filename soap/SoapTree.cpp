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

void appendOwnText(const SoapElement &element, qsizetype from, qsizetype to, QByteArray &out)
{
    if (element.textTaken)
        out += element.allText->toUtf8().mid(from, to - from);
    else
        out += QByteArrayView(element.text).sliced(from, to - from);
}

qsizetype ownTextSize(const SoapElement &element)
{
    return element.textTaken ? element.allText->toUtf8().size() : element.text.size();
}

void appendText(const SoapElement &element, QByteArray &out)
{
    // Only called on trees of bounded depth. The element's own text is interleaved with its children's,
    // each child at the place where it stood.
    qsizetype done = 0;
    for (const auto &child : element.children) {
        appendOwnText(element, done, child->textPosition, out);
        done = child->textPosition;
        appendText(*child, out);
    }
    appendOwnText(element, done, ownTextSize(element), out);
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
    if (children.empty() && text.size() > LargeText) {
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
            throw SoapError(SoapErrors::circularReference(u"#"_s + element.href));
        seen.insert(current);
        path.push_back(current);
        const SoapElement *target = ids.value(current->href);
        if (!target)
            throw SoapError(SoapErrors::unknownReference(u"#"_s + current->href));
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
