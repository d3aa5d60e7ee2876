// ConfigurateurZembrel local platform: reads one SOAP 1.1 RPC/encoded request.
// SPDX-License-Identifier: MIT
#include "simulator/SoapRequestReader.h"

#include "QuorvaneContract.h"

#include <QtCore/QByteArray>
#include <QtCore/QHash>
#include <QtCore/QStringView>
#include <QtCore/QXmlStreamReader>

#include <memory>
#include <vector>

using namespace Qt::Literals::StringLiterals;

namespace {

// Elements and attributes are matched by namespace, so the prefixes chosen by the client do not
// matter.
const QString EnvelopeNs = QString::fromUtf16(QuorvaneContract::SoapEnvelopeNamespace);
const QString EncodingNs = QString::fromUtf16(QuorvaneContract::SoapEncodingNamespace);
const QString InstanceNs = QString::fromUtf16(QuorvaneContract::XmlSchemaInstanceNamespace);

// The request as a small tree: the body is at most 1 MB, and multi-reference values need random access.
struct Node
{
    QString ns;
    QString name;
    QXmlStreamAttributes attributes;
    // The element's own character data, untrimmed; the text of its children stays with them.
    QString text;
    QString typeNs; // xsi:type, resolved against the prefixes in scope where it stood
    QString typeName;
    bool hasType = false;
    // Held by pointer so that a node keeps its address when this vector grows: the builder's stack
    // and the id table both keep raw pointers to nodes.
    std::vector<std::unique_ptr<Node>> children;

    QString attribute(const QString &attrNs, const QString &attrName) const
    {
        // An absent attribute and an empty one both give an empty string.
        return attributes.value(attrNs, attrName).toString();
    }
    bool isNil() const
    {
        // "true" and "1" are the two spellings of true for an XML Schema boolean.
        const QString nil = attribute(InstanceNs, u"nil"_s).trimmed();
        return nil == u"true" || nil == u"1";
    }
};

QString describe(const Node &node)
{
    // For messages: {namespace}name, or the bare name when there is no namespace.
    return node.ns.isEmpty() ? node.name : u"{%1}%2"_s.arg(node.ns, node.name);
}

// Turns the bytes into a Node tree that root owns. An instance serves for one build: root is not
// reset, so a second document would be refused for having several roots. After a failure error
// holds the reason and root may hold part of a tree.
class TreeBuilder
{
public:
    std::unique_ptr<Node> root;
    QString error;

    bool build(const QByteArray &body)
    {
        QXmlStreamReader reader(body);
        // The path of open elements, the innermost last. scopes grows and shrinks with it, one set
        // of namespace declarations per open element.
        std::vector<Node *> stack;
        std::vector<QXmlStreamNamespaceDeclarations> scopes;
        while (!reader.atEnd()) {
            switch (reader.readNext()) {
            case QXmlStreamReader::DTD:
                // A DOCTYPE can declare entities that expand without bound; a SOAP message never carries one.
                error = u"une déclaration DOCTYPE (DTD) est interdite dans un message SOAP"_s;
                return false;
            case QXmlStreamReader::StartElement: {
                // Tested before the push, so MaximumDepth nested elements pass and one more is
                // refused. This also bounds the recursion of collectIds() and of the tree's
                // destruction.
                if (int(stack.size()) >= SoapRequestReader::MaximumDepth) {
                    error = u"imbrication trop profonde (plus de %1 niveaux)"_s.arg(SoapRequestReader::MaximumDepth);
                    return false;
                }
                // Pushed before xsi:type is resolved, because the element may itself declare the
                // prefix that its type uses.
                scopes.push_back(reader.namespaceDeclarations());
                auto node = std::make_unique<Node>();
                node->ns = reader.namespaceUri().toString();
                node->name = reader.name().toString();
                node->attributes = reader.attributes();
                const QString type = node->attribute(InstanceNs, u"type"_s).trimmed();
                if (!type.isEmpty()) {
                    node->hasType = true;
                    // "xsd:string" splits at 3 into prefix xsd and name string. A type without a
                    // colon has an empty prefix and so takes the default namespace.
                    const qsizetype colon = type.indexOf(u':');
                    const QString prefix = colon < 0 ? QString() : type.left(colon);
                    node->typeName = colon < 0 ? type : type.mid(colon + 1);
                    node->typeNs = resolvePrefix(scopes, prefix);
                }
                // The raw pointer is taken before the node is moved into its owner, which leaves
                // node empty.
                Node *raw = node.get();
                if (stack.empty()) {
                    if (root) {
                        error = u"plusieurs éléments racine"_s;
                        return false;
                    }
                    root = std::move(node);
                } else {
                    stack.back()->children.push_back(std::move(node));
                }
                stack.push_back(raw);
                break;
            }
            case QXmlStreamReader::EndElement:
                stack.pop_back();
                scopes.pop_back();
                break;
            case QXmlStreamReader::Characters:
                // Text can come in several pieces, so it is appended: "a", a comment, then "b"
                // gives "ab". Outside the root there is no node to receive it.
                if (!stack.empty())
                    stack.back()->text += reader.text();
                break;
            default:
                break;
            }
        }
        // A parse error ends the loop as the end of the document does, so the two are told apart
        // here.
        if (reader.hasError()) {
            error = u"%1 (ligne %2, colonne %3)"_s.arg(
                reader.errorString(), QString::number(reader.lineNumber()), QString::number(reader.columnNumber()));
            return false;
        }
        if (!root) {
            error = u"aucun élément XML"_s;
            return false;
        }
        return true;
    }

private:
    // Searches from the innermost element outwards, so a redeclared prefix hides the outer one. An
    // undeclared prefix gives an empty namespace and does not refuse the request. The xml prefix
    // is bound by the standard without a declaration.
    static QString resolvePrefix(const std::vector<QXmlStreamNamespaceDeclarations> &scopes, const QString &prefix)
    {
        for (auto scope = scopes.rbegin(); scope != scopes.rend(); ++scope) {
            for (const QXmlStreamNamespaceDeclaration &declaration : *scope) {
                if (declaration.prefix() == prefix)
                    return declaration.namespaceUri().toString();
            }
        }
        if (prefix == u"xml")
            return u"http://www.w3.org/XML/1998/namespace"_s;
        return QString();
    }
};

void collectIds(const Node &node, QHash<QString, const Node *> &ids)
{
    const QString id = node.attribute(QString(), u"id"_s);
    // With duplicate ids the first in document order stays, a parent being entered before its
    // children.
    if (!id.isEmpty() && !ids.contains(id))
        ids.insert(id, &node);
    for (const auto &child : node.children)
        collectIds(*child, ids);
}

const Node *firstChild(const Node &node, const QString &ns, const QString &name)
{
    // Looks at direct children, not deeper, and takes the first match.
    for (const auto &child : node.children) {
        if (child->ns == ns && child->name == name)
            return child.get();
    }
    return nullptr;
}

} // namespace

// The names given are read as records even when they come without children.
SoapRequestReader::SoapRequestReader(QSet<QString> recordParameterNames)
    : m_recordParameterNames(std::move(recordParameterNames))
{
}

// Returns false so that a caller can record the failure and leave in one statement.
bool SoapRequestReader::fail(Failure failure, const QString &text)
{
    m_failure = failure;
    m_failureText = text;
    return false;
}

// Checks the message from the outside in: tree, envelope, header, body, then the operation and its
// parameters. Results are copied out of the tree, which lives no longer than this call. The fields
// are cleared first so that a reader can be used again. After false the operation and some
// parameters may already be set, so use them after true alone.
bool SoapRequestReader::read(const QByteArray &body)
{
    m_failure = Failure::None;
    m_failureText.clear();
    m_operation.clear();
    m_operationNamespace.clear();
    m_parameters.clear();

    TreeBuilder builder;
    if (!builder.build(body))
        return fail(Failure::Client, u"Requête SOAP illisible : %1."_s.arg(builder.error));
    const Node &envelope = *builder.root;

    // The name is judged before the namespace: some other root element is a Client error, while an
    // Envelope of another namespace, as in SOAP 1.2, is a version mismatch.
    if (envelope.name != u"Envelope")
        return fail(Failure::Client,
            u"Requête SOAP refusée : l'élément racine est « %1 » au lieu d'une enveloppe SOAP."_s.arg(
                describe(envelope)));
    if (envelope.ns != EnvelopeNs)
        return fail(Failure::VersionMismatch,
            u"Version de SOAP non prise en charge : l'enveloppe est dans l'espace de noms « %1 », "
            u"seul SOAP 1.1 (« %2 ») est accepté."_s.arg(envelope.ns, EnvelopeNs));

    // A header is optional, and its entries are ignored unless one is marked mustUnderstand; no
    // entry is known here, so the mark is enough to refuse.
    if (const Node *header = firstChild(envelope, EnvelopeNs, u"Header"_s)) {
        for (const auto &entry : header->children) {
            const QString mustUnderstand = entry->attribute(EnvelopeNs, u"mustUnderstand"_s).trimmed();
            if (mustUnderstand == u"1" || mustUnderstand == u"true")
                return fail(Failure::MustUnderstand,
                    u"L'en-tête SOAP « %1 » doit être compris, et ce service ne le connaît pas."_s.arg(
                        describe(*entry)));
        }
    }

    const Node *bodyNode = firstChild(envelope, EnvelopeNs, u"Body"_s);
    if (!bodyNode)
        return fail(Failure::Client, u"Requête SOAP refusée : l'enveloppe n'a pas de corps (Body)."_s);

    // The serialization root is the first body entry that is not a mere multi-reference value.
    const Node *call = nullptr;
    // The fallback when each candidate has an id: the first entry not marked root="0" is then the
    // call. With an entry that has an id followed by one without, the second is chosen.
    const Node *firstEntry = nullptr;
    for (const auto &entry : bodyNode->children) {
        if (entry->attribute(EncodingNs, u"root"_s).trimmed() == u"0")
            continue;
        if (!firstEntry)
            firstEntry = entry.get();
        if (!entry->attributes.hasAttribute(u"id"_s)) {
            call = entry.get();
            break;
        }
    }
    if (!call)
        call = firstEntry;
    if (!call)
        return fail(Failure::Client, u"Requête SOAP refusée : le corps ne contient aucune opération."_s);
    m_operation = call->name;
    m_operationNamespace = call->ns;

    // Built from Body alone, so a reference to an element in the header is not found.
    QHash<QString, const Node *> ids;
    collectIds(*bodyNode, ids);

    // Follows href="#id" chains to the value they designate.
    auto dereference = [&](const Node *node, bool *viaReference, QString *error) -> const Node * {
        // Up to seven references are followed, since the eighth pass must find a node without
        // href. The limit also ends a cycle such as a to b to a.
        for (int hops = 0; hops < 8; ++hops) {
            const QString href = node->attribute(QString(), u"href"_s).trimmed();
            if (href.isEmpty())
                return node;
            // "#id3" looks up id3. An href that does not start with "#" points outside the message
            // and is refused.
            if (!href.startsWith(u'#') || !ids.contains(href.mid(1))) {
                *error = u"la référence « %1 » de « %2 » ne désigne aucun élément du corps"_s.arg(href, node->name);
                return nullptr;
            }
            *viaReference = true;
            node = ids.value(href.mid(1));
        }
        *error = u"chaîne de références trop longue pour « %1 »"_s.arg(node->name);
        return nullptr;
    };

    for (const auto &accessor : call->children) {
        RecordedParameter parameter;
        // The name comes from the accessor in the call; the element it refers to may be named
        // differently.
        parameter.name = accessor->name;
        QString error;
        const Node *value = dereference(accessor.get(), &parameter.viaReference, &error);
        if (!value)
            return fail(Failure::Client, u"Requête SOAP refusée : %1."_s.arg(error));
        // A type given on the accessor wins over the one on the element it refers to.
        const Node *typed = accessor->hasType ? accessor.get() : value;
        parameter.typeName = typed->typeName;
        parameter.typeNamespace = typed->typeNs;

        // Tested first, so a nil "data" is Nil and not an empty record. Either end of a reference
        // may carry the mark.
        if (value->isNil() || accessor->isNil()) {
            parameter.kind = RecordedParameter::Kind::Nil;
        } else if (!value->children.empty() || m_recordParameterNames.contains(parameter.name)) {
            parameter.kind = RecordedParameter::Kind::Record;
            // Members keep the order received, duplicates included.
            for (const auto &memberNode : value->children) {
                RecordedMember member;
                member.name = memberNode->name;
                bool memberViaReference = false;
                const Node *memberValue = dereference(memberNode.get(), &memberViaReference, &error);
                if (!memberValue)
                    return fail(Failure::Client, u"Requête SOAP refusée : %1."_s.arg(error));
                // Records are one level deep: a member that has children, directly or through a
                // reference, refuses the whole request.
                if (!memberValue->children.empty())
                    return fail(Failure::Client,
                        u"Requête SOAP refusée : le membre « %1 » de « %2 » doit être une valeur simple."_s.arg(
                            member.name, parameter.name));
                // A nil member keeps its entry with an empty value, even if the element held text.
                member.nil = memberValue->isNil() || memberNode->isNil();
                if (!member.nil)
                    member.value = memberValue->text;
                parameter.members.append(member);
            }
        } else {
            parameter.kind = RecordedParameter::Kind::String;
            // Taken as it stood, with surrounding spaces kept.
            parameter.text = value->text;
        }
        m_parameters.append(parameter);
    }
    return true;
}
