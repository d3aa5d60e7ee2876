// ConfigurateurZembrel: builds the tree of a SOAP answer while its bytes arrive, within fixed bounds.
// SPDX-License-Identifier: MIT
#include "SoapTreeBuilder.h"

#include "SoapNames.h"

#include <expat.h>

#include <cstring>

using namespace Qt::Literals::StringLiterals;

namespace {

// Expat joins a name's namespace and local part with this; no XML name or namespace can hold it.
constexpr char NameSeparator = '\x01';
// Expat takes its input in int-sized pieces.
constexpr qsizetype MaxPiece = 1024 * 1024;

// Both views point into the string that expat handed to the callback, so they hold only until that
// callback returns; whatever the tree keeps is copied out of them.
struct SplitName
{
    QByteArrayView nameSpace;
    QByteArrayView local;
};

// With the namespace urn:a, an element item arrives as "urn:a", the separator and "item", and is
// cut there. An attribute without a prefix, such as id, has no separator and gets an empty
// namespace.
SplitName split(const char *name)
{
    const QByteArrayView whole(name, qsizetype(std::strlen(name)));
    const qsizetype at = whole.indexOf(NameSeparator);
    if (at < 0)
        return {{}, whole};
    return {whole.first(at), whole.sliced(at + 1)};
}

// Any other text gives nullopt, so that each caller picks its own fallback: a malformed nil counts
// as false, a malformed root leaves the element's mark as it was.
std::optional<bool> xmlBoolean(QByteArrayView text)
{
    text = text.trimmed();
    if (text == "1" || text == "true")
        return true;
    if (text == "0" || text == "false")
        return false;
    return std::nullopt;
}

} // namespace

// Everything the expat callbacks share. They run inside XML_Parse, so this state changes only
// during write() and finish().
struct SoapTreeBuilder::State
{
    XML_Parser parser = nullptr;
    SoapDocument doc;
    bool refused = false;
    // These pointers own nothing. Each element sits behind a unique_ptr in its parent, so it keeps
    // its address when the parent's list of children grows.
    std::vector<SoapElement *> open; // the body's elements from the Body down
    int depth = 0; // of the whole document
    qint64 elements = 0;
    bool sawEnvelope = false;
    // Prefix to the namespaces bound to it, the innermost last; the default namespace under the empty prefix.
    QHash<QByteArray, std::vector<QString>> bindings;
    // Counts the declarations in force at this point, over all open elements, not those of one
    // tag.
    int namespacesInScope = 0;
    // One QString per distinct name or namespace, shared by every element that bears it.
    QHash<QByteArray, QString> names;
    // Both are byte offsets from the start of the document; their difference is the tail that
    // expat has taken in but not yet reported as an event.
    qint64 fed = 0;
    qint64 lastEventEnd = 0;
    const QByteArray envelopeNs = SoapNames::envelope().toUtf8();
    const QByteArray encodingNs = SoapNames::encoding().toUtf8();
    const QByteArray xsiNs = SoapNames::xsi().toUtf8();

    // The first reason wins. Stopping the parser makes XML_Parse return an error, which leads
    // write() to call notWellFormed(); the early return keeps that from overwriting the real
    // problem and its position.
    void refuse(SoapDocument::Problem problem, const QString &detail = {})
    {
        if (refused)
            return;
        refused = true;
        doc.problem = problem;
        doc.problemDetail = detail;
        doc.line = XML_GetCurrentLineNumber(parser);
        doc.column = XML_GetCurrentColumnNumber(parser);
        XML_StopParser(parser, XML_FALSE);
    }

    // Every event notes where it ended, so that markup that never ends can be told after each piece.
    bool noteEvent()
    {
        const qint64 size = XML_GetCurrentByteCount(parser);
        lastEventEnd = qint64(XML_GetCurrentByteIndex(parser)) + size;
        if (size > SoapLimits::MaxMarkupBytes)
            refuse(SoapDocument::Problem::MarkupTooLong);
        // Expat may still deliver some callbacks after it was stopped, so handlers leave at once
        // when this is false.
        return !refused;
    }

    QString intern(QByteArrayView bytes)
    {
        // The lookup key only borrows the bytes, so a name already known costs no allocation.
        const auto found = names.constFind(QByteArray::fromRawData(bytes.data(), bytes.size()));
        if (found != names.constEnd())
            return *found;
        const QString name = QString::fromUtf8(bytes);
        // The stored key must be a deep copy, because expat reuses its buffer after the callback.
        names.insert(bytes.toByteArray(), name);
        return name;
    }

    // An unbound prefix gives a null string. The list can also be empty, since endNamespace() pops
    // bindings but leaves the prefix in the hash.
    QString namespaceOf(QByteArrayView prefix) const
    {
        const auto found = bindings.constFind(QByteArray::fromRawData(prefix.data(), prefix.size()));
        return found == bindings.constEnd() || found->empty() ? QString() : found->back();
    }

    // Expat expands the names of elements and attributes but not names inside attribute values, so
    // an xsi:type of "xsd:string" is resolved here through the bindings. A name without a colon
    // takes the default namespace.
    std::optional<XmlTypeName> qualifiedName(QByteArrayView qname) const
    {
        qname = qname.trimmed();
        if (qname.isEmpty())
            return std::nullopt;
        const qsizetype colon = qname.indexOf(':');
        if (colon < 0)
            return XmlTypeName{namespaceOf({}), QString::fromUtf8(qname)};
        return XmlTypeName{namespaceOf(qname.first(colon)), QString::fromUtf8(qname.sliced(colon + 1))};
    }

    // Expat reports a tag's namespace declarations before the tag itself, so a prefix declared on
    // this very element already resolves here.
    void startElement(const char *qualified, const char **attributes)
    {
        if (!noteEvent())
            return;
        ++depth;
        if (++elements > SoapLimits::MaxElements)
            return refuse(SoapDocument::Problem::TooManyElements);
        if (depth > SoapLimits::MaxDepth)
            return refuse(SoapDocument::Problem::TooDeep);
        // The array alternates names and values and ends with a null: two attributes fill slots 0
        // to 3, slot 4 is null, and the count is 2. Namespace declarations are not among them.
        int attributeCount = 0;
        while (attributes[2 * attributeCount])
            ++attributeCount;
        if (attributeCount > SoapLimits::MaxAttributes)
            return refuse(SoapDocument::Problem::TooManyAttributes);

        const SplitName name = split(qualified);
        if (depth == 1) {
            if (name.nameSpace != envelopeNs || name.local != "Envelope")
                return refuse(SoapDocument::Problem::NotSoap);
            sawEnvelope = true;
            return;
        }
        if (depth == 2) {
            // A second Body is passed over: nothing is pushed for it, so its content meets an
            // empty stack and is ignored.
            if (name.nameSpace == envelopeNs && name.local == "Body" && !doc.body) {
                doc.body = std::make_unique<SoapElement>();
                doc.body->nameSpace = intern(name.nameSpace);
                doc.body->name = intern(name.local);
                open.push_back(doc.body.get());
            }
            return;
        }
        if (open.empty())
            return; // inside the Header or an unknown child of the Envelope

        auto element = std::make_unique<SoapElement>();
        element->nameSpace = intern(name.nameSpace);
        element->name = intern(name.local);
        for (int i = 0; i < attributeCount; ++i) {
            const SplitName attribute = split(attributes[2 * i]);
            const char *raw = attributes[2 * i + 1];
            const QByteArrayView value(raw, qsizetype(std::strlen(raw)));
            if (attribute.nameSpace.isEmpty() && attribute.local == "id") {
                element->id = QString::fromUtf8(value);
            } else if (attribute.nameSpace.isEmpty() && attribute.local == "href") {
                // "#ref1" is stored as "ref1", the form in which ids are keyed, so resolve() can
                // look it up directly.
                element->href = QString::fromUtf8(value.startsWith('#') ? value.sliced(1) : value);
                // Lets the reader of the answer tell an independent value, which some reference
                // points to, from the answer struct.
                doc.referenced.insert(element->href);
            } else if (attribute.nameSpace == xsiNs && attribute.local == "type") {
                element->xsiType = qualifiedName(value);
            } else if (attribute.nameSpace == xsiNs && attribute.local == "nil") {
                element->nil = xmlBoolean(value).value_or(false);
            } else if (attribute.nameSpace == encodingNs && attribute.local == "root") {
                if (const std::optional<bool> root = xmlBoolean(value))
                    element->root = *root ? SoapElement::Root::Yes : SoapElement::Root::No;
            }
        }
        // The length of the parent's text so far. In "ab<c/>d" the child c gets 2, so
        // textContent() puts its text between "ab" and "d".
        element->textPosition = open.back()->text.size();
        // Taken before the move below empties the unique_ptr.
        SoapElement *raw = element.get();
        if (!raw->id.isEmpty() && !doc.ids.contains(raw->id))
            doc.ids.insert(raw->id, raw);
        open.back()->children.push_back(std::move(element));
        open.push_back(raw);
    }

    // The Body has depth 2 and is alone on the stack, its child has depth 3 with two entries: the
    // size equals depth - 1 whenever the closing element was pushed. The test must come before the
    // depth is lowered.
    void endElement()
    {
        if (!noteEvent())
            return;
        // Elements outside the Body were never opened here.
        if (!open.empty() && qsizetype(open.size()) == depth - 1)
            open.pop_back();
        --depth;
    }

    // Expat may split one run of text over several calls, hence the append. The text has no
    // terminating null; size counts its bytes.
    void characters(const char *text, int size)
    {
        if (!noteEvent())
            return;
        if (!open.empty())
            open.back()->text.append(text, size);
    }

    // A null prefix means the default namespace. A null uri, from xmlns="", still pushes an empty
    // entry: it hides the outer default, and endNamespace() has one entry to pop for each
    // declaration.
    void startNamespace(const char *prefix, const char *uri)
    {
        if (!noteEvent())
            return;
        if (++namespacesInScope > SoapLimits::MaxNamespaces)
            return refuse(SoapDocument::Problem::TooManyNamespaces);
        const QByteArray key = prefix ? QByteArray(prefix) : QByteArray();
        bindings[key].push_back(uri ? intern(QByteArrayView(uri, qsizetype(std::strlen(uri)))) : QString());
    }

    void endNamespace(const char *prefix)
    {
        if (!noteEvent())
            return;
        --namespacesInScope;
        const auto found = bindings.find(prefix ? QByteArray::fromRawData(prefix, qsizetype(std::strlen(prefix))) : QByteArray());
        if (found != bindings.end() && !found->empty())
            found->pop_back();
    }

    // The name is kept as the detail because raiseUnusable() uses it to recognise an HTML page.
    void doctype(const char *name)
    {
        // SOAP forbids a DTD; refusing it before its declarations also keeps entity expansion out.
        refuse(SoapDocument::Problem::Dtd, QString::fromUtf8(name));
    }

    void notWellFormed()
    {
        refuse(SoapDocument::Problem::NotWellFormed,
               QString::fromLatin1(XML_ErrorString(XML_GetErrorCode(parser))));
    }
};

namespace {

// The pointer is the one the constructor gives to XML_SetUserData.
SoapTreeBuilder::State &stateOf(void *userData)
{
    return *static_cast<SoapTreeBuilder::State *>(userData);
}

extern "C" {
void XMLCALL onStartElement(void *state, const XML_Char *name, const XML_Char **attributes)
{
    stateOf(state).startElement(name, attributes);
}
void XMLCALL onEndElement(void *state, const XML_Char *)
{
    stateOf(state).endElement();
}
void XMLCALL onCharacters(void *state, const XML_Char *text, int size)
{
    stateOf(state).characters(text, size);
}
void XMLCALL onStartNamespace(void *state, const XML_Char *prefix, const XML_Char *uri)
{
    stateOf(state).startNamespace(prefix, uri);
}
void XMLCALL onEndNamespace(void *state, const XML_Char *prefix)
{
    stateOf(state).endNamespace(prefix);
}
void XMLCALL onDoctype(void *state, const XML_Char *name, const XML_Char *, const XML_Char *, int)
{
    stateOf(state).doctype(name);
}
void XMLCALL onOtherMarkup(void *state, const XML_Char *, int)
{
    stateOf(state).noteEvent();
}
// The content is dropped, but the event must be noted, or a long run of short comments would look
// like one piece of markup that never ends.
void XMLCALL onComment(void *state, const XML_Char *)
{
    stateOf(state).noteEvent();
}
void XMLCALL onProcessingInstruction(void *state, const XML_Char *, const XML_Char *)
{
    stateOf(state).noteEvent();
}
} // extern "C"

} // namespace

SoapTreeBuilder::SoapTreeBuilder()
    : d(std::make_unique<State>())
{
    // The encoding is the document's own (UTF-8 when it declares none); names come as namespace and local part.
    d->parser = XML_ParserCreateNS(nullptr, NameSeparator);
    // Throwing here skips the destructor, so XML_ParserFree is not reached; the unique_ptr still
    // frees the state.
    if (!d->parser)
        throw std::bad_alloc();
    // The state lives on the heap and the builder cannot be copied, so this address stays valid as
    // long as the parser.
    XML_SetUserData(d->parser, d.get());
    XML_SetElementHandler(d->parser, onStartElement, onEndElement);
    XML_SetCharacterDataHandler(d->parser, onCharacters);
    XML_SetNamespaceDeclHandler(d->parser, onStartNamespace, onEndNamespace);
    XML_SetStartDoctypeDeclHandler(d->parser, onDoctype);
    XML_SetCommentHandler(d->parser, onComment);
    XML_SetProcessingInstructionHandler(d->parser, onProcessingInstruction);
    // Whatever else the document holds (its declaration, blanks around the root) is an event too; the
    // expanding form leaves the character references to the character handler.
    XML_SetDefaultHandlerExpand(d->parser, onOtherMarkup);
}

SoapTreeBuilder::~SoapTreeBuilder()
{
    XML_ParserFree(d->parser);
}

// Input of 2.5 MiB is parsed as pieces of 1, 1 and 0.5 MiB, with the checks after each. Once a
// document is refused, every later call returns false without parsing.
bool SoapTreeBuilder::write(QByteArrayView bytes)
{
    while (!d->refused && !bytes.isEmpty()) {
        const QByteArrayView piece = bytes.first(std::min(bytes.size(), MaxPiece));
        bytes = bytes.sliced(piece.size());
        d->fed += piece.size();
        if (XML_Parse(d->parser, piece.data(), int(piece.size()), XML_FALSE) != XML_STATUS_OK)
            d->notWellFormed();
        // A tag, comment or instruction that has not ended within the bound never will.
        else if (d->fed - d->lastEventEnd > SoapLimits::MaxMarkupBytes)
            d->refuse(SoapDocument::Problem::MarkupTooLong);
    }
    return !d->refused;
}

// The empty final call tells expat that the input is over, which turns an element left open, or no
// input at all, into an error. The tree is moved out, so this is to be called once, after the last
// write().
SoapDocument SoapTreeBuilder::finish()
{
    if (!d->refused && XML_Parse(d->parser, nullptr, 0, XML_TRUE) != XML_STATUS_OK)
        d->notWellFormed();
    if (!d->refused && (!d->sawEnvelope || !d->doc.body))
        d->refuse(SoapDocument::Problem::NotSoap);
    // Moving the document moves only the pointer to the Body; the elements stay where they are, so
    // the pointers in ids remain valid.
    SoapDocument doc = std::move(d->doc);
    // A refused document keeps its problem, detail and position but no half-built tree; ids must
    // go along with the body that its pointers lead into.
    if (doc.problem != SoapDocument::Problem::None) {
        doc.body.reset();
        doc.ids.clear();
        doc.referenced.clear();
    }
    // The elements now belong to the returned document or are gone, so no pointer to them may stay
    // here.
    d->open.clear();
    return doc;
}
