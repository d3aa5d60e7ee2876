// ConfigurateurZembrel benchmark: reading a large string answer in memory, as the connector reads it (expat for the
// markup, the text decoder for character data), with expat alone ("expat-" modes), and against a bare
// QXmlStreamReader pass ("bare-" modes).
// Usage: bench_answerreader [plain|multiref|expat-plain|expat-multiref|bare-plain|bare-multiref] [megabytes] [runs]
// Prints the median time of the runs and the peak memory above the process's size before the answer was made.
//        bench_answerreader shape NAME SLICE
// Reads one answer of a shape that is costly to a reader (the names are in shapeAnswer()), given to the tree builder
// in slices of SLICE bytes read from a file (0: whole, held in memory), and prints the time, the process's peak memory
// and the result or the error.
// A NAME written expat-NAME gives all of it to expat, the text included, as the yardstick.
// SPDX-License-Identifier: MIT
#include "platform/core/MemoryRelease.h"
#include "service/quorvane_plinthor.h"
#include "soap/InvRegistry.h"
#include "soap/SoapErrors.h"
#include "soap/internal/AnswerReader.h"
#include "soap/internal/SoapTreeBuilder.h"
#include "tests/support/PeakMemory.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryFile>
#include <QXmlStreamReader>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <sys/resource.h>

using namespace NS_quorvane_plinthor;

using namespace Qt::Literals::StringLiterals;

namespace {

[[noreturn]] void fail(const char *why)
{
    std::fprintf(stderr, "bench_answerreader: %s\n", why);
    std::exit(2);
}

qint64 residentKiB()
{
    return PeakMemory::statusBytes("VmRSS").value_or(0) / 1024;
}

qint64 peakKiB()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// A quote of about `bytes` bytes of escaped XML text, as getDataConfigurator answers it, built in one buffer so
// that making it costs no more memory than the answer itself.
QByteArray answerOfSize(qint64 bytes, bool multiRef)
{
    const QByteArray line = "&lt;option code=\"A12\" libelle=\"Hublot rectangulaire cr\xc3\xa8me\"/&gt;\r\n";
    const QByteArray head = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><SOAP-ENV:Envelope"
                            " xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\""
                            " xmlns:ns1=\"urn:xmethods-delayed-quotes\""
                            " xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\""
                            " xmlns:SOAP-ENC=\"http://schemas.xmlsoap.org/soap/encoding/\"><SOAP-ENV:Body>";
    const QByteArray open = multiRef
        ? QByteArray("<ns1:getDataConfiguratorResponse><return href=\"#r1\"/>"
                     "</ns1:getDataConfiguratorResponse><multiRef id=\"r1\" SOAP-ENC:root=\"0\">")
        : QByteArray("<ns1:getDataConfiguratorResponse><return>");
    const QByteArray close = multiRef
        ? QByteArray("</multiRef></SOAP-ENV:Body></SOAP-ENV:Envelope>")
        : QByteArray("</return></ns1:getDataConfiguratorResponse></SOAP-ENV:Body></SOAP-ENV:Envelope>");
    QByteArray out;
    out.reserve(head.size() + open.size() + bytes + line.size() + close.size());
    out += head;
    out += open;
    while (out.size() < head.size() + open.size() + bytes)
        out += line;
    out += close;
    return out;
}

// The answer fed in slices as the transport hands them over, every text read by expat.
qsizetype expatAlone(const HttpAnswer &answer, const RegisteredInterface &port, const OperationInfo &op)
{
    constexpr qsizetype Slice = 256 * 1024;
    SoapTreeBuilder builder(SoapTreeBuilder::TextReading::ParserOnly);
    builder.expectSize(answer.body.size());
    for (qsizetype at = 0; at < answer.body.size(); at += Slice)
        builder.write(QByteArrayView(answer.body).sliced(at, std::min(Slice, answer.body.size() - at)));
    return AnswerReader::readResult(answer, builder.finish(), port, op).toString().size();
}

// An answer of getDataConfigurator whose <return> holds what `fill` writes (its attributes first, when `attributes`),
// made in one buffer so that making it costs no more memory than the answer itself.
QByteArray resultAnswer(const std::function<void(QByteArray &)> &fill, bool attributes = false)
{
    QByteArray out
        = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><SOAP-ENV:Envelope"
          " xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\""
          " xmlns:ns1=\"urn:xmethods-delayed-quotes\"><SOAP-ENV:Body><ns1:getDataConfiguratorResponse><return";
    if (!attributes)
        out += '>';
    fill(out);
    if (attributes)
        out += '>';
    out += "</return></ns1:getDataConfiguratorResponse></SOAP-ENV:Body></SOAP-ENV:Envelope>";
    return out;
}

auto repeated(const QByteArray &piece, qsizetype count)
{
    return [=](QByteArray &out) {
        for (qsizetype i = 0; i < count; ++i)
            out += piece;
    };
}

// `count` pieces made by `make` from a running number, `perElement` of them in each element <e/>, or all in the
// element that is being written when `perElement` is 0.
auto numbered(qsizetype count, qsizetype perElement, const std::function<QByteArray(const QByteArray &)> &make)
{
    return [=](QByteArray &out) {
        for (qsizetype i = 0; i < count; ++i) {
            if (perElement && i % perElement == 0)
                out += i ? "/><e" : "<e";
            out += make(QByteArray::number(i));
        }
        if (perElement && count)
            out += "/>";
    };
}

QByteArray shapeAnswer(const QByteArray &name)
{
    const qsizetype mib = 1024 * 1024;
    if (name == "empty-pairs") // 99,000 elements written <e></e>
        return resultAnswer(repeated("<e></e>", 99'000));
    if (name == "empty-pairs-padded") // the same, each with 121 bytes of text
        return resultAnswer(repeated("<e>" + QByteArray(121, 'x') + "</e>", 99'000));
    if (name == "structured-quote") // 28,000 elements of a quote as records
        return resultAnswer(numbered(7'000, 0, [](const QByteArray &n) {
            return "<l><c>A" + n + "</c><q>1</q><d>Hublot cr\xc3\xa8me, 600 x 400</d></l>\n";
        }));
    if (name.endsWith("-utf16")) { // the same answer, sent in UTF-16 (little-endian, with its byte order mark)
        QByteArray answer = shapeAnswer(name.chopped(6));
        answer.replace("encoding=\"UTF-8\"", "encoding=\"UTF-16\"");
        const QString text = QString::fromUtf8(answer);
        QByteArray out("\xff\xfe");
        out.append(reinterpret_cast<const char *>(text.utf16()), text.size() * 2);
        return out;
    }
    const auto prefixed = [](const QByteArray &n) { return " p:a" + n + "=\"\""; };
    if (name == "namespace-4MB") // 100 prefixed attributes, the prefix bound to a namespace of 4 MB
        return resultAnswer(
            [&](QByteArray &out) {
                out += " xmlns:p=\"urn:" + QByteArray(4'000'000, 'u') + "\"";
                numbered(100, 0, prefixed)(out);
            },
            true);
    if (name == "namespace-2MB") // the same with a namespace of 2 MB, whose tag fits the bound of a tag in UTF-16
        return resultAnswer(
            [&](QByteArray &out) {
                out += " xmlns:p=\"urn:" + QByteArray(2'000'000, 'u') + "\"";
                numbered(100, 0, prefixed)(out);
            },
            true);
    if (name == "namespace-at-limit") // the longest namespace, on 1,000 prefixed attributes
        return resultAnswer(
            [&](QByteArray &out) {
                out += " xmlns:p=\"" + QByteArray(SoapLimits::MaxNamespaceBytes, 'u') + "\"";
                numbered(SoapLimits::MaxAttributes, 0, prefixed)(out);
            },
            true);
    const auto declaration = [](const QByteArray &n) { return " xmlns:p" + n + "=\"u\""; };
    if (name == "prefixes-4M") // 4.06 M distinct prefixes, 70 per element
        return resultAnswer(numbered(4'060'000, 70, declaration));
    if (name == "prefixes-at-limit") // distinct prefixes up to the bound (the envelope has 2, and the default)
        return resultAnswer(numbered(SoapLimits::MaxPrefixes - 3, 70, declaration));
    const auto attribute = [](const QByteArray &n) { return " a" + n + "=\"\""; };
    if (name == "attribute-names-8M") // 8 M distinct attribute names, 1,000 per element
        return resultAnswer(numbered(8'000'000, 1'000, attribute));
    if (name == "attribute-names-at-limit")
        return resultAnswer(numbered(SoapLimits::MaxAttributeNames, 1'000, attribute));
    if (name == "long-attribute") // one attribute value just under the bound of a tag
        return resultAnswer(
            [](QByteArray &out) { out += " a=\"" + QByteArray(SoapLimits::MaxMarkupBytes - 100, 'x') + "\""; }, true);
    if (name == "comments") // 96 MB of a<!---->
        return resultAnswer(repeated("a<!---->", 12'000'000));
    if (name == "cdata") // 96 MB of a<![CDATA[b]]>
        return resultAnswer(repeated("a<![CDATA[b]]>", 6'850'000));
    if (name == "references") // 96 MB of character and entity references
        return resultAnswer(repeated("&#x43;&lt;&#68;", 6'400'000));
    if (name == "children-1MiB") // the quote as 90 children of 1 MiB
        return resultAnswer(repeated("<c>" + QByteArray(mib, 'x') + "</c>", 90));
    if (name == "mixed") // many small elements, then long texts: both kinds of room the tree keeps
        return resultAnswer([&](QByteArray &out) {
            repeated("<e>small text</e>", 50'000)(out);
            repeated("<c>" + QByteArray(mib, 'x') + "</c>", 80)(out);
        });
    if (name == "elements-at-limit") // empty elements up to the bound, with the envelope's 4
        return resultAnswer(repeated("<e/>", SoapLimits::MaxElements - 4));
    fail("unknown shape");
}

int readShape(const QByteArray &name, qsizetype slice)
{
    HttpAnswer answer;
    answer.status = 200;
    const bool expatOnly = name.startsWith("expat-");
    // Made once, then kept in a file: in slices, the answer is read from it as the transport reads a reply, a
    // bounded piece at a time, so that the peak is the reader's; given whole, the answer is held, and counted.
    QTemporaryFile stored;
    if (!stored.open())
        fail("no temporary file");
    qint64 size = 0;
    {
        const QByteArray made = shapeAnswer(expatOnly ? name.sliced(6) : name);
        size = made.size();
        if (stored.write(made) != size || !stored.flush())
            fail("the answer could not be stored");
    }
    Platform::giveBackFreedMemory();
    if (slice <= 0) {
        stored.seek(0);
        answer.body = stored.readAll();
    }
    constexpr qint64 ReadSize = 1024 * 1024;
    QByteArray readBuffer;
    stored.seek(0);
    const qint64 before = residentKiB();
    PeakMemory::reset();
    const RegisteredInterface &port = *InvRegistry()->find(QuorvanePortType::iid());
    const OperationInfo &op = QuorvanePortType::interfaceInfo().operations.at(9); // getDataConfigurator
    QElapsedTimer clock;
    clock.start();
    QString outcome;
    {
        SoapTreeBuilder builder(
            expatOnly ? SoapTreeBuilder::TextReading::ParserOnly : SoapTreeBuilder::TextReading::OwnDecoder);
        builder.expectSize(size);
        if (slice <= 0) {
            builder.write(answer.body);
        } else {
            bool more = true;
            while (more) {
                readBuffer.resize(ReadSize);
                const qint64 got = stored.read(readBuffer.data(), ReadSize);
                if (got <= 0)
                    break;
                for (qsizetype at = 0; more && at < got; at += slice)
                    more = builder.write(QByteArrayView(readBuffer).sliced(at, std::min<qint64>(slice, got - at)));
            }
        }
        try {
            const SoapDocument doc = builder.finish();
            outcome
                = u"result of %1 characters"_s.arg(AnswerReader::readResult(answer, doc, port, op).toString().size());
        } catch (const Exception &e) {
            outcome = u"refused: "_s + e.Message();
        }
    }
    const double ms = clock.nsecsElapsed() / 1e6;
    const qint64 peak = PeakMemory::peakBytes().value_or(0) / 1024;
    std::printf("shape\t%s\t%lld\t%lld bytes\t%.1f ms\tpeak %.1f MiB\tabove start %.1f MiB\t%s\n", name.constData(),
        static_cast<long long>(slice), static_cast<long long>(size), ms, peak / 1024.0, (peak - before) / 1024.0,
        qPrintable(outcome));
    return 0;
}

qsizetype barePass(const QByteArray &bytes)
{
    QXmlStreamReader xml(bytes);
    qsizetype characters = 0;
    while (!xml.atEnd()) {
        if (xml.readNext() == QXmlStreamReader::Characters)
            characters += xml.text().size();
    }
    return characters;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc == 4 && QByteArray(argv[1]) == "shape")
        return readShape(argv[2], QByteArray(argv[3]).toLongLong());
    const QByteArray mode = argc > 1 ? QByteArray(argv[1]) : QByteArray("plain");
    const qint64 megabytes = argc > 2 ? QByteArray(argv[2]).toLongLong() : 50;
    const int runs = argc > 3 ? QByteArray(argv[3]).toInt() : 5;

    const qint64 before = residentKiB();
    HttpAnswer answer;
    answer.status = 200;
    answer.body = answerOfSize(megabytes * 1024 * 1024, mode.endsWith("multiref"));

    const RegisteredInterface &port = *InvRegistry()->find(QuorvanePortType::iid());
    const OperationInfo &op = QuorvanePortType::interfaceInfo().operations.at(9); // getDataConfigurator
    QList<qint64> times;
    qsizetype resultSize = 0;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer clock;
        clock.start();
        if (mode.startsWith("bare"))
            resultSize = barePass(answer.body);
        else if (mode.startsWith("expat"))
            resultSize = expatAlone(answer, port, op);
        else
            resultSize = AnswerReader::readResult(answer, port, op).toString().size();
        times.append(clock.nsecsElapsed());
    }
    std::sort(times.begin(), times.end());
    const double medianMs = times.at(times.size() / 2) / 1e6;
    const double answerMiB = answer.body.size() / 1048576.0;
    const double peakAboveStartMiB = (peakKiB() - before) / 1024.0;
    std::printf("%s\t%.1f MiB answer\tmedian %.1f ms\tpeak %.1f MiB above start, answer included (%.2f x answer)"
                "\tresult %lld chars\n",
        mode.constData(), answerMiB, medianMs, peakAboveStartMiB, peakAboveStartMiB / answerMiB,
        static_cast<long long>(resultSize));
    return 0;
}
