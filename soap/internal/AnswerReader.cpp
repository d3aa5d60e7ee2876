// ConfigurateurZembrel: turns a SOAP answer into the operation's result, or raises its fault.
// SPDX-License-Identifier: MIT
#include "soap/internal/AnswerReader.h"

#include "platform/core/BoundedText.h"
#include "soap/InvRegistry.h"
#include "soap/Remotable.h"
#include "soap/SoapErrors.h"
#include "soap/internal/SoapNames.h"
#include "soap/internal/SoapTree.h"

using namespace Qt::Literals::StringLiterals;

namespace {

// Without the blanks of XML around it (space, tab, CR, LF), as XML Schema collapses a boolean or a number: a no-break
// space is no blank there.
QString xmlTrimmed(const QString &text)
{
    const auto blank = [](QChar c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; };
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && blank(text.at(start)))
        ++start;
    while (end > start && blank(text.at(end - 1)))
        --end;
    return text.sliced(start, end - start);
}

// Owns a record or fault object made from its TypeInfo until it is handed over.
class Made
{
public:
    explicit Made(const TypeInfo &type)
        : m_type(type)
        , m_object(type.create())
    {
    }
    ~Made()
    {
        if (m_object)
            m_type.destroy(m_object);
    }
    Made(const Made &) = delete;
    Made &operator=(const Made &) = delete;

    void *get() const { return m_object; }
    void *release() { return std::exchange(m_object, nullptr); }

private:
    const TypeInfo &m_type;
    void *m_object;
};

class ValueReader
{
public:
    explicit ValueReader(const SoapDocument &doc)
        : m_doc(doc)
    {
    }

    QVariant read(const SoapElement &element, const TypeInfo &type) const
    {
        const SoapElement &value = m_doc.resolve(element);
        switch (type.kind) {
        case TypeKind::String:
            return value.nil ? QString() : value.textContent();
        case TypeKind::Boolean:
            return readBoolean(xmlTrimmed(value.textContent()));
        case TypeKind::Integer:
            return readInteger(xmlTrimmed(value.textContent()));
        case TypeKind::Enumeration: {
            const QString name = value.textContent().trimmed();
            const qsizetype index = type.enumNames.indexOf(name);
            if (index < 0)
                throw SoapError(SoapErrors::invalidEnumeration(name));
            return static_cast<int>(index);
        }
        case TypeKind::Class: {
            if (value.nil)
                return SoapValues::record(nullptr);
            Made object(type);
            fillMembers(value, type, object.get());
            return SoapValues::record(object.release());
        }
        case TypeKind::Fault:
            return {}; // faults are read by the fault path only
        case TypeKind::DynArray:
            return readArray(value, type);
        }
        return {};
    }

    void fillMembers(const SoapElement &value, const TypeInfo &type, void *object) const
    {
        for (const MemberInfo &member : type.members) {
            // A member missing from the answer keeps its default.
            if (const SoapElement *child = value.firstChild(member.name))
                member.write(object, read(*child, *member.type));
        }
    }

private:
    static bool readBoolean(const QString &text)
    {
        if (text == u"true" || text == u"1")
            return true;
        if (text == u"false" || text == u"0")
            return false;
        throw SoapError(SoapErrors::invalidBoolean(text));
    }

    static int readInteger(const QString &text)
    {
        bool ok = false;
        const int number = text.toInt(&ok);
        if (!ok)
            throw SoapError(SoapErrors::invalidInteger(text));
        return number;
    }

    QVariant readArray(const SoapElement &value, const TypeInfo &type) const
    {
        const TypeInfo &element = *type.element;
        if (element.kind != TypeKind::Class) {
            QStringList items;
            for (const auto &child : value.children)
                items.append(read(*child, element).toString());
            return items;
        }
        QList<void *> records;
        try {
            for (const auto &child : value.children)
                records.append(SoapValues::toRecord(read(*child, element)));
        } catch (...) {
            for (void *record : std::as_const(records))
                if (record)
                    element.destroy(record);
            throw;
        }
        return SoapValues::recordList(records);
    }

    const SoapDocument &m_doc;
};

const TypeInfo *faultTypeOf(const SoapElement &detailEntry)
{
    if (detailEntry.xsiType()) {
        const TypeInfo *type = RemClassRegistry()->typeOf(*detailEntry.xsiType());
        if (type && type->kind == TypeKind::Fault)
            return type;
    }
    // PHP may leave the detail untyped: then its element's name and namespace tell.
    for (const TypeInfo *type : RemClassRegistry()->typesOfKind(TypeKind::Fault)) {
        const auto xmlType = RemClassRegistry()->xmlTypeOf(*type);
        if (xmlType && xmlType->name == detailEntry.name && xmlType->nameSpace == detailEntry.nameSpace)
            return type;
    }
    return nullptr;
}

[[noreturn]] void raiseFault(const SoapDocument &doc, const SoapElement &fault)
{
    auto childText = [&](const QString &name) {
        const SoapElement *child = fault.firstChild(name);
        return child ? doc.resolve(*child).textContent().trimmed() : QString();
    };
    // The fault's texts become the user's message: their controls are written out, their lines kept.
    const QString code = Platform::escapedControls(childText(u"faultcode"_s), Platform::LineBreaks::Kept);
    const QString message = Platform::escapedControls(childText(u"faultstring"_s), Platform::LineBreaks::Kept);
    const QString actor = Platform::escapedControls(childText(u"faultactor"_s), Platform::LineBreaks::Kept);

    if (const SoapElement *detail = fault.firstChild(u"detail"_s)) {
        const ValueReader reader(doc);
        for (const auto &entry : doc.resolve(*detail).children) {
            const SoapElement &value = doc.resolve(*entry);
            // PHP writes a nil entry of the declared fault type when the fault has no detail of its own.
            if (value.nil)
                continue;
            const TypeInfo *type = faultTypeOf(value.xsiType() ? value : *entry);
            if (!type)
                continue;
            Made object(*type);
            try {
                reader.fillMembers(value, *type, object.get());
            } catch (const SoapError &) {
                // A detail that cannot be read (a code beyond the integer range) must not hide the fault itself.
                throw ERemotableException(message, code, actor);
            }
            type->initFault(object.get(), message, code, actor);
            type->raise(object.get());
        }
    }
    throw ERemotableException(message, code, actor);
}

// The media type of a Content-Type header, without its parameters.
QString mediaTypeOf(const QByteArray &contentType)
{
    const qsizetype semicolon = contentType.indexOf(';');
    return QString::fromLatin1(semicolon < 0 ? contentType : contentType.first(semicolon)).trimmed().toLower();
}

bool isXmlMediaType(const QString &mediaType)
{
    return mediaType == u"text/xml" || mediaType == u"application/xml" || mediaType.endsWith(u"+xml");
}

[[noreturn]] void raiseUnusable(const SoapDocument &doc, const HttpAnswer &answer)
{
    // An error page from a proxy or a broken server: the HTTP status, or else its media type, says more than the
    // body. An HTML page's <!DOCTYPE html> is no attack on the reader.
    const bool dtd = doc.problem == SoapDocument::Problem::Dtd;
    const bool htmlPage = dtd && doc.problemDetail.compare(u"html"_s, Qt::CaseInsensitive) == 0;
    const QString mediaType = mediaTypeOf(answer.contentType);
    if (answer.status != 200 && (!dtd || htmlPage))
        throw HttpTransportError(SoapErrors::httpStatus(answer.url.toString(), answer.status, answer.reason));
    if (!mediaType.isEmpty() && (htmlPage || (!dtd && !isXmlMediaType(mediaType))))
        throw SoapError(SoapErrors::notSoapAnswer(mediaType));
    switch (doc.problem) {
    case SoapDocument::Problem::Dtd:
        throw SoapError(htmlPage ? SoapErrors::notSoapEnvelope() : SoapErrors::dtdRefused());
    case SoapDocument::Problem::TooDeep:
        throw SoapError(SoapErrors::tooDeep());
    case SoapDocument::Problem::TooManyElements:
        throw SoapError(SoapErrors::tooManyElements(SoapLimits::MaxElements));
    case SoapDocument::Problem::TooManyAttributes:
        throw SoapError(SoapErrors::tooManyAttributes(SoapLimits::MaxAttributes));
    case SoapDocument::Problem::TooManyNamespaces:
        throw SoapError(SoapErrors::tooManyNamespaces(SoapLimits::MaxNamespaces));
    case SoapDocument::Problem::MarkupTooLong:
        throw SoapError(SoapErrors::markupTooLong(SoapLimits::MaxMarkupBytes / (1024 * 1024)));
    case SoapDocument::Problem::NamespaceTooLong:
        throw SoapError(SoapErrors::namespaceTooLong(SoapLimits::MaxNamespaceBytes));
    case SoapDocument::Problem::TooManyPrefixes:
        throw SoapError(SoapErrors::tooManyPrefixes(SoapLimits::MaxPrefixes));
    case SoapDocument::Problem::TooManyAttributeNames:
        throw SoapError(SoapErrors::tooManyAttributeNames(SoapLimits::MaxAttributeNames));
    case SoapDocument::Problem::NotWellFormed:
        throw SoapError(SoapErrors::notWellFormed(doc.problemDetail, doc.line, doc.column));
    case SoapDocument::Problem::ProcessingInstruction:
        throw SoapError(SoapErrors::processingInstruction(doc.problemDetail));
    case SoapDocument::Problem::UnknownEncoding:
        throw SoapError(SoapErrors::unknownEncoding(doc.problemDetail));
    case SoapDocument::Problem::NotSoap:
    case SoapDocument::Problem::None:
        break;
    }
    throw SoapError(SoapErrors::notSoapEnvelope());
}

// The answer struct: the entry that SOAP-ENC:root names, else the first entry that is neither marked as no root
// nor an independent value that a reference points to.
const SoapElement *answerEntryOf(const SoapDocument &doc)
{
    const SoapElement *firstUnmarked = nullptr;
    for (const auto &child : doc.body->children) {
        if (child->root == SoapElement::Root::Yes)
            return child.get();
        const bool referenced = !child->id().isEmpty() && doc.referenced.contains(child->id());
        if (!firstUnmarked && child->root == SoapElement::Root::Unmarked && !referenced)
            firstUnmarked = child.get();
    }
    return firstUnmarked;
}

} // namespace

namespace AnswerReader {

QVariant readResult(const HttpAnswer &answer, const RegisteredInterface &iface, const OperationInfo &operation)
{
    return readResult(answer, SoapTree::parse(answer.body), iface, operation);
}

QVariant readResult(
    const HttpAnswer &answer, const SoapDocument &doc, const RegisteredInterface &, const OperationInfo &operation)
{
    if (doc.problem != SoapDocument::Problem::None)
        raiseUnusable(doc, answer);
    // A receiver that does not understand a header meant for it must not act on the message, as SOAP 1.1 says,
    // a fault among the rest.
    if (doc.mandatoryHeader)
        throw SoapError(
            SoapErrors::mustUnderstandHeader(doc.mandatoryHeader->qualifiedName, doc.mandatoryHeader->nameSpace));

    // A fault wins wherever it stands among the entries.
    for (const auto &child : doc.body->children) {
        if (child->nameSpace == SoapNames::envelope() && child->name == u"Fault")
            raiseFault(doc, doc.resolve(*child));
    }
    if (answer.status != 200)
        throw HttpTransportError(SoapErrors::httpStatus(answer.url.toString(), answer.status, answer.reason));
    if (!operation.result)
        return {};
    const SoapElement *answerStruct = answerEntryOf(doc);
    if (!answerStruct)
        throw SoapError(SoapErrors::noResult(operation.name));
    const SoapElement &resolved = doc.resolve(*answerStruct);
    if (resolved.children.empty())
        throw SoapError(SoapErrors::noResult(operation.name));
    return ValueReader(doc).read(*resolved.children.front(), *operation.result);
}

} // namespace AnswerReader
