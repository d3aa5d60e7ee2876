// ConfigurateurZembrel: the body of a SOAP answer as a small tree, with its multi-reference values indexed.
// SPDX-License-Identifier: MIT
#include "SoapTree.h"

#include "SoapErrors.h"
#include "SoapNames.h"

#include <QSet>
#include <QXmlStreamReader>

using namespace Qt::Literals::StringLiterals;

namespace {

// Deep enough for any answer of the contract, shallow enough that no recursion over the tree can overflow.
constexpr int MaxDepth = 200;
constexpr qsizetype LargeText = 1024 * 1024;

class NamespaceScopes
{
public:
    void push(const QXmlStreamNamespaceDeclarations &declarations) { m_frames.push_back(declarations); }
    void pop() { m_frames.pop_back(); }

    QString resolve(QStringView prefix) const
    {
        for (auto frame = m_frames.crbegin(); frame != m_frames.crend(); ++frame) {
            for (const QXmlStreamNamespaceDeclaration &d : *frame) {
                if (d.prefix() == prefix)
                    return d.namespaceUri().toString();
            }
        }
        return {};
    }

private:
    std::vector<QXmlStreamNamespaceDeclarations> m_frames;
};

std::optional<XmlTypeName> qualifiedName(QStringView qname, const NamespaceScopes &scopes)
{
    if (qname.isEmpty())
        return std::nullopt;
    const qsizetype colon = qname.indexOf(u':');
    if (colon < 0)
        return XmlTypeName {scopes.resolve(QStringView()), qname.toString()};
    return XmlTypeName {scopes.resolve(qname.left(colon)), qname.mid(colon + 1).toString()};
}

void appendText(const SoapElement &element, QString &out)
{
    // Only called on trees of bounded depth. The element's own text is interleaved with its children's,
    // each child at the place where it stood.
    qsizetype done = 0;
    for (const auto &child : element.children) {
        out += QStringView(element.text).mid(done, child->textPosition - done);
        done = child->textPosition;
        appendText(*child, out);
    }
    out += QStringView(element.text).mid(done);
}

} // namespace

QString SoapElement::textContent() const
{
    if (children.empty())
        return text;
    // One copy shared by every reference, or N references to a long value would make N copies of it.
    if (!allText) {
        QString out;
        appendText(*this, out);
        allText = std::move(out);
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
    SoapDocument doc;
    // Fed in slices: given the whole answer at once, the reader would decode all of it into a second,
    // UTF-16 copy before the first token, which doubles the memory a large quote needs.
    constexpr qsizetype SliceSize = 256 * 1024;
    QXmlStreamReader xml;
    qsizetype fed = 0;
    auto feed = [&] {
        const qsizetype size = std::min(SliceSize, bytes.size() - fed);
        xml.addData(QByteArray::fromRawData(bytes.constData() + fed, size));
        fed += size;
    };
    feed();
    NamespaceScopes scopes;
    std::vector<SoapElement *> open; // the body's elements from the Body down
    int depth = 0; // of the whole document
    bool sawEnvelope = false;

    auto fail = [&](SoapDocument::Problem problem, const QString &detail = {}) {
        doc.problem = problem;
        doc.problemDetail = detail;
        doc.line = xml.lineNumber();
        doc.column = xml.columnNumber();
        doc.body.reset();
        doc.ids.clear();
        return std::move(doc);
    };

    for (;;) {
        const QXmlStreamReader::TokenType token = xml.readNext();
        if (token == QXmlStreamReader::Invalid && xml.error() == QXmlStreamReader::PrematureEndOfDocumentError
            && fed < bytes.size()) {
            feed();
            continue;
        }
        if (token == QXmlStreamReader::Invalid || token == QXmlStreamReader::EndDocument)
            break;
        switch (token) {
        case QXmlStreamReader::DTD:
            // SOAP forbids a DTD; refusing it also keeps entity expansion out.
            return fail(SoapDocument::Problem::Dtd, xml.dtdName().toString());
        case QXmlStreamReader::StartElement: {
            ++depth;
            if (depth > MaxDepth)
                return fail(SoapDocument::Problem::TooDeep);
            scopes.push(xml.namespaceDeclarations());
            const QStringView ns = xml.namespaceUri();
            const QStringView name = xml.name();
            if (depth == 1) {
                if (ns != SoapNames::envelope() || name != u"Envelope")
                    return fail(SoapDocument::Problem::NotSoap);
                sawEnvelope = true;
                break;
            }
            if (depth == 2) {
                if (ns == SoapNames::envelope() && name == u"Body" && !doc.body) {
                    doc.body = std::make_unique<SoapElement>();
                    doc.body->nameSpace = ns.toString();
                    doc.body->name = name.toString();
                    open.push_back(doc.body.get());
                }
                break;
            }
            if (open.empty())
                break; // inside the Header or an unknown child of the Envelope
            auto element = std::make_unique<SoapElement>();
            element->nameSpace = ns.toString();
            element->name = name.toString();
            const QXmlStreamAttributes attributes = xml.attributes();
            for (const QXmlStreamAttribute &a : attributes) {
                const QStringView an = a.name();
                const QStringView ans = a.namespaceUri();
                if (ans.isEmpty() && an == u"id") {
                    element->id = a.value().toString();
                } else if (ans.isEmpty() && an == u"href") {
                    const QStringView href = a.value();
                    element->href = (href.startsWith(u'#') ? href.mid(1) : href).toString();
                } else if (ans == SoapNames::xsi() && an == u"type") {
                    element->xsiType = qualifiedName(a.value(), scopes);
                } else if (ans == SoapNames::xsi() && an == u"nil") {
                    element->nil = a.value() == u"true" || a.value() == u"1";
                } else if (ans == SoapNames::encoding() && an == u"root") {
                    element->notRoot = a.value().trimmed() == u"0";
                }
            }
            element->textPosition = open.back()->text.size();
            SoapElement *raw = element.get();
            if (!raw->id.isEmpty() && !doc.ids.contains(raw->id))
                doc.ids.insert(raw->id, raw);
            open.back()->children.push_back(std::move(element));
            open.push_back(raw);
            break;
        }
        case QXmlStreamReader::EndElement:
            if (!open.empty() && depth >= 2)
                open.pop_back();
            scopes.pop();
            --depth;
            break;
        case QXmlStreamReader::Characters:
            if (!open.empty()) {
                QString &text = open.back()->text;
                const QStringView piece = xml.text();
                // A large value (a quote's XML) grows once to what the rest of the answer can hold, instead of
                // being copied at every doubling.
                if (text.size() < LargeText && text.size() + piece.size() >= LargeText)
                    text.reserve(text.size() + piece.size() + (bytes.size() - xml.characterOffset()));
                text += piece;
            }
            break;
        default:
            break;
        }
    }
    if (xml.hasError())
        return fail(SoapDocument::Problem::NotWellFormed, xml.errorString());
    if (!sawEnvelope || !doc.body)
        return fail(SoapDocument::Problem::NotSoap);
    return doc;
}

} // namespace SoapTree
