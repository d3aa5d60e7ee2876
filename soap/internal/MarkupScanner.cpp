// ConfigurateurZembrel: where each item of markup ends in an XML byte stream, so that the text between can be read
// apart from the parser.
// SPDX-License-Identifier: MIT
#include "soap/internal/MarkupScanner.h"

#include <algorithm>

namespace {

// Tells what a '<' opens and finds the byte after that item's closing '>', even when the document
// arrives in pieces. kindOf() classifies the first bytes, start() resets the state for that kind,
// and end() is then fed the following bytes piece by piece until it returns something other than
// -1. depthChange() means something only after that, as it reads what end() recorded. countsOf()
// and declaredEncoding() keep no state and work on text already collected.
const QByteArrayView CommentOpening = "<!--";
const QByteArrayView CdataOpening = "<![CDATA[";

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

} // namespace

// Unknown asks for more bytes: "<![CD" could still become a CDATA section, while "<!D" matches
// neither opening and is Other at once.
MarkupScanner::Kind MarkupScanner::kindOf(QByteArrayView head)
{
    if (head.size() < 2)
        return Kind::Unknown;
    if (head[1] == '?')
        return Kind::Instruction;
    if (head[1] != '!')
        return Kind::Tag;
    if (head.size() >= 4 && head[2] == '-' && head[3] == '-')
        return Kind::Comment; // the most frequent after tags, told without a comparison
    for (const QByteArrayView opening : {CommentOpening, CdataOpening}) {
        if (head.size() < opening.size() && opening.startsWith(head))
            return Kind::Unknown;
        if (head.startsWith(opening))
            return opening == CommentOpening ? Kind::Comment : Kind::Cdata;
    }
    return Kind::Other;
}

qsizetype MarkupScanner::openingSize(Kind kind)
{
    switch (kind) {
    case Kind::Instruction:
        return 2;
    case Kind::Comment:
        return CommentOpening.size();
    case Kind::Cdata:
        return CdataOpening.size();
    default:
        return 1;
    }
}

// The result is a view into `d`, so it is valid only as long as those bytes are.
std::optional<QByteArrayView> MarkupScanner::declaredEncoding(QByteArrayView d)
{
    if (!d.startsWith("<?xml") || d.size() < 6 || !isBlank(d[5]))
        return std::nullopt; // a processing instruction, no declaration
    const qsizetype at = d.indexOf("encoding");
    if (at < 0)
        return std::nullopt;
    // 8 is the length of "encoding"; either quote character may open the name, and the same one
    // must close it.
    qsizetype quoteAt = at + 8;
    while (quoteAt < d.size() && d[quoteAt] != '"' && d[quoteAt] != '\'')
        ++quoteAt;
    const qsizetype end = quoteAt < d.size() ? d.indexOf(d[quoteAt], quoteAt + 1) : -1;
    if (end < 0)
        return d.sliced(at);
    return d.sliced(quoteAt + 1, end - quoteAt - 1);
}

// Each opening quote marks one value. For <a xmlns:x="urn:b" c="1"> this gives one attribute and a
// longest namespace of 5.
MarkupScanner::TagCounts MarkupScanner::countsOf(QByteArrayView tag)
{
    TagCounts counts;
    for (qsizetype at = 0; at < tag.size(); ++at) {
        if (tag[at] != '"' && tag[at] != '\'')
            continue;
        const qsizetype close = tag.indexOf(tag[at], at + 1);
        const qsizetype valueSize = (close < 0 ? tag.size() : close) - at - 1;
        // Back over "=", the blanks around it and the name.
        qsizetype nameEnd = at;
        while (nameEnd > 0 && (isBlank(tag[nameEnd - 1]) || tag[nameEnd - 1] == '='))
            --nameEnd;
        qsizetype nameStart = nameEnd;
        // Stopping at a quote too keeps the name apart from a preceding value when no blank
        // separates them.
        while (nameStart > 0 && !isBlank(tag[nameStart - 1]) && tag[nameStart - 1] != '"' && tag[nameStart - 1] != '\''
            && tag[nameStart - 1] != '<')
            --nameStart;
        const QByteArrayView name = tag.sliced(nameStart, nameEnd - nameStart);
        if (name == "xmlns" || name.startsWith("xmlns:"))
            counts.longestNamespace = std::max(counts.longestNamespace, valueSize);
        else
            ++counts.attributes;
        if (close < 0)
            break;
        // Jumps to the closing quote, so a quote of the other sort inside the value starts
        // nothing.
        at = close;
    }
    return counts;
}

void MarkupScanner::start(Kind kind, QByteArrayView head)
{
    m_kind = kind;
    m_quote = 0;
    m_endTag = kind == Kind::Tag && head.size() >= 2 && head[1] == '/';
    m_lastInTag = 0;
    m_previous[0] = m_previous[1] = 0;
}

int MarkupScanner::depthChange() const
{
    if (m_kind != Kind::Tag)
        return 0;
    return m_endTag ? -1 : m_lastInTag == '/' ? 0 : 1;
}

// A position counts from the start of this piece, not of the item.
qsizetype MarkupScanner::end(QByteArrayView bytes)
{
    if (m_kind == Kind::Tag) {
        for (qsizetype i = 0; i < bytes.size(); ++i) {
            const char c = bytes[i];
            if (m_quote) {
                if (c == m_quote)
                    m_quote = 0;
            } else if (c == '"' || c == '\'') {
                // Kept in a member because a value may run into the next piece; a '>' inside it
                // does not end the tag.
                m_quote = c;
            } else if (c == '>') {
                return i + 1;
            } else {
                // Quoted bytes never get here, so the slash in <a b="x/"> does not make an empty
                // element.
                m_lastInTag = c;
            }
        }
        return -1;
    }
    // "-->", "?>" or "]]>", made of bytes after the item's opening only: "<!-->" opens a comment, no more.
    const char mark = m_kind == Kind::Comment ? '-' : m_kind == Kind::Instruction ? '?' : ']';
    const bool twoMarks = m_kind != Kind::Instruction;
    auto before = [&](qsizetype at, int back) { // the byte `back` places before `at`; 0 before the opening
        // With "--" in the last piece and ">" first in this one, `at` is 0 and both dashes come
        // from m_previous.
        return at - back >= 0 ? bytes[at - back] : m_previous[2 - (back - at)];
    };
    for (qsizetype from = 0;;) {
        const qsizetype at = bytes.indexOf('>', from);
        if (at < 0)
            break;
        if (before(at, 1) == mark && (!twoMarks || before(at, 2) == mark))
            return at + 1;
        from = at + 1;
    }
    if (bytes.size() >= 2) {
        m_previous[0] = bytes[bytes.size() - 2];
        m_previous[1] = bytes[bytes.size() - 1];
    } else if (bytes.size() == 1) {
        // A one-byte piece shifts the pair, so a terminator fed byte by byte is still found; an
        // empty piece leaves it alone.
        m_previous[0] = m_previous[1];
        m_previous[1] = bytes[0];
    }
    return -1;
}
