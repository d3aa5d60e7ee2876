// ConfigurateurZembrel: character data of XML content, checked and decoded byte for byte as the parser would.
// SPDX-License-Identifier: MIT
#include "soap/internal/XmlTextDecoder.h"

#include <array>
#include <cstring>

namespace {

// Bytes that stand for themselves in character data: printable ASCII and tab, but for the few that start
// something ('<', '&'), may end "]]>" (']', '>'), or need a look at the next byte (CR); LF is counted.
constexpr std::array<bool, 256> plainBytes()
{
    std::array<bool, 256> plain {};
    for (int c = 0x20; c < 0x7F; ++c)
        plain[c] = true;
    plain[0x7F] = true;
    plain['\t'] = true;
    for (char c : {'<', '&', ']', '>'})
        plain[static_cast<unsigned char>(c)] = false;
    return plain;
}
constexpr std::array<bool, 256> Plain = plainBytes();

bool isXmlChar(char32_t c)
{
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD)
        || (c >= 0x10000 && c <= 0x10FFFF);
}

void writeUtf8(char32_t c, char *&out)
{
    if (c < 0x80) {
        *out++ = char(c);
    } else if (c < 0x800) {
        *out++ = char(0xC0 | (c >> 6));
        *out++ = char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        *out++ = char(0xE0 | (c >> 12));
        *out++ = char(0x80 | ((c >> 6) & 0x3F));
        *out++ = char(0x80 | (c & 0x3F));
    } else {
        *out++ = char(0xF0 | (c >> 18));
        *out++ = char(0x80 | ((c >> 12) & 0x3F));
        *out++ = char(0x80 | ((c >> 6) & 0x3F));
        *out++ = char(0x80 | (c & 0x3F));
    }
}

// Length of the UTF-8 sequence a lead byte starts, 0 when it starts none.
int sequenceLength(unsigned char lead)
{
    if (lead >= 0xC2 && lead <= 0xDF)
        return 2;
    if (lead >= 0xE0 && lead <= 0xEF)
        return 3;
    if (lead >= 0xF0 && lead <= 0xF4)
        return 4;
    return 0;
}

bool isHex(unsigned char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

int hexValue(unsigned char c)
{
    return c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10;
}

bool isNameByte(unsigned char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-'
        || c == '.' || c == ':';
}

constexpr char32_t Saturated = 0x110000; // above any character: a reference past it is refused

} // namespace

void XmlTextDecoder::restart()
{
    // A run of text ends at markup, which the parser has checked: nothing may be left open across it.
    m_closingBrackets = 0;
    m_column = 0;
    m_lineEndInRun = false;
}

void XmlTextDecoder::lineEnd()
{
    ++m_lines;
    m_column = 0;
    m_lineEndInRun = true;
}

XmlTextDecoder::Stop XmlTextDecoder::fail(const char *error)
{
    m_error = error;
    return Stop::Error;
}

bool XmlTextDecoder::emitCodePoint(char32_t code, char *&out)
{
    if (!isXmlChar(code))
        return false;
    writeUtf8(code, out);
    return true;
}

bool XmlTextDecoder::finishSequence(char *&out)
{
    const unsigned char *s = m_sequence;
    const int size = m_sequenceSize;
    char32_t code = 0;
    if (size == 2)
        code = char32_t(s[0] & 0x1F) << 6 | (s[1] & 0x3F);
    else if (size == 3)
        code = char32_t(s[0] & 0x0F) << 12 | char32_t(s[1] & 0x3F) << 6 | (s[2] & 0x3F);
    else
        code = char32_t(s[0] & 0x07) << 18 | char32_t(s[1] & 0x3F) << 12 | char32_t(s[2] & 0x3F) << 6 | (s[3] & 0x3F);
    m_sequenceSize = 0;
    m_sequenceNeeded = 0;
    // Overlong forms are no characters; isXmlChar leaves out surrogates, U+FFFE, U+FFFF and what is past U+10FFFF.
    const char32_t shortest = size == 2 ? 0x80 : size == 3 ? 0x800 : 0x10000;
    if (code < shortest || !isXmlChar(code))
        return false;
    for (int i = 0; i < size; ++i)
        *out++ = char(s[i]);
    return true;
}

// One byte that is not plain, or any byte while a reference or a sequence is open.
bool XmlTextDecoder::step(unsigned char byte, char *&out)
{
    // The parser places a broken character at its first byte, a reference that names no character at its '&', and
    // a reference broken in its syntax at the byte that breaks it.
    const auto atItem = [this] {
        m_column = m_itemColumn;
        return false;
    };
    if (m_sequenceNeeded) {
        if ((byte & 0xC0) != 0x80)
            return atItem();
        m_sequence[m_sequenceSize++] = byte;
        return m_sequenceSize < m_sequenceNeeded || finishSequence(out) || atItem();
    }
    // Every byte of a reference is one column; a byte that breaks its syntax is where the error stands.
    const auto atByte = [this] {
        --m_column;
        return false;
    };
    if (m_reference != Reference::None)
        ++m_column;
    switch (m_reference) {
    case Reference::None:
        break;
    case Reference::Amp:
        if (byte == '#') {
            m_reference = Reference::Hash;
            return true;
        }
        if (byte >= 0x80)
            return atItem(); // may start a name, which no entity of the document bears
        if (!isNameByte(byte) || (byte >= '0' && byte <= '9') || byte == '-' || byte == '.')
            return atByte();
        m_reference = Reference::Name;
        m_name[0] = char(byte);
        m_nameSize = 1;
        return true;
    case Reference::Name: {
        if (byte != ';') {
            // No predefined entity is longer; any other name is undefined in a document without a DTD.
            if (byte >= 0x80 || (isNameByte(byte) && m_nameSize == int(sizeof m_name)))
                return atItem();
            if (!isNameByte(byte))
                return atByte();
            m_name[m_nameSize++] = char(byte);
            return true;
        }
        m_reference = Reference::None;
        const QByteArrayView name(m_name, m_nameSize);
        char value = 0;
        if (name == "lt")
            value = '<';
        else if (name == "gt")
            value = '>';
        else if (name == "amp")
            value = '&';
        else if (name == "quot")
            value = '"';
        else if (name == "apos")
            value = '\'';
        else
            return atItem();
        *out++ = value;
        return true;
    }
    case Reference::Hash:
        if (byte == 'x') {
            m_reference = Reference::HexStart;
            return true;
        }
        if (byte < '0' || byte > '9')
            return atByte();
        m_reference = Reference::Decimal;
        m_value = byte - '0';
        return true;
    case Reference::Decimal:
        if (byte == ';') {
            m_reference = Reference::None;
            return emitCodePoint(m_value, out) || atItem();
        }
        if (byte < '0' || byte > '9')
            return atByte();
        m_value = std::min<char32_t>(m_value * 10 + (byte - '0'), Saturated);
        return true;
    case Reference::HexStart:
    case Reference::Hex:
        if (byte == ';' && m_reference == Reference::Hex) {
            m_reference = Reference::None;
            return emitCodePoint(m_value, out) || atItem();
        }
        if (!isHex(byte))
            return atByte();
        m_value = m_reference == Reference::HexStart ? char32_t(hexValue(byte))
                                                     : std::min<char32_t>(m_value * 16 + hexValue(byte), Saturated);
        m_reference = Reference::Hex;
        return true;
    }

    m_closingBrackets = byte == ']' ? m_closingBrackets + 1 : 0;
    switch (byte) {
    case '&':
        m_reference = Reference::Amp;
        m_itemColumn = m_column++;
        return true;
    case ']':
        *out++ = ']';
        ++m_column;
        return true;
    case '>':
        return true; // written and counted by the caller, which checked for "]]>"
    case '\n':
        lineEnd();
        *out++ = '\n';
        return true;
    default:
        break;
    }
    if (byte >= 0x80) {
        m_sequenceNeeded = sequenceLength(byte);
        if (!m_sequenceNeeded)
            return false;
        m_sequence[0] = byte;
        m_sequenceSize = 1;
        m_itemColumn = m_column++;
        return true;
    }
    return false; // a control character
}

XmlTextDecoder::Stop XmlTextDecoder::decode(QByteArrayView in, qsizetype &consumed, QByteArray *into)
{
    // Written in place: the text never grows by more than the input, but for a character or a reference that began
    // in the piece before.
    QByteArray &target = into ? *into : m_discarded;
    const qsizetype base = into ? target.size() : 0;
    // A new text gets room for this piece alone: grown, its block would be rounded up to the next power of two,
    // and the tree, which keeps it squeezed, would leave the rest of each block as a hole in the heap.
    if (target.capacity() < base + in.size() + 8 && base == 0)
        target.reserve(in.size() + 8);
    target.resize(base + in.size() + 8);
    char *out = target.data() + base;
    const auto finish = [&](Stop stop) {
        target.resize(out - target.constData());
        return stop;
    };

    const auto *bytes = reinterpret_cast<const unsigned char *>(in.data());
    const qsizetype size = in.size();
    qsizetype i = 0;
    consumed = 0;
    while (i < size) {
        if (m_pendingCr) {
            // CR LF and a lone CR are both one LF.
            m_pendingCr = false;
            lineEnd();
            *out++ = '\n';
            if (bytes[i] == '\n') {
                ++i;
                continue;
            }
        }
        if (m_reference == Reference::None && !m_sequenceNeeded) {
            const qsizetype start = i;
            while (i < size && Plain[bytes[i]])
                ++i;
            if (i > start) {
                m_closingBrackets = 0;
                m_column += i - start;
                std::memcpy(out, in.data() + start, i - start);
                out += i - start;
                if (i == size)
                    break;
            }
            const unsigned char byte = bytes[i];
            if (byte == '<') {
                consumed = i;
                return finish(Stop::Markup);
            }
            if (byte == '\r') {
                m_closingBrackets = 0;
                m_pendingCr = true;
                ++i;
                continue;
            }
            if (byte == '>') {
                if (m_closingBrackets >= 2)
                    return consumed = i, finish(fail("']]>' in content"));
                m_closingBrackets = 0;
                *out++ = '>';
                ++m_column;
                ++i;
                continue;
            }
            // The references a quote is full of, whole in this piece: read at once.
            if (byte == '&' && size - i >= 4 && bytes[i + 3] == ';' && bytes[i + 2] == 't'
                && (bytes[i + 1] == 'l' || bytes[i + 1] == 'g')) {
                m_closingBrackets = 0;
                *out++ = bytes[i + 1] == 'l' ? '<' : '>';
                m_column += 4;
                i += 4;
                continue;
            }
        } else if (bytes[i] == '<') {
            if (m_sequenceNeeded)
                m_column = m_itemColumn;
            return consumed = i,
                   finish(fail(m_reference != Reference::None ? "unterminated reference" : "invalid UTF-8"));
        }
        if (!step(bytes[i], out))
            return consumed = i,
                   finish(fail(m_sequenceNeeded || bytes[i] >= 0x80 ? "invalid UTF-8 or character"
                                                                    : "invalid character or reference"));
        ++i;
    }
    consumed = size;
    return finish(Stop::EndOfInput);
}
