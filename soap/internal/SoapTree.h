// ConfigurateurZembrel: the body of a SOAP answer as a small tree, with its multi-reference values indexed.
// SPDX-License-Identifier: MIT
#pragma once

#include "soap/RemClassRegistry.h"

#include <QByteArray>
#include <QHash>
#include <QSet>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

struct SoapElement
{
    /** SOAP-ENC:root, a boolean that says whether an entry of the Body is the answer itself. */
    enum class Root : quint8 {
        Unmarked,
        Yes,
        No,
    };

    /** The attributes of SOAP encoding that name or type a value. Most elements have none: kept apart, so that an
     *  answer of many small elements costs less. */
    struct Marks
    {
        QString id;
        QString href; // as written: "#id" points to a value of this message, anything else is an external reference
        std::optional<XmlTypeName> xsiType;
        mutable const SoapElement *resolved = nullptr; // where the href leads, once followed
    };

    /** A long text arrives with its start already converted: the first `bytes` bytes of it, as `text`. */
    struct ConvertedStart
    {
        QString text;
        qsizetype bytes = 0;
    };

    QString nameSpace;
    QString name;
    bool nil = false;
    Root root = Root::Unmarked;
    qsizetype textPosition = 0; // where in the parent's text (in UTF-8 bytes) this element stands
    std::vector<std::unique_ptr<SoapElement>> children;

    const QString &id() const { return marks ? marks->id : noText(); }
    const QString &href() const { return marks ? marks->href : noText(); }
    const std::optional<XmlTypeName> &xsiType() const;
    /** The marks, made on first use. */
    Marks &editMarks();

    /** Text of the element and all its descendants, in document order, as UTF-8. */
    QByteArray utf8Text() const;
    /** Text of the element and all its descendants, in document order. */
    QString textContent() const;
    const SoapElement *firstChild(const QString &localName) const;

    // Filled by the tree builder; read through the functions above. A long text arrives with its start already
    // converted (convertedStart) and the rest in `text`.
    std::unique_ptr<Marks> marks;
    mutable QByteArray text;
    mutable std::unique_ptr<ConvertedStart> convertedStart;
    qsizetype convertedBytes() const { return convertedStart ? convertedStart->bytes : 0; }
    // Filled on first use: a value that many references share is converted once, not once per reference. A long
    // text gives its UTF-8 bytes back once converted.
    mutable std::optional<QString> allText;
    // Once an ancestor's text is read, a descendant's is the part of it that textOffset and textLength say.
    mutable const SoapElement *textOwner = nullptr;
    mutable qsizetype textOffset = 0;
    mutable qsizetype textLength = 0;

private:
    static const QString &noText();
};

struct SoapDocument
{
    enum class Problem {
        None,
        NotWellFormed,
        NotSoap,
        Dtd,
        TooDeep,
        TooManyElements,
        TooManyAttributes,
        TooManyNamespaces,
        MarkupTooLong,
        NamespaceTooLong,
        TooManyPrefixes,
        TooManyAttributeNames,
        ProcessingInstruction,
        UnknownEncoding, // problemDetail names it
    };

    Problem problem = Problem::None;
    QString problemDetail;
    qint64 line = 0;
    qint64 column = 0;

    /** A Header entry for this receiver that must be understood: none is known here, so its answer is refused. */
    struct MandatoryHeader
    {
        QString qualifiedName; // prefix:local as the answer writes it, or the local name alone
        QString nameSpace;
        bool operator==(const MandatoryHeader &) const = default;
    };
    std::optional<MandatoryHeader> mandatoryHeader; // the first one

    std::unique_ptr<SoapElement> body; // the Body element
    QHash<QString, const SoapElement *> ids; // every element of the body with an id, the first of each id
    QSet<QString> referenced; // every id that an href of the body points to

    /** Follows href chains to the element that holds the value; raises SoapError on a cycle or a missing id. */
    const SoapElement &resolve(const SoapElement &element) const;
};

namespace SoapLimits {
// Far above any answer of the contract, low enough that no recursion over the tree can overflow and that, with the
// transport's size limit, an answer costs work and memory in proportion to its size however it is shaped or cut
// (about a second and twice its size at most; docs/performance.md gives the figures).
constexpr int MaxDepth = 200;
constexpr qint64 MaxElements = 100'000;
constexpr int MaxAttributes = 1'000; // on one element
constexpr int MaxNamespaces = 1'000; // declared and in scope at one place
constexpr qint64 MaxMarkupBytes = 4 * 1024 * 1024; // one tag, comment or processing instruction
// Expat writes a prefixed attribute's namespace into its name, and keeps its tables of prefixes and of attribute
// names for the whole document: these bound what a tag and a document may make of them.
constexpr qsizetype MaxNamespaceBytes = 4 * 1024; // one namespace name, as written
constexpr qsizetype MaxPrefixes = 100'000; // distinct prefixes in the document, the default namespace included
constexpr qsizetype MaxAttributeNames = 100'000; // distinct attribute names in the document
} // namespace SoapLimits

namespace SoapTree {

/** Reads a whole envelope; never raises: a document that cannot be used says why in `problem`. */
SoapDocument parse(const QByteArray &bytes);

} // namespace SoapTree
