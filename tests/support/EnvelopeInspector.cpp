// ConfigurateurZembrel tests: reads a SOAP request back with QXmlStreamReader, for checks on its form.
// SPDX-License-Identifier: MIT
#include "tests/support/EnvelopeInspector.h"

#include <QXmlStreamReader>

#include <vector>

namespace {
// Attributes are looked up by namespace and not by prefix, so a request may bind these to whatever
// prefix it likes.
const QString EnvNs = QStringLiteral("http://schemas.xmlsoap.org/soap/envelope/");
const QString XsiNs = QStringLiteral("http://www.w3.org/2001/XMLSchema-instance");
} // namespace

// Direct children only, in document order and with repeats kept, so one comparison can check order
// and count together.
QStringList InspectedElement::childNames() const
{
    QStringList names;
    for (const InspectedElement &c : children)
        names.append(c.name);
    return names;
}

// Compares the local name and ignores the namespace; of several matches the first wins, and none
// gives null. The pointer leads into `children`, so it lasts only while this element lives and its
// list stays unchanged.
const InspectedElement *InspectedElement::child(const QString &name) const
{
    for (const InspectedElement &c : children)
        if (c.name == name)
            return &c;
    return nullptr;
}

namespace EnvelopeInspector {

InspectedEnvelope inspect(const QByteArray &xml)
{
    InspectedEnvelope out;
    QXmlStreamReader reader(xml);
    // One entry per open element, even one that declares nothing, so that the pop at each end tag
    // stays in step.
    std::vector<QXmlStreamNamespaceDeclarations> scopes;
    std::vector<InspectedElement> open;
    int depth = 0;
    // The reader resolves prefixes in element and attribute names, but not one inside a value such
    // as that of xsi:type. The search runs from the innermost element outwards, so a redeclared
    // prefix hides the outer one; an unknown prefix gives an empty string.
    auto resolve = [&](QStringView prefix) {
        for (auto it = scopes.rbegin(); it != scopes.rend(); ++it)
            for (const auto &d : *it)
                if (d.prefix() == prefix)
                    return d.namespaceUri().toString();
        return QString();
    };
    while (!reader.atEnd()) {
        const auto token = reader.readNext();
        if (token == QXmlStreamReader::StartElement) {
            ++depth;
            scopes.push_back(reader.namespaceDeclarations());
            const auto attrs = reader.attributes();
            if (depth == 1) {
                out.envelopeNamespace = reader.namespaceUri().toString();
                for (const auto &d : reader.namespaceDeclarations())
                    out.declaredNamespaces.append(d.namespaceUri().toString());
            }
            // The Envelope is at depth 1 and the Body at depth 2, so a value on the Body replaces
            // the Envelope's.
            if (depth <= 2 && attrs.hasAttribute(EnvNs, QStringLiteral("encodingStyle")))
                out.encodingStyle = attrs.value(EnvNs, QStringLiteral("encodingStyle")).toString();
            if (depth == 2 && reader.name() == u"Header")
                out.hasHeader = true;
            if (depth >= 3) {
                InspectedElement e;
                e.nameSpace = reader.namespaceUri().toString();
                e.name = reader.name().toString();
                const QStringView type = attrs.value(XsiNs, QStringLiteral("type"));
                if (!type.isEmpty()) {
                    e.hasType = true;
                    const qsizetype colon = type.indexOf(u':');
                    // "xsd:string" has its colon at 3, which gives the prefix "xsd" and the name
                    // "string". Without a colon the empty prefix finds the default namespace.
                    e.typeNamespace = resolve(colon < 0 ? QStringView() : type.left(colon));
                    e.typeName = (colon < 0 ? type : type.mid(colon + 1)).toString();
                }
                open.push_back(e);
            }
        } else if (token == QXmlStreamReader::Characters) {
            // Appended, because the reader may deliver one text in several pieces.
            if (!open.empty())
                open.back().text += reader.text();
        } else if (token == QXmlStreamReader::EndElement) {
            if (depth >= 3) {
                // An element joins its parent only when it ends, with its own children already
                // inside.
                InspectedElement done = open.back();
                open.pop_back();
                if (open.empty())
                    out.bodyChildren.append(done);
                else
                    open.back().children.append(done);
            }
            scopes.pop_back();
            --depth;
        }
    }
    // An XML error also ends the loop; `bodyChildren` then holds only the elements that had ended
    // before it.
    out.wellFormed = !reader.hasError();
    out.error = reader.errorString();
    return out;
}

} // namespace EnvelopeInspector
