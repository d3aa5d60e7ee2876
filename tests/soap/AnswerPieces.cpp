// ConfigurateurZembrel tests: an answer fed to the tree builder in pieces, and the same answer read by expat alone.
// SPDX-License-Identifier: MIT
#include "tests/soap/AnswerPieces.h"

#include "soap/internal/SingleByteEncodings.h"
#include "soap/internal/SoapNames.h"
#include "soap/internal/SoapTreeBuilder.h"

#include <QHash>
#include <QMap>
#include <QRandomGenerator>

#include <expat.h>

#include <cstring>
#include <vector>

namespace {

// Turns one SOAP answer into comparable text by two separate routes. In built(), slices of the
// answer go through SoapTreeBuilder and BuiltWriter walks the finished tree; in expected(), the
// whole answer goes to expat, whose callbacks fill a Reference that prints itself. Both routes
// number elements in document order from the Body at 0 and share elementHead() and shown(), so a
// difference in the text comes from the reading and not from the formatting. The two cut functions
// supply the positions at which built() slices.
constexpr char Separator = '\x01';

// Every byte shown, so that a difference in a control or a line end is seen in the failure's message.
QByteArray shown(QByteArrayView text)
{
    QByteArray out;
    for (const char c : text) {
        // Without the cast, a platform with signed char would see the UTF-8 byte 0xc3 as negative,
        // hence below 0x20, and escape it as a control.
        const auto byte = static_cast<unsigned char>(c);
        // Brackets and the backslash are escaped because the output uses them itself: the text
        // "a]" becomes "a\x5d", so it cannot be taken for the end of a text run.
        if (byte < 0x20 || c == '[' || c == ']' || c == '\\')
            out += "\\x" + QByteArray::number(byte, 16).rightJustified(2, '0');
        else
            out += c;
    }
    return out;
}

// `root` has three states: above zero prints " root", below zero " no-root", and zero prints
// nothing because the mark is absent. An id or href that is empty prints like a missing one.
// Example: <{urn:a}m id=[r] no-root>.
QByteArray elementHead(
    QByteArrayView nameSpace, QByteArrayView name, QByteArrayView id, QByteArrayView href, bool nil, int root)
{
    QByteArray head = "<{" + shown(nameSpace) + "}" + shown(name);
    if (!id.isEmpty())
        head += " id=[" + shown(id) + "]";
    if (!href.isEmpty())
        head += " href=[" + shown(href) + "]";
    if (nil)
        head += " nil";
    if (root)
        head += root > 0 ? " root" : " no-root";
    return head + ">";
}

// --- the builder's tree

struct BuiltWriter
{
    QByteArray out;
    // Keys are addresses inside the SoapDocument being written, so the map is useful only while
    // that document lives. built() looks up the targets of ids here.
    QHash<const SoapElement *, int> index;
    int next = 0;

    void write(const SoapElement &element)
    {
        // The number is taken before the children are visited, which gives the same numbering as
        // Reference::start(), where a node is appended when its tag opens.
        index.insert(&element, next++);
        out += elementHead(element.nameSpace.toUtf8(), element.name.toUtf8(), element.id().toUtf8(),
            element.href().toUtf8(), element.nil,
            element.root == SoapElement::Root::Yes      ? 1
                : element.root == SoapElement::Root::No ? -1
                                                        : 0);
        // An element's text may be held in two parts, a converted beginning and the remaining
        // bytes. They are joined first because textPosition counts UTF-8 bytes from the start of
        // the whole.
        const QByteArray own
            = element.convertedStart ? element.convertedStart->text.toUtf8() + element.text : element.text;
        // `done` is how much of the text has been printed, so children must come in rising
        // textPosition. For a<b/>c the text is "ac" and the child stands at 1: [a], the child,
        // then [c].
        qsizetype done = 0;
        for (const auto &child : element.children) {
            out += "[" + shown(QByteArrayView(own).sliced(done, child->textPosition - done)) + "]";
            done = child->textPosition;
            write(*child);
        }
        out += "[" + shown(QByteArrayView(own).sliced(done)) + "]</>";
    }
};

QByteArray problemText(const SoapDocument &doc)
{
    using Problem = SoapDocument::Problem;
    switch (doc.problem) {
    // These two outcomes use word for word the text of expected(), since expat reports them too.
    // The other problems start with "refused ", the prefix by which isRuleRefusal() knows them.
    case Problem::NotWellFormed:
        return "not well-formed at " + QByteArray::number(doc.line) + ":" + QByteArray::number(doc.column);
    case Problem::UnknownEncoding:
        return "unknown encoding";
    default:
        return "refused " + QByteArray::number(int(doc.problem));
    }
}

// --- expat alone

bool xmlBoolean(QByteArrayView text, bool &value)
{
    while (!text.isEmpty() && std::strchr(" \t\r\n", text.front()))
        text = text.sliced(1);
    while (!text.isEmpty() && std::strchr(" \t\r\n", text.back()))
        text.chop(1);
    // The comma expression assigns the result and then returns true for "recognised". For other
    // text `value` is left as the caller set it.
    if (text == "true" || text == "1")
        return value = true, true;
    if (text == "false" || text == "0")
        return value = false, true;
    return false;
}

// One element of the Body as expat reported it. Links are indices into Reference::nodes, since
// pointers would dangle when that vector grows.
struct Node
{
    QByteArray head;
    QByteArray id;
    std::vector<std::pair<QByteArray, int>> content; // text, or -1 and a child's index
    std::vector<int> children;
};

// State kept between expat's callbacks. `depth` counts every open element of the document, while
// `open` stacks the indices of those open inside the Body, so it is empty outside it.
struct Reference
{
    XML_Parser parser = nullptr;
    int depth = 0;
    bool inBody = false;
    // Keeps its value after the Body closes. That is how start() turns down a second Body, whose
    // content would otherwise be appended to `nodes`.
    int bodyDepth = 0;
    std::vector<Node> nodes;
    std::vector<int> open;

    // Splits a name as expat delivers it: namespace, local name and prefix joined by Separator, or
    // the local name alone. "id" gives an empty part 0 and "id" as part 1; with a namespace urn:a
    // and prefix p, part 0 is "urn:a" and part 1 the local name.
    static QByteArrayView part(const char *name, int which)
    {
        QByteArrayView rest(name, qsizetype(std::strlen(name)));
        QList<QByteArrayView> parts;
        for (;;) {
            const qsizetype at = rest.indexOf(Separator);
            parts.append(at < 0 ? rest : rest.first(at));
            if (at < 0)
                break;
            rest = rest.sliced(at + 1);
        }
        if (parts.size() == 1)
            return which == 1 ? parts[0] : QByteArrayView();
        return which < parts.size() ? parts[which] : QByteArrayView();
    }

    void start(const char *name, const char **attributes)
    {
        ++depth;
        const QByteArrayView nameSpace = part(name, 0);
        const QByteArrayView local = part(name, 1);
        if (depth == 2 && !inBody && bodyDepth == 0 && nameSpace == SoapNames::envelope().toUtf8() && local == "Body") {
            inBody = true;
            bodyDepth = depth;
        } else if (!inBody) {
            // Elements outside the Body are counted in `depth` but get no node, so `open` stays
            // empty and characters() drops their text.
            return;
        }
        QByteArrayView id, href;
        bool nil = false;
        int root = 0;
        // The Body's own attributes mean nothing to the reader.
        for (int i = 0; depth > bodyDepth && attributes[i]; i += 2) {
            const QByteArrayView ans = part(attributes[i], 0);
            const QByteArrayView alocal = part(attributes[i], 1);
            const QByteArrayView value(attributes[i + 1], qsizetype(std::strlen(attributes[i + 1])));
            bool flag = false;
            if (ans.isEmpty() && alocal == "id")
                id = value;
            else if (ans.isEmpty() && alocal == "href")
                href = value;
            else if (ans == SoapNames::xsi().toUtf8() && alocal == "nil")
                nil = xmlBoolean(value, flag) && flag;
            else if (ans == SoapNames::encoding().toUtf8() && alocal == "root" && xmlBoolean(value, flag))
                root = flag ? 1 : -1;
        }
        const int index = int(nodes.size());
        // `index` was read before this push, so it is the position the new node takes. The entry
        // added to the parent below also ends the parent's current text run.
        nodes.push_back(Node {elementHead(nameSpace, local, id, href, nil, root), id.toByteArray(), {}, {}});
        if (!open.empty()) {
            nodes[open.back()].content.push_back({{}, index});
            nodes[open.back()].children.push_back(index);
        }
        open.push_back(index);
    }

    void end()
    {
        if (inBody) {
            open.pop_back();
            // Compared before `depth` goes down, because start() raised it before storing
            // bodyDepth. The other order would leave `inBody` set past the Body's end tag.
            if (depth == bodyDepth)
                inBody = false;
        }
        --depth;
    }

    void characters(const char *text, int size)
    {
        if (open.empty())
            return;
        auto &content = nodes[open.back()].content;
        // Expat may report one run of text in several calls, for instance around a reference or a
        // line end. Pieces are joined until a child intervenes, so its slicing does not show in
        // the output.
        if (content.empty() || content.back().second >= 0)
            content.push_back({{}, -1});
        content.back().first.append(text, size);
    }

    void write(int index, QByteArray &out) const
    {
        const Node &node = nodes[index];
        out += node.head;
        QByteArray text;
        for (const auto &[piece, child] : node.content) {
            if (child < 0) {
                text += piece;
                continue;
            }
            // A run is printed before each child even when it is empty, as BuiltWriter does.
            out += "[" + shown(text) + "]";
            text.clear();
            write(child, out);
        }
        out += "[" + shown(text) + "]</>";
    }
};

extern "C" {
void XMLCALL referenceStart(void *data, const XML_Char *name, const XML_Char **attributes)
{
    static_cast<Reference *>(data)->start(name, attributes);
}
void XMLCALL referenceEnd(void *data, const XML_Char *)
{
    static_cast<Reference *>(data)->end();
}
void XMLCALL referenceCharacters(void *data, const XML_Char *text, int size)
{
    static_cast<Reference *>(data)->characters(text, size);
}
int XMLCALL referenceEncoding(void *, const XML_Char *name, XML_Encoding *info)
{
    std::array<int, 256> table;
    // Expat asks here about encodings it does not have built in. The error status makes the parse
    // stop with XML_ERROR_UNKNOWN_ENCODING, which expected() turns into words.
    if (!SingleByteEncodings::table(QByteArrayView(name, qsizetype(std::strlen(name))), table))
        return XML_STATUS_ERROR;
    std::copy(table.begin(), table.end(), info->map);
    info->data = nullptr;
    info->convert = nullptr;
    info->release = nullptr;
    return XML_STATUS_OK;
}
} // extern "C"

} // namespace

namespace AnswerPieces {

QByteArray built(const QByteArray &answer, const QList<qsizetype> &cuts)
{
    SoapTreeBuilder builder;
    qsizetype from = 0;
    for (qsizetype cut : cuts) {
        builder.write(QByteArrayView(answer).sliced(from, cut - from));
        from = cut;
    }
    builder.write(QByteArrayView(answer).sliced(from));
    const SoapDocument doc = builder.finish();
    if (doc.problem != SoapDocument::Problem::None)
        return problemText(doc);
    BuiltWriter writer;
    writer.write(*doc.body);
    QMap<QByteArray, int> ids; // in the order of their bytes, as expected() lists them
    for (auto it = doc.ids.cbegin(); it != doc.ids.cend(); ++it)
        ids.insert(it.key().toUtf8(), writer.index.value(it.value()));
    QByteArray out = writer.out + "\nids:";
    for (auto it = ids.cbegin(); it != ids.cend(); ++it)
        out += " [" + shown(it.key()) + "]=" + QByteArray::number(it.value());
    return out;
}

QByteArray expected(const QByteArray &answer)
{
    Reference reference;
    XML_Parser parser = XML_ParserCreateNS(nullptr, Separator);
    // Adds the prefix as a third part of qualified names; part() can split names with or without
    // it.
    XML_SetReturnNSTriplet(parser, XML_TRUE);
    XML_SetUserData(parser, &reference);
    XML_SetElementHandler(parser, referenceStart, referenceEnd);
    XML_SetCharacterDataHandler(parser, referenceCharacters);
    XML_SetUnknownEncodingHandler(parser, referenceEncoding, nullptr);
    // The last argument says that the input ends here, so a truncated document is an error and not
    // a wait for more.
    const bool parsed = XML_Parse(parser, answer.constData(), int(answer.size()), XML_TRUE) == XML_STATUS_OK;
    QByteArray out;
    if (!parsed) {
        out = XML_GetErrorCode(parser) == XML_ERROR_UNKNOWN_ENCODING
            ? QByteArray("unknown encoding")
            : "not well-formed at " + QByteArray::number(qint64(XML_GetCurrentLineNumber(parser))) + ":"
                + QByteArray::number(qint64(XML_GetCurrentColumnNumber(parser)));
    } else if (reference.nodes.empty()) {
        out = "no body";
    } else {
        reference.write(0, out);
        QMap<QByteArray, int> ids;
        for (int i = 0; i < int(reference.nodes.size()); ++i) {
            // Nodes are in document order, so keeping the first entry makes the earliest element
            // win a duplicated id. Empty ids are not listed.
            if (!reference.nodes[i].id.isEmpty() && !ids.contains(reference.nodes[i].id))
                ids.insert(reference.nodes[i].id, i);
        }
        out += "\nids:";
        for (auto it = ids.cbegin(); it != ids.cend(); ++it)
            out += " [" + shown(it.key()) + "]=" + QByteArray::number(it.value());
    }
    XML_ParserFree(parser);
    return out;
}

bool isRuleRefusal(const QByteArray &outcome)
{
    return outcome.startsWith("refused ");
}

QList<qsizetype> mixedCuts(qsizetype size, quint32 seed)
{
    QRandomGenerator random(seed);
    QList<qsizetype> cuts;
    for (qsizetype at = 0;;) {
        const int kind = random.bounded(10);
        // Of ten draws, five give one byte, three up to 16 bytes and two up to an eighth of the
        // answer. bounded() excludes its limit, so with the 1 added below a piece has from 1 to
        // `longest` bytes and the loop advances.
        const qsizetype longest = kind < 5 ? 1 : kind < 8 ? 16 : std::max<qsizetype>(size / 8, 2);
        at += 1 + random.bounded(qint64(longest));
        if (at >= size)
            return cuts;
        cuts.append(at);
    }
}

QList<qsizetype> evenCuts(qsizetype size, qsizetype piece)
{
    QList<qsizetype> cuts;
    // `piece` must be positive or the loop would not move. Size 10 with pieces of 4 gives cuts at
    // 4 and 8; a size no larger than the piece gives none.
    for (qsizetype at = piece; at < size; at += piece)
        cuts.append(at);
    return cuts;
}

} // namespace AnswerPieces
