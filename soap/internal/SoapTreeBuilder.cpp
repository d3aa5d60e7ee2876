// ConfigurateurZembrel: builds the tree of a SOAP answer while its bytes arrive, within fixed bounds.
// SPDX-License-Identifier: MIT
#include "soap/internal/SoapTreeBuilder.h"

#include "soap/internal/MarkupScanner.h"
#include "soap/internal/SingleByteEncodings.h"
#include "soap/internal/SoapNames.h"
#include "soap/internal/Utf16Input.h"
#include "soap/internal/Utf8Text.h"
#include "soap/internal/XmlTextDecoder.h"

#include <QStringDecoder>

#include <expat.h>

#include <cstring>
#include <deque>
#include <string>

using namespace Qt::Literals::StringLiterals;

namespace {

// Expat joins a name's namespace, local part and prefix with this; no XML name or namespace can hold it.
constexpr char NameSeparator = '\x01';
// Expat takes its input in int-sized pieces.
constexpr qsizetype MaxPiece = 1024 * 1024;
// A text that reaches this size is likely the quote: it is given room for the rest of the body at once.
constexpr qsizetype LargeText = 1024 * 1024;
// A decoded text is converted to UTF-16 in pieces of this size as it arrives: small beside the result, which is all
// the quote costs at its peak (pieces of 1 MiB left the process a few MiB more at times).
constexpr qsizetype ConvertedPiece = 256 * 1024;
// No more room than the largest answer the transport takes, whatever length an answer announces.
constexpr qint64 MaxReserve = 100LL * 1024 * 1024;
// Whole items of markup are gathered and given to expat together: one call per item would cost more than expat's
// own work on small ones, and expat reads an unfinished item again from its start on every call.
constexpr qsizetype ParserBatch = 64 * 1024;
// A text between two items of markup that is shorter costs less in expat's batch than as a run of its own.
constexpr qsizetype ShortText = 32;
// Room left after a text that is worth giving back.
constexpr qsizetype SpareRoom = 4096;

struct SplitName
{
    QByteArrayView nameSpace;
    QByteArrayView local;
    QByteArrayView prefix;
};

// "namespace\1local\1prefix", "namespace\1local" (the default namespace) or "local" (none).
SplitName split(const char *name)
{
    const QByteArrayView whole(name, qsizetype(std::strlen(name)));
    const qsizetype at = whole.indexOf(NameSeparator);
    if (at < 0)
        return {{}, whole, {}};
    const QByteArrayView rest = whole.sliced(at + 1);
    const qsizetype prefixAt = rest.indexOf(NameSeparator);
    if (prefixAt < 0)
        return {whole.first(at), rest, {}};
    return {whole.first(at), rest.first(prefixAt), rest.sliced(prefixAt + 1)};
}

// Without the blanks of XML around it (space, tab, CR, LF), as XML Schema collapses a value; no other space.
QByteArrayView xmlTrimmed(QByteArrayView text)
{
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!text.isEmpty() && blank(text.front()))
        text = text.sliced(1);
    while (!text.isEmpty() && blank(text.back()))
        text.chop(1);
    return text;
}

std::optional<bool> xmlBoolean(QByteArrayView text)
{
    text = xmlTrimmed(text);
    if (text == "1" || text == "true")
        return true;
    if (text == "0" || text == "false")
        return false;
    return std::nullopt;
}

} // namespace

struct SoapTreeBuilder::State
{
    XML_Parser parser = nullptr;
    SoapDocument doc;
    bool refused = false;
    std::vector<SoapElement *> open; // the body's elements from the Body down
    int depth = 0; // of the whole document
    bool rootClosed = false;
    bool ended = false; // no more input: expat has parsed all it was given
    bool inHeader = false; // the Envelope's Header is open
    qint64 elements = 0;
    bool sawEnvelope = false;
    // Prefix to the namespaces bound to it, the innermost last; the default namespace under the empty prefix.
    QHash<QByteArray, std::vector<QString>> bindings;
    int namespacesInScope = 0;
    // One QString per distinct name or namespace of the body's elements, shared by every element that bears it.
    QHash<QByteArray, QString> names;
    // Every attribute name seen (local part and prefix): expat keeps a table of them for the whole document.
    QSet<QByteArray> attributeNames;
    qint64 fed = 0; // bytes given to expat, those waiting in `pending` included
    qint64 parsed = 0; // bytes expat has parsed
    std::string pending; // whole items of markup (or, without the scan, any bytes) not yet given to expat
    qsizetype itemStart = -1; // where in `pending` the item being scanned starts; -1 when none is open
    qint64 lastEventEnd = 0;
    bool sawCharacters = false; // in the piece being parsed
    qint64 expectedSize = -1;
    qint64 received = 0; // bytes written to the builder, expat's or not
    QByteArray unknownEncoding; // declared, and neither expat's nor one of SingleByteEncodings
    // Expat counts the columns of the lines it sees, not the text decoded beside it: what that text adds to expat's
    // column on one of expat's lines, when a line end of that text started the line. Kept for the text that expat
    // has passed; the text decoded past expat's place, while markup waits for it, adds its own once expat gets there.
    struct ColumnShift
    {
        qint64 line = 1;
        qint64 columns = 0;
    };
    ColumnShift passedShift;
    // Where the bytes given to expat end, in expat's lines and columns, counted here: expat may report the last tag
    // only once more bytes follow it, and tells its position reliably only inside its events.
    // Counted when a run of text needs them, over the bytes that waited in `pending` since, in one pass.
    qint64 fedLine = 1;
    qint64 fedColumn = 0;
    bool fedEndsInCr = false;
    qsizetype countedInPending = 0; // how much of `pending` fedLine and fedColumn already count

    // How the bytes are split between expat and the text decoder.
    enum class Scan {
        Start, // the first two bytes tell whether the document is in an encoding like UTF-8
        Text,
        MarkupHead, // a '<' and what follows, until the kind of markup is known
        Markup,
        ParserOnly, // everything to expat
    };
    Scan scan = Scan::Start;
    QByteArray head;
    MarkupScanner markup;
    bool decodeText = true; // the declaration names no other encoding than UTF-8
    XmlTextDecoder text;
    // Expat reports an element a little after its tag (it looks ahead), so the text decoded here waits, with the
    // place in expat's input where it stands, until expat has reported what comes before it.
    // A long run is converted to UTF-16 piece by piece while the answer arrives, so that its bytes are never
    // held whole and the conversion does not wait for the last of them.
    struct Run
    {
        qint64 at;
        QByteArray text;
        QString converted;
        qsizetype convertedBytes = 0;
        qint64 linesBefore = 0; // line ends decoded before the run
        // Once the run has ended: where it stands in expat's lines and columns, the column the decoder ended at and
        // whether the run holds a line end.
        bool ended = false;
        qint64 fedLine = 1;
        qint64 fedColumn = 0;
        qint64 endColumn = 0;
        bool lineEnd = false;
    };
    std::deque<Run> runs;
    int scanDepth = 0; // of the elements, as the tags scanned here say
    bool firstItem = true;
    QByteArray declaration; // the XML declaration, whose encoding says whether text may be decoded here
    std::optional<Utf16Input> utf16; // set when the answer is written in UTF-16
    QByteArray converted; // the UTF-8 form of its last piece
    const QByteArray envelopeNs = SoapNames::envelope().toUtf8();
    const QByteArray encodingNs = SoapNames::encoding().toUtf8();
    const QByteArray xsiNs = SoapNames::xsi().toUtf8();

    void refuse(SoapDocument::Problem problem, const QString &detail = {})
    {
        if (refused)
            return;
        refused = true;
        doc.problem = problem;
        doc.problemDetail = detail;
        // Expat did not see the line ends of the text decoded without it; the text decoded past expat's place,
        // while markup waits for it, is not before the error.
        qint64 textLines = text.lines();
        const qint64 at = XML_GetCurrentByteIndex(parser);
        for (const Run &run : runs) {
            if (run.at > at) {
                textLines = run.linesBefore;
                break;
            }
        }
        doc.line = qint64(XML_GetCurrentLineNumber(parser)) + textLines;
        doc.column = expatColumn(shiftBefore(at));
        XML_StopParser(parser, XML_FALSE);
    }

    // The column where expat stands, the text it did not see included.
    qint64 expatColumn(const ColumnShift &shift) const
    {
        const qint64 column = XML_GetCurrentColumnNumber(parser);
        return qint64(XML_GetCurrentLineNumber(parser)) == shift.line ? column + shift.columns : column;
    }

    // What the text decoded here adds to the columns of the markup at `at` in expat's input: that of every run that
    // stands before it.
    ColumnShift shiftBefore(qint64 at) const
    {
        ColumnShift shift = passedShift;
        for (const Run &run : runs) {
            if (run.at > at)
                break;
            addShift(shift, run);
        }
        return shift;
    }

    static void addShift(ColumnShift &shift, const Run &run)
    {
        if (!run.ended)
            return;
        if (run.lineEnd) {
            shift.line = run.fedLine;
            shift.columns = run.endColumn - run.fedColumn;
        } else if (run.fedLine == shift.line) {
            shift.columns += run.endColumn;
        } else {
            shift.line = run.fedLine;
            shift.columns = run.endColumn;
        }
    }

    // An error in the text decoded here, at the place the decoder names in its run, which starts where the bytes
    // given to expat end. What expat has not yet read comes before it, and may hold an earlier error.
    void refuseText()
    {
        feedPending();
        if (refused)
            return;
        countPending();
        ColumnShift shift = passedShift;
        for (const Run &run : runs)
            addShift(shift, run); // the runs before this one; this one has not ended
        const qint64 runStart = fedLine == shift.line ? fedColumn + shift.columns : fedColumn;
        refuse(SoapDocument::Problem::NotWellFormed, QString::fromLatin1(text.error()));
        doc.line = fedLine + text.lines();
        doc.column = text.lineEndInRun() ? text.column() : runStart + text.column();
    }

    // At the end of a run of text, before expat is given the markup after it.
    void noteRunEnd(Run &run)
    {
        countPending();
        run.ended = true;
        run.fedLine = fedLine;
        run.fedColumn = fedColumn;
        run.endColumn = text.column();
        run.lineEnd = text.lineEndInRun();
    }

    // Counts lines and columns as expat does: CR LF, CR and LF end a line, a character is one column.
    void countFed(QByteArrayView bytes)
    {
        qint64 line = fedLine;
        qint64 column = fedColumn;
        bool afterCr = fedEndsInCr;
        for (const char c : bytes) {
            if (c == '\n') {
                line += !afterCr;
                column = 0;
                afterCr = false;
            } else if (c == '\r') {
                ++line;
                column = 0;
                afterCr = true;
            } else {
                column += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
                afterCr = false;
            }
        }
        fedLine = line;
        fedColumn = column;
        fedEndsInCr = afterCr;
    }

    // Brings the count up to the end of what waits for expat. Only text decoded here shifts expat's columns.
    void countPending()
    {
        if (scan != Scan::ParserOnly)
            countFed(QByteArrayView(pending.data(), qsizetype(pending.size())).sliced(countedInPending));
        countedInPending = qsizetype(pending.size());
    }

    // Every event notes where it ended, so that markup that never ends can be told after each piece.
    bool noteEvent(bool attach = true)
    {
        if (attach)
            attachRuns();
        const qint64 size = XML_GetCurrentByteCount(parser);
        lastEventEnd = qint64(XML_GetCurrentByteIndex(parser)) + size;
        if (size > SoapLimits::MaxMarkupBytes)
            refuse(SoapDocument::Problem::MarkupTooLong);
        return !refused;
    }

    QString intern(QByteArrayView bytes)
    {
        const auto found = names.constFind(QByteArray::fromRawData(bytes.data(), bytes.size()));
        if (found != names.constEnd())
            return *found;
        const QString name = Utf8Text::toString(bytes);
        names.insert(bytes.toByteArray(), name);
        return name;
    }

    QString namespaceOf(QByteArrayView prefix) const
    {
        const auto found = bindings.constFind(QByteArray::fromRawData(prefix.data(), prefix.size()));
        return found == bindings.constEnd() || found->empty() ? QString() : found->back();
    }

    std::optional<XmlTypeName> qualifiedName(QByteArrayView qname) const
    {
        qname = xmlTrimmed(qname);
        if (qname.isEmpty())
            return std::nullopt;
        const qsizetype colon = qname.indexOf(':');
        if (colon < 0)
            return XmlTypeName {namespaceOf({}), Utf8Text::toString(qname)};
        return XmlTypeName {namespaceOf(qname.first(colon)), Utf8Text::toString(qname.sliced(colon + 1))};
    }

    void startElement(const char *qualified, const char **attributes)
    {
        if (!noteEvent())
            return;
        ++depth;
        if (++elements > SoapLimits::MaxElements)
            return refuse(SoapDocument::Problem::TooManyElements);
        if (depth > SoapLimits::MaxDepth)
            return refuse(SoapDocument::Problem::TooDeep);
        int attributeCount = 0;
        while (attributes[2 * attributeCount])
            ++attributeCount;
        if (attributeCount > SoapLimits::MaxAttributes)
            return refuse(SoapDocument::Problem::TooManyAttributes);
        if (!noteAttributeNames(attributes, attributeCount))
            return;

        const SplitName name = split(qualified);
        if (depth == 1) {
            if (name.nameSpace != envelopeNs || name.local != "Envelope")
                return refuse(SoapDocument::Problem::NotSoap);
            sawEnvelope = true;
            return;
        }
        if (depth == 2) {
            inHeader = name.nameSpace == envelopeNs && name.local == "Header";
            if (name.nameSpace == envelopeNs && name.local == "Body" && !doc.body) {
                doc.body = std::make_unique<SoapElement>();
                doc.body->nameSpace = intern(name.nameSpace);
                doc.body->name = intern(name.local);
                open.push_back(doc.body.get());
            }
            return;
        }
        if (depth == 3 && inHeader)
            return noteHeaderEntry(name, attributes, attributeCount);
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
                element->editMarks().id = Utf8Text::toString(value);
            } else if (attribute.nameSpace.isEmpty() && attribute.local == "href") {
                // As written: only "#id" points into this message; any other reference is external.
                QString &href = element->editMarks().href;
                href = Utf8Text::toString(value);
                if (value.startsWith('#'))
                    doc.referenced.insert(href.sliced(1));
            } else if (attribute.nameSpace == xsiNs && attribute.local == "type") {
                element->editMarks().xsiType = qualifiedName(value);
            } else if (attribute.nameSpace == xsiNs && attribute.local == "nil") {
                element->nil = xmlBoolean(value).value_or(false);
            } else if (attribute.nameSpace == encodingNs && attribute.local == "root") {
                if (const std::optional<bool> root = xmlBoolean(value))
                    element->root = *root ? SoapElement::Root::Yes : SoapElement::Root::No;
            }
        }
        element->textPosition = open.back()->convertedBytes() + open.back()->text.size();
        SoapElement *raw = element.get();
        if (!raw->id().isEmpty() && !doc.ids.contains(raw->id()))
            doc.ids.insert(raw->id(), raw);
        open.back()->children.push_back(std::move(element));
        open.push_back(raw);
    }

    // Counts the distinct names as expat's table holds them, by local part and prefix: its namespace, which may be
    // long, is the prefix's.
    bool noteAttributeNames(const char **attributes, int attributeCount)
    {
        for (int i = 0; i < attributeCount; ++i) {
            const SplitName name = split(attributes[2 * i]);
            const qsizetype localAt = name.local.data() - attributes[2 * i];
            const QByteArrayView key(attributes[2 * i] + localAt, qsizetype(std::strlen(attributes[2 * i] + localAt)));
            if (attributeNames.contains(QByteArray::fromRawData(key.data(), key.size())))
                continue;
            if (attributeNames.size() >= SoapLimits::MaxAttributeNames) {
                refuse(SoapDocument::Problem::TooManyAttributeNames);
                return false;
            }
            attributeNames.insert(key.toByteArray());
        }
        return true;
    }

    // An entry for this receiver (no actor, or the next one) that must be understood is one this client cannot
    // honour, as it knows no header at all.
    void noteHeaderEntry(const SplitName &name, const char **attributes, int attributeCount)
    {
        if (doc.mandatoryHeader)
            return;
        bool mandatory = false;
        bool forThisReceiver = true;
        for (int i = 0; i < attributeCount; ++i) {
            const SplitName attribute = split(attributes[2 * i]);
            if (attribute.nameSpace != envelopeNs)
                continue;
            const QByteArrayView value(attributes[2 * i + 1], qsizetype(std::strlen(attributes[2 * i + 1])));
            if (attribute.local == "mustUnderstand")
                mandatory = xmlBoolean(value).value_or(false);
            else if (attribute.local == "actor")
                forThisReceiver = xmlTrimmed(value) == "http://schemas.xmlsoap.org/soap/actor/next";
        }
        if (!mandatory || !forThisReceiver)
            return;
        const QString local = Utf8Text::toString(name.local);
        doc.mandatoryHeader = SoapDocument::MandatoryHeader {
            name.prefix.isEmpty() ? local : Utf8Text::toString(name.prefix) + u':' + local, intern(name.nameSpace)};
    }

    void endElement()
    {
        // The end of an empty element is reported as standing after its tag, where the next text starts: that text
        // belongs to the parent, once this element is closed.
        if (!noteEvent(XML_GetCurrentByteCount(parser) > 0))
            return;
        // Elements outside the Body were never opened here. Their text keeps no spare room in the tree.
        if (!open.empty() && qsizetype(open.size()) == depth - 1) {
            open.back()->text.squeeze();
            if (open.back()->convertedStart)
                open.back()->convertedStart->text.squeeze();
            open.pop_back();
        }
        if (depth == 2)
            inHeader = false;
        if (--depth == 0)
            rootClosed = true;
    }

    // Gives the element open now the decoded text that stands before the event expat is reporting.
    void attachRuns()
    {
        if (runs.empty())
            return;
        const qint64 eventStart = XML_GetCurrentByteIndex(parser);
        while (!runs.empty() && runs.front().at <= eventStart) {
            Run &run = runs.front();
            addShift(passedShift, run);
            if (!open.empty() && (!run.text.isEmpty() || run.convertedBytes)) {
                SoapElement &into = *open.back();
                if (into.text.isEmpty() && !into.convertedStart) {
                    // The quote: no copy, but for the room the decoder left after a short text.
                    into.text.swap(run.text);
                    into.text.squeeze();
                    if (run.convertedBytes)
                        into.convertedStart.reset(
                            new SoapElement::ConvertedStart {std::move(run.converted), run.convertedBytes});
                } else {
                    if (run.convertedBytes)
                        into.text += run.converted.toUtf8();
                    into.text += run.text;
                }
            }
            runs.pop_front();
        }
    }

    void characters(const char *text, int size)
    {
        attachRuns();
        // The most frequent event, noted for the piece as a whole (see parse()).
        sawCharacters = true;
        if (open.empty())
            return;
        QByteArray &into = open.back()->text;
        makeRoom(into, size);
        const qsizetype at = into.size();
        if (size <= ShortText && into.capacity() - at >= size && into.isDetached()) {
            // Most are short (a line end, a reference, a few letters between two items of markup): no general
            // insertion for them when the room is there.
            into.resize(at + size);
            std::memcpy(into.data() + at, text, size_t(size));
        } else {
            into.append(text, size);
        }
    }

    // A text about to grow large is given room at once for what the rest of the body can hold, instead of being
    // copied at every doubling.
    void makeRoom(QByteArray &into, qsizetype more)
    {
        if (into.size() >= LargeText || into.size() + more < LargeText || expectedSize <= 0)
            return;
        const qint64 rest = expectedSize - received + more;
        if (rest > 0 && rest <= MaxReserve)
            into.reserve(into.size() + qsizetype(rest));
    }

    // The decoder appends whole characters only: its output converts piece by piece.
    void convertPiece(Run &run)
    {
        if (run.converted.isEmpty() && expectedSize > 0) {
            // Room for the rest of the body at once, rather than a copy at every doubling.
            const qint64 rest = expectedSize - received + run.text.size();
            if (rest > 0 && rest <= MaxReserve)
                run.converted.reserve(qsizetype(rest));
        }
        const qsizetype before = run.converted.size();
        run.converted.resize(before + run.text.size());
        QStringDecoder decoder(
            QStringConverter::Utf8, QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom);
        const QChar *end = decoder.appendToBuffer(run.converted.data() + before, run.text);
        run.converted.truncate(end - run.converted.constData());
        run.convertedBytes += run.text.size();
        run.text.truncate(0); // its room is used again for the next piece
    }

    // Gives expat the next bytes of the document: they wait with the others until a batch is gathered, unless an
    // item of markup is still open in it.
    void parse(QByteArrayView bytes)
    {
        fed += bytes.size();
        if (pending.empty() && bytes.size() >= ParserBatch && itemStart < 0) {
            if (scan != Scan::ParserOnly)
                countFed(bytes);
            return feed(bytes);
        }
        pending.append(bytes.data(), size_t(bytes.size()));
        if (qsizetype(pending.size()) >= ParserBatch && itemStart < 0)
            flush();
    }

    void flush()
    {
        if (pending.empty())
            return;
        countPending();
        countedInPending = 0;
        feed(QByteArrayView(pending.data(), qsizetype(pending.size())));
        // A long item leaves no large buffer behind.
        if (qsizetype(pending.capacity()) > 4 * ParserBatch)
            pending = std::string();
        else
            pending.clear();
    }

    // Gives expat bytes at once, in pieces that fit its int sizes.
    void feed(QByteArrayView bytes)
    {
        while (!refused && !bytes.isEmpty()) {
            const QByteArrayView piece = bytes.first(std::min(bytes.size(), MaxPiece));
            bytes = bytes.sliced(piece.size());
            parsed += piece.size();
            sawCharacters = false;
            const bool ok = XML_Parse(parser, piece.data(), int(piece.size()), XML_FALSE) == XML_STATUS_OK;
            // Characters in this piece mean that no markup item was open at its start.
            if (sawCharacters)
                lastEventEnd = std::max(lastEventEnd, parsed - piece.size());
            if (!ok)
                notWellFormed();
            // A tag, comment or instruction that has not ended within the bound never will.
            else if (parsed - lastEventEnd > SoapLimits::MaxMarkupBytes)
                refuse(SoapDocument::Problem::MarkupTooLong);
        }
    }

    // A refusal found beside expat: what expat has not yet read comes before it, and may hold an earlier one.
    void refuseAfterPending(SoapDocument::Problem problem, const QString &detail = {})
    {
        feedPending();
        refuse(problem, detail);
    }

    // Gives expat what waits for it, but for an item that has not ended.
    void feedPending()
    {
        const QByteArray held = QByteArray(pending.data(), itemStart < 0 ? qsizetype(pending.size()) : itemStart);
        countPending();
        countedInPending = 0;
        pending.clear();
        itemStart = -1;
        feed(held);
    }

    // The bytes of the answer as they arrive: those of a UTF-16 answer are read as their UTF-8 form.
    void write(QByteArrayView bytes)
    {
        if (!utf16)
            return scanBytes(bytes);
        converted.clear();
        const bool valid = utf16->convert(bytes, converted);
        scanBytes(converted);
        if (!valid)
            refuseUtf16();
        // A long piece leaves no large buffer behind.
        if (converted.capacity() > 4 * MaxPiece)
            converted = QByteArray();
    }

    void refuseUtf16()
    {
        refuseAfterPending(
            SoapDocument::Problem::NotWellFormed, QString::fromLatin1(XML_ErrorString(XML_ERROR_INVALID_TOKEN)));
    }

    void scanBytes(QByteArrayView bytes)
    {
        while (!refused && !bytes.isEmpty()) {
            switch (scan) {
            case Scan::ParserOnly:
                parse(bytes);
                return;
            case Scan::Start: {
                const qsizetype needed = std::min<qsizetype>(2 - head.size(), bytes.size());
                head += bytes.first(needed);
                bytes = bytes.sliced(needed);
                if (head.size() < 2)
                    return;
                // UTF-16 starts with a byte order mark or a zero byte beside the first character, as expat tells
                // it: it is read as UTF-8, converted here, so that its markup is bounded before expat reads it.
                const auto first = static_cast<unsigned char>(head[0]);
                const auto second = static_cast<unsigned char>(head[1]);
                const QByteArray start = std::exchange(head, {});
                if (!utf16
                    && ((first == 0xFF && second == 0xFE) || (first == 0xFE && second == 0xFF) || !first || !second)) {
                    utf16.emplace(first == 0xFE || !first);
                    XML_SetEncoding(parser, "UTF-8");
                    write(start);
                    write(bytes);
                    return;
                }
                const bool utf8
                    = first == '<' || first == 0xEF || first == ' ' || first == '\t' || first == '\n' || first == '\r';
                scan = utf8 && decodeText ? Scan::Text : Scan::ParserOnly;
                scanBytes(start);
                break;
            }
            case Scan::Text:
                if (const qsizetype markupAt = bytes.first(std::min(bytes.size(), ShortText + 1)).indexOf('<');
                    markupAt >= 0 && scanDepth >= 1 && decodeText && (runs.empty() || runs.back().at != fed)) {
                    parse(bytes.first(markupAt));
                    bytes = bytes.sliced(markupAt);
                    scan = Scan::MarkupHead;
                } else if (scanDepth >= 1 && decodeText) {
                    qsizetype consumed = 0;
                    if (runs.empty() || runs.back().at != fed)
                        runs.push_back(Run {fed, {}, {}, 0, text.lines()});
                    Run &run = runs.back();
                    // The decoder makes room for all it is given: a short text is given no more than itself.
                    QByteArrayView slice = bytes.first(std::min(bytes.size(), MaxPiece));
                    if (const qsizetype markupAt = slice.indexOf('<'); markupAt >= 0)
                        slice = slice.first(markupAt + 1);
                    const XmlTextDecoder::Stop stop = text.decode(slice, consumed, &run.text);
                    bytes = bytes.sliced(consumed);
                    if (run.text.size() >= ConvertedPiece)
                        convertPiece(run);
                    if (stop == XmlTextDecoder::Stop::Error)
                        return refuseText();
                    if (stop == XmlTextDecoder::Stop::Markup) {
                        noteRunEnd(run);
                        if (run.text.isEmpty() && !run.convertedBytes)
                            runs.pop_back();
                        else if (run.text.capacity() - run.text.size() > SpareRoom)
                            run.text.squeeze(); // a long text's last piece, while it waits for expat

                        scan = Scan::MarkupHead;
                    }
                } else {
                    // Before and after the root, and in a document of another encoding, expat reads the text.
                    const qsizetype at = bytes.indexOf('<');
                    parse(at < 0 ? bytes : bytes.first(at));
                    bytes = at < 0 ? QByteArrayView() : bytes.sliced(at);
                    if (at >= 0)
                        scan = Scan::MarkupHead;
                }
                break;
            case Scan::MarkupHead: {
                // Most markup is told from the bytes at hand, without a copy.
                if (head.isEmpty() && !bytes.isEmpty()) {
                    const MarkupScanner::Kind kind
                        = MarkupScanner::kindOf(bytes.first(std::min<qsizetype>(bytes.size(), 9)));
                    if (kind != MarkupScanner::Kind::Unknown && kind != MarkupScanner::Kind::Other
                        && !(firstItem && kind == MarkupScanner::Kind::Instruction)) {
                        firstItem = false;
                        markup.start(kind, bytes);
                        itemStart = itemStartOf(kind);
                        // A short item whole in this piece goes to expat's batch in one append.
                        const qsizetype openingSize = MarkupScanner::openingSize(kind);
                        const qsizetype end = markup.end(bytes.sliced(openingSize));
                        if (end < 0) {
                            // The scanner has read all of it: the rest of the item comes in the next pieces.
                            scan = Scan::Markup;
                            parse(bytes);
                            bytes = {};
                            if (itemStart >= 0 && qsizetype(pending.size()) - itemStart > SoapLimits::MaxMarkupBytes)
                                return refuseAfterPending(SoapDocument::Problem::MarkupTooLong);
                            break;
                        }
                        parse(bytes.first(openingSize + end));
                        bytes = bytes.sliced(openingSize + end);
                        if (!itemEnded())
                            return;
                        break;
                    }
                }
                while (!bytes.isEmpty() && MarkupScanner::kindOf(head) == MarkupScanner::Kind::Unknown) {
                    head += bytes.front();
                    bytes = bytes.sliced(1);
                }
                const MarkupScanner::Kind kind = MarkupScanner::kindOf(head);
                if (kind == MarkupScanner::Kind::Unknown)
                    return;
                if (kind == MarkupScanner::Kind::Other) {
                    scan = Scan::ParserOnly;
                    parse(std::exchange(head, {}));
                    break;
                }
                scan = Scan::Markup;
                markup.start(kind, head);
                itemStart = itemStartOf(kind);
                // The declaration's encoding is read here: expat may report it after the text that follows.
                if (std::exchange(firstItem, false) && kind == MarkupScanner::Kind::Instruction)
                    declaration = head;
                // A tag's head holds a byte of the tag after its '<', which may already be its end.
                const QByteArray opening = std::exchange(head, {});
                const qsizetype openingSize = MarkupScanner::openingSize(kind);
                parse(QByteArrayView(opening).first(openingSize));
                scanBytes(QByteArrayView(opening).sliced(openingSize));
                break;
            }
            case Scan::Markup: {
                const qsizetype end = markup.end(bytes);
                const QByteArrayView item = end < 0 ? bytes : bytes.first(end);
                if (!declaration.isEmpty()) {
                    declaration += item.first(std::min<qsizetype>(item.size(), 256));
                    if (declaration.size() > 256)
                        decodeText = false; // no declaration is that long: expat judges it
                }
                parse(item);
                bytes = end < 0 ? QByteArrayView() : bytes.sliced(end);
                // An item that has not ended within the bound never will.
                if (itemStart >= 0 && qsizetype(pending.size()) - itemStart > SoapLimits::MaxMarkupBytes)
                    return refuseAfterPending(SoapDocument::Problem::MarkupTooLong);
                if (end >= 0 && !itemEnded())
                    return;
                break;
            }
            }
        }
    }

    // A CDATA section is text, of any length: expat reads it as it comes. Any other item is held until it ends.
    qsizetype itemStartOf(MarkupScanner::Kind kind) const
    {
        return kind == MarkupScanner::Kind::Cdata ? -1 : qsizetype(pending.size());
    }

    // An item of markup is whole at the end of `pending`: its bounds are checked before expat reads it. False when
    // it is refused.
    bool itemEnded()
    {
        const qsizetype start = itemStart < 0 ? qsizetype(pending.size()) : itemStart;
        const QByteArrayView whole(pending.data() + start, qsizetype(pending.size()) - start);
        if (whole.size() > SoapLimits::MaxMarkupBytes) {
            refuseAfterPending(SoapDocument::Problem::MarkupTooLong);
            return false;
        }
        // What expat would make of a tag before any handler can stop it: a copy of a namespace in every prefixed
        // attribute's name.
        if (markup.kind() == MarkupScanner::Kind::Tag) {
            const MarkupScanner::TagCounts counts = MarkupScanner::countsOf(whole);
            if (counts.attributes > SoapLimits::MaxAttributes
                || counts.longestNamespace > SoapLimits::MaxNamespaceBytes) {
                refuseAfterPending(counts.attributes > SoapLimits::MaxAttributes
                        ? SoapDocument::Problem::TooManyAttributes
                        : SoapDocument::Problem::NamespaceTooLong);
                return false;
            }
        }
        itemStart = -1;
        if (qsizetype(pending.size()) >= ParserBatch)
            flush();
        scanDepth += markup.depthChange();
        if (!declaration.isEmpty()) {
            const QByteArray declared = std::exchange(declaration, {});
            // Read as UTF-8, a UTF-16 answer must still say it is UTF-16, as expat requires of it.
            const std::optional<QByteArrayView> name = MarkupScanner::declaredEncoding(declared);
            if (utf16 && name && name->compare("UTF-16", Qt::CaseInsensitive) != 0
                && name->compare(utf16->bigEndian() ? "UTF-16BE" : "UTF-16LE", Qt::CaseInsensitive) != 0) {
                refuseAfterPending(SoapDocument::Problem::NotWellFormed,
                    QString::fromLatin1(XML_ErrorString(XML_ERROR_INCORRECT_ENCODING)));
                return false;
            }
            if (name && name->compare("UTF-8", Qt::CaseInsensitive) != 0)
                decodeText = false; // expat reads it, or refuses it
        }
        scan = Scan::Text;
        text.restart();
        return !refused;
    }

    void startNamespace(const char *prefix, const char *uri)
    {
        if (!noteEvent())
            return;
        if (++namespacesInScope > SoapLimits::MaxNamespaces)
            return refuse(SoapDocument::Problem::TooManyNamespaces);
        const QByteArrayView uriBytes = uri ? QByteArrayView(uri, qsizetype(std::strlen(uri))) : QByteArrayView();
        if (uriBytes.size() > SoapLimits::MaxNamespaceBytes)
            return refuse(SoapDocument::Problem::NamespaceTooLong);
        const QByteArray key = prefix ? QByteArray(prefix) : QByteArray();
        auto binding = bindings.find(key);
        if (binding == bindings.end()) {
            // Expat keeps every prefix for the whole document.
            if (bindings.size() >= SoapLimits::MaxPrefixes)
                return refuse(SoapDocument::Problem::TooManyPrefixes);
            binding = bindings.insert(key, {});
        }
        // Not interned: a document may bind as many namespaces as it has tags.
        binding->push_back(QString::fromUtf8(uriBytes));
    }

    void endNamespace(const char *prefix)
    {
        if (!noteEvent())
            return;
        --namespacesInScope;
        const auto found
            = bindings.find(prefix ? QByteArray::fromRawData(prefix, qsizetype(std::strlen(prefix))) : QByteArray());
        if (found != bindings.end() && !found->empty())
            found->pop_back();
    }

    void doctype(const char *name)
    {
        // SOAP forbids a DTD; refusing it before its declarations also keeps entity expansion out.
        refuse(SoapDocument::Problem::Dtd, QString::fromUtf8(name));
    }

    void endInput()
    {
        if (std::exchange(ended, true))
            return;
        // What is held back (the start of a document or of markup too short to tell) is expat's to judge.
        if (!refused && !head.isEmpty())
            parse(std::exchange(head, {}));
        if (!refused && utf16 && !utf16->complete())
            refuseUtf16();
        itemStart = -1;
        if (!refused)
            flush();
        if (!refused && XML_Parse(parser, nullptr, 0, XML_TRUE) != XML_STATUS_OK)
            notWellFormed();
    }

    void notWellFormed()
    {
        if (XML_GetErrorCode(parser) == XML_ERROR_UNKNOWN_ENCODING && !unknownEncoding.isEmpty())
            return refuse(SoapDocument::Problem::UnknownEncoding, QString::fromLatin1(unknownEncoding));
        refuse(SoapDocument::Problem::NotWellFormed, QString::fromLatin1(XML_ErrorString(XML_GetErrorCode(parser))));
    }

    // The encodings expat does not know are read through a table of their 256 bytes.
    bool encoding(const char *name, XML_Encoding &info)
    {
        const QByteArrayView declared(name, qsizetype(std::strlen(name)));
        std::array<int, 256> table;
        if (!SingleByteEncodings::table(declared, table)) {
            // A declaration is ASCII; its length is bounded as all markup is, a message's is shorter still.
            unknownEncoding = declared.first(std::min<qsizetype>(declared.size(), 100)).toByteArray();
            return false;
        }
        std::copy(table.begin(), table.end(), info.map);
        info.data = nullptr;
        info.convert = nullptr;
        info.release = nullptr;
        return true;
    }
};

namespace {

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
void XMLCALL onComment(void *state, const XML_Char *)
{
    stateOf(state).noteEvent();
}
void XMLCALL onProcessingInstruction(void *state, const XML_Char *target, const XML_Char *)
{
    // SOAP forbids them in a message; the XML declaration is none.
    stateOf(state).refuse(SoapDocument::Problem::ProcessingInstruction, QString::fromUtf8(target));
}
int XMLCALL onUnknownEncoding(void *state, const XML_Char *name, XML_Encoding *info)
{
    return stateOf(state).encoding(name, *info) ? XML_STATUS_OK : XML_STATUS_ERROR;
}

} // extern "C"

} // namespace

SoapTreeBuilder::SoapTreeBuilder(TextReading reading)
    : d(std::make_unique<State>())
{
    if (reading == TextReading::ParserOnly)
        d->scan = State::Scan::ParserOnly;
    // The encoding is the document's own (UTF-8 when it declares none); names come as namespace and local part.
    d->parser = XML_ParserCreateNS(nullptr, NameSeparator);
    if (!d->parser)
        throw std::bad_alloc();
    // With its prefix too: a refused header is named as the answer wrote it.
    XML_SetReturnNSTriplet(d->parser, XML_TRUE);
    XML_SetUserData(d->parser, d.get());
    XML_SetElementHandler(d->parser, onStartElement, onEndElement);
    XML_SetCharacterDataHandler(d->parser, onCharacters);
    XML_SetNamespaceDeclHandler(d->parser, onStartNamespace, onEndNamespace);
    XML_SetStartDoctypeDeclHandler(d->parser, onDoctype);
    XML_SetCommentHandler(d->parser, onComment);
    XML_SetProcessingInstructionHandler(d->parser, onProcessingInstruction);
    XML_SetUnknownEncodingHandler(d->parser, onUnknownEncoding, d.get());
    // Whatever else the document holds (its declaration, blanks around the root) is an event too; the
    // expanding form leaves the character references to the character handler.
    XML_SetDefaultHandlerExpand(d->parser, onOtherMarkup);
}

SoapTreeBuilder::~SoapTreeBuilder()
{
    XML_ParserFree(d->parser);
}

void SoapTreeBuilder::expectSize(qint64 bytes)
{
    d->expectedSize = bytes;
}

bool SoapTreeBuilder::write(QByteArrayView bytes)
{
    if (!d->refused && !d->ended) {
        d->received += bytes.size();
        d->write(bytes);
    }
    return !d->refused;
}

bool SoapTreeBuilder::endsWhole()
{
    d->endInput();
    return d->rootClosed && !d->refused;
}

SoapDocument SoapTreeBuilder::finish()
{
    d->endInput();
    if (!d->refused && (!d->sawEnvelope || !d->doc.body))
        d->refuse(SoapDocument::Problem::NotSoap);
    d->runs.clear(); // a document that ends in open text is refused anyway
    SoapDocument doc = std::move(d->doc);
    if (doc.problem != SoapDocument::Problem::None) {
        doc.body.reset();
        doc.ids.clear();
        doc.referenced.clear();
    }
    d->open.clear();
    return doc;
}
