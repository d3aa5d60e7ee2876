// ConfigurateurZembrel: where each item of markup ends in an XML byte stream, so that the text between can be read
// apart from the parser.
// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <optional>

/**
 * Finds the end of a tag, comment, processing instruction or CDATA section in a document of an encoding that
 * keeps ASCII as it is, in pieces of any size. It judges nothing: the parser that is given the same bytes does.
 */
class MarkupScanner
{
public:
    enum class Kind {
        Unknown, // not yet told by the bytes so far
        Tag,
        Comment,
        Instruction,
        Cdata,
        Other, // a DTD, or what is no markup: for the parser alone
    };

    /** What `head`, a '<' and the bytes after it, starts. */
    static Kind kindOf(QByteArrayView head);
    /** Bytes of `kind`'s opening: "<", "<?", "<!--" or "<![CDATA[". */
    static qsizetype openingSize(Kind kind);
    /** The encoding an XML declaration names; none when it names none or is no declaration, and the rest of it
     *  when the name's quote is not closed. */
    static std::optional<QByteArrayView> declaredEncoding(QByteArrayView declaration);

    struct TagCounts
    {
        qsizetype attributes = 0; // other than namespace declarations
        qsizetype longestNamespace = 0; // the longest value of a namespace declaration, in bytes as written
    };
    /** What a whole tag holds, told from its quoted values and the names before them. */
    static TagCounts countsOf(QByteArrayView tag);

    /** Starts an item of `kind` whose opening is `head` (a tag's opening: its '<' and the byte after it). */
    void start(Kind kind, QByteArrayView head);
    /** Where the item ends in `bytes`, the bytes that follow what was scanned: just after its '>', or -1. */
    qsizetype end(QByteArrayView bytes);
    Kind kind() const { return m_kind; }
    /** Of a tag that has ended: 1 for a start tag, -1 for an end tag, 0 for an empty element. */
    int depthChange() const;

private:
    Kind m_kind = Kind::Unknown;
    char m_quote = 0; // of an attribute value open in a tag
    bool m_endTag = false;
    char m_lastInTag = 0; // the last byte outside a quoted value: '/' before '>' makes an empty element
    char m_previous[2] = {}; // the two bytes before, in a comment, instruction or CDATA section
};
