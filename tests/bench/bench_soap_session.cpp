// ConfigurateurZembrel benchmark: the connector's SOAP layer doing what the dialog does, one run per process, so
// that tests/bench/run_bench.py can time it beside other SOAP clients and curl.
// Usage:
//   bench_soap_session session ENDPOINT          the session start of create mode: login, createDocument,
//                                                setInfoDocument, setInfoClient, getUrlProject
//   bench_soap_session retrieve ENDPOINT FILE    a session start (not timed), then save, getDataConfigurator and
//                                                the hand-off file written as the dialog writes it
//   bench_soap_session envelopes FOLDER          the request bodies of those seven calls, as this layer writes them,
//                                                with a placeholder token (for the curl floor)
//   bench_soap_session hostile SHAPE             getDataConfigurator answered by a server in this process with a
//                                                hostile answer (elements, attributes, namespaces, depth, long-tag,
//                                                oversized),
//                                                which the reader must refuse
//   bench_soap_session closing SHAPE CALLS       CALLS saves answered by a server in this process without a length,
//                                                the end of each answer being the close of its connection; SHAPE is
//                                                small or large (4 MiB, past the read-ahead bound), then fresh (each
//                                                call on a new connection) or kept-alive (the last answer of a
//                                                connection that answered two calls with a length first), and
//                                                -waiting when the answer is in the socket as the request goes out
//                                                (the timing of a loaded machine). Prints "refused N" and the first
//                                                refusal's message
//   bench_soap_session compressed ENCODING MB    getDataConfigurator answered by a server in this process with a quote
//                                                of MB megabytes, sent gzip-encoded (gzip; gzip-repetitive: the same
//                                                line throughout, which compresses a thousand times) or as it is
//                                                (plain), or as children of 1 MiB of text sent as they are
//                                                (plain-children); prints
//                                                the peak resident memory of the call alone ("call_peak_kib")
//   bench_soap_session paced KIB MS              getDataConfigurator answered with one attribute value just under the
//                                                bound of a tag, in writes of KIB KiB MS milliseconds apart; prints
//                                                the processor time of the call ("cpu_ms") and its peak
// Prints "calls_ms <milliseconds>" for the timed part; a retrieval also prints "read_ms" and "read_peak_kib", the
// time and the peak resident memory up to the quote's text in hand, before the hand-off file is written. Exits 1
// when an answer is not the expected one.
// SPDX-License-Identifier: MIT
#include "connector/SessionRecords.h"
#include "platform/core/Exception.h"
#include "platform/core/StringList.h"
#include "service/quorvane_plinthor.h"
#include "soap/InvRegistry.h"
#include "soap/internal/Envelope.h"
#include "tests/support/CapturingServer.h"
#include "tests/support/GzipMember.h"
#include "tests/support/PeakMemory.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>

#include <algorithm>
#include <array>
#include <cstdio>
#include <sys/resource.h>

using namespace Qt::Literals::StringLiterals;
using namespace NS_quorvane_plinthor;

namespace {

// The references and the empty position that a create-mode configuration with supplier code AF gives.
const UnicodeString RefProd = u"PORTE_GAR"_s;
const UnicodeString RefFourn = u"ZEMBREL44"_s;
const UnicodeString DevisId = UnicodeString();
// As long as a token of the platform, so that the curl floor sends requests of the same size.
const UnicodeString PlaceholderToken = u"00000000000000000000000000000000"_s;

[[noreturn]] void fail(const char *what)
{
    std::fprintf(stderr, "bench_soap_session: %s\n", what);
    std::exit(1);
}

UnicodeString sessionStart(const _di_QuorvanePortType &service)
{
    const UnicodeString session = service->authenticatePlinthor(u"DEMO"_s, u"demo"_s, u"demo"_s);
    if (session.isEmpty() || !service->createDocument(session))
        fail("login or createDocument failed");
    infoDocumentStruct document;
    SessionRecords::fillNewQuoteDocument(document);
    if (!service->setInfoDocument(session, &document))
        fail("setInfoDocument answered false");
    infoClientStruct client;
    SessionRecords::fillFixedClient(client);
    if (!service->setInfoClient(session, &client))
        fail("setInfoClient answered false");
    getUrlProjectStruct project;
    SessionRecords::fillConfiguratorRequest(project, RefProd, RefFourn, DevisId);
    if (!service->getUrlProject(session, &project).startsWith(u"http://"_s))
        fail("getUrlProject gave no address");
    return session;
}

void printElapsed(const QElapsedTimer &clock, const char *name = "calls_ms")
{
    std::printf("%s %.3f\n", name, clock.nsecsElapsed() / 1e6);
}

// The peak resident memory of the process so far.
long long peakResidentKiB()
{
    return PeakMemory::peakBytes().value_or(-1024) / 1024;
}

// Answers of the shapes that cost the most to a reader, each refused by one of its bounds.
CannedReply hostileAnswer(const QString &shape)
{
    const QByteArray head = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><SOAP-ENV:Envelope"
                            " xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\""
                            " xmlns:ns1=\"urn:xmethods-delayed-quotes\"><SOAP-ENV:Body>"
                            "<ns1:getDataConfiguratorResponse><return";
    const QByteArray tail = "</return></ns1:getDataConfiguratorResponse></SOAP-ENV:Body></SOAP-ENV:Envelope>";
    CannedReply reply;
    auto streamed = [&](const QByteArray &filler, const QByteArray &end) {
        reply.streamed = CannedReply::Streamed {head + ">", filler, 96'000'000, end};
    };
    if (shape == u"elements") {
        streamed("<a/>", tail); // 96 MB of empty elements
    } else if (shape == u"depth") {
        streamed("<a>", tail); // 96 MB of elements never closed
    } else if (shape == u"long-tag") {
        reply.streamed = CannedReply::Streamed {head + " a=\"", "x", 96'000'000, "\">" + tail};
    } else if (shape == u"oversized") {
        // 200 MB of text, with no length announced: the size limit counts the bytes as they come.
        reply.streamed = CannedReply::Streamed {head + ">", "devis ", 200'000'000, tail, false};
    } else if (shape == u"attributes" || shape == u"namespaces") {
        QByteArray body = head;
        const bool attributes = shape == u"attributes";
        for (int i = 0; i < (attributes ? 80'000 : 40'000); ++i) {
            body += attributes ? " a" + QByteArray::number(i) + "=\"\""
                               : " xmlns:p" + QByteArray::number(i) + "=\"urn:p" + QByteArray::number(i) + "\"";
        }
        reply.body = body + ">" + tail;
    } else {
        fail("unknown hostile shape");
    }
    return reply;
}

// A quote as the platform escapes it, about `bytes` long, numbered lines so that it does not compress to nothing.
QByteArray quoteAnswer(qint64 bytes, bool numbered = true)
{
    QByteArray out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><SOAP-ENV:Envelope"
                     " xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\""
                     " xmlns:ns1=\"urn:xmethods-delayed-quotes\"><SOAP-ENV:Body>"
                     "<ns1:getDataConfiguratorResponse><return>";
    for (qint64 line = 0; out.size() < bytes; ++line)
        out += "&lt;option code=\"A" + QByteArray::number(numbered ? line : 12)
            + "\" libelle=\"Hublot rectangulaire cr\xc3\xa8me\"/&gt;\r\n";
    return out + "</return></ns1:getDataConfiguratorResponse></SOAP-ENV:Body></SOAP-ENV:Envelope>";
}

int compressedQuote(const QString &encoding, qint64 megabytes)
{
    CapturingServer server;
    {
        // The plain answer is made while it is sent, so that the server does not hold it.
        CannedReply reply = CannedReply::xml({});
        if (encoding == u"gzip" || encoding == u"gzip-repetitive") {
            reply.body = GzipMember::of(quoteAnswer(megabytes * 1'000'000, encoding == u"gzip"), 6);
            reply.headers.append(std::pair<QByteArray, QByteArray>("Content-Encoding", "gzip"));
        } else if (encoding == u"plain") {
            const QByteArray whole = quoteAnswer(100'000);
            const qsizetype start = whole.indexOf("<return>") + 8;
            const qsizetype end = whole.indexOf("</return>");
            const QByteArray line = whole.sliced(start, whole.indexOf('\n', start) + 1 - start);
            reply.streamed = CannedReply::Streamed {whole.first(start), line, megabytes * 1'000'000, whole.sliced(end)};
        } else if (encoding == u"plain-children") {
            // The quote as children of 1 MiB of text, as many as fit in MB megabytes.
            const QByteArray whole = quoteAnswer(0);
            const qsizetype start = whole.indexOf("<return>") + 8;
            const QByteArray child = "<c>" + QByteArray(1024 * 1024, 'x') + "</c>";
            const qint64 bytes = megabytes * 1'000'000 / child.size() * child.size();
            reply.streamed = CannedReply::Streamed {whole.first(start), child, bytes, whole.sliced(start)};
        } else {
            fail("unknown encoding");
        }
        reply.body.squeeze();
        server.setReply(reply);
    }
    const _di_QuorvanePortType service = MakeQuorvaneProxy(false, server.url(u"/ws"_s).toString(), nullptr);
    // Making the answer is not counted.
    PeakMemory::reset();
    QElapsedTimer clock;
    clock.start();
    const UnicodeString xml = service->getDataConfigurator(PlaceholderToken, u"DEV-000000"_s);
    printElapsed(clock);
    std::printf("call_peak_kib %lld\nquote_chars %lld\n", peakResidentKiB(), static_cast<long long>(xml.size()));
    return 0;
}

// One attribute value just under the bound of a tag (4 MiB), sent in writes of `kib` KiB `ms` milliseconds apart, as
// a slow network hands it over: what the reading costs is its processor time, not the time the bytes take to come.
int pacedAttribute(int kib, int ms)
{
    CapturingServer server;
    {
        CannedReply reply = CannedReply::xml(quoteAnswer(0).replace(
            "<return>", "<return a=\"" + QByteArray(4 * 1024 * 1024 - 1024, 'x') + "\">DEV-000000"));
        reply.delivery = CannedReply::Delivery::ByteByByte;
        reply.bytesPerWrite = kib * 1024;
        reply.byteInterval = std::chrono::milliseconds(ms);
        server.setReply(reply);
    }
    const _di_QuorvanePortType service = MakeQuorvaneProxy(false, server.url(u"/ws"_s).toString(), nullptr);
    PeakMemory::reset();
    rusage before {};
    getrusage(RUSAGE_SELF, &before);
    QElapsedTimer clock;
    clock.start();
    const UnicodeString xml = service->getDataConfigurator(PlaceholderToken, u"DEV-000000"_s);
    printElapsed(clock);
    rusage after {};
    getrusage(RUSAGE_SELF, &after);
    const auto msOf = [](const timeval &t) { return t.tv_sec * 1000.0 + t.tv_usec / 1000.0; };
    // The server runs in this process: its share is small beside the reading's, and counted with it.
    std::printf("cpu_ms %.1f\ncall_peak_kib %lld\nquote_chars %lld\n",
        msOf(after.ru_utime) + msOf(after.ru_stime) - msOf(before.ru_utime) - msOf(before.ru_stime), peakResidentKiB(),
        static_cast<long long>(xml.size()));
    return 0;
}

int hostile(const QString &shape)
{
    CapturingServer server;
    server.setReply(hostileAnswer(shape));
    const _di_QuorvanePortType service = MakeQuorvaneProxy(false, server.url(u"/ws"_s).toString(), nullptr);
    QElapsedTimer clock;
    clock.start();
    try {
        service->getDataConfigurator(PlaceholderToken, u"DEV-000000"_s);
    } catch (const Exception &e) {
        printElapsed(clock);
        std::printf("refused %s\n", qPrintable(e.Message()));
        return 0;
    }
    fail("a hostile answer was read");
}

// Calls whose answers end by closing: how many of them are refused, and how long they take.
int endedByClosing(const QString &shape, int calls)
{
    struct Shape
    {
        const char *name;
        qint64 resultBytes;
        int keptAliveBefore;
        bool waiting;
    };
    constexpr qint64 Large = 4LL * 1024 * 1024;
    constexpr Shape shapes[] = {
        {"small-fresh", 12, 0, false},
        {"small-fresh-waiting", 12, 0, true},
        {"small-kept-alive", 12, 2, false},
        {"small-kept-alive-waiting", 12, 2, true},
        {"large-fresh", Large, 0, false},
        {"large-fresh-waiting", Large, 0, true},
        {"large-kept-alive", Large, 2, false},
    };
    const auto found = std::find_if(std::begin(shapes), std::end(shapes),
        [&](const Shape &candidate) { return shape == QLatin1StringView(candidate.name); });
    if (found == std::end(shapes))
        fail("unknown shape of an answer ended by closing");
    const qint64 resultBytes = found->resultBytes;
    const int keptAliveBefore = found->keptAliveBefore;
    const bool waiting = found->waiting;
    const QByteArray tail = "</return></ns1:saveResponse></SOAP-ENV:Body></SOAP-ENV:Envelope>\n";
    const QByteArray head = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<SOAP-ENV:Envelope"
                            " xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\""
                            " xmlns:ns1=\"urn:xmethods-delayed-quotes\"><SOAP-ENV:Body><ns1:saveResponse><return>DEV-";
    CannedReply closing;
    closing.streamed = CannedReply::Streamed {head, "devis ", resultBytes, tail, false};
    const CannedReply kept = CannedReply::xml("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<SOAP-ENV:Envelope"
                                              " xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\""
                                              " xmlns:ns1=\"urn:xmethods-delayed-quotes\"><SOAP-ENV:Body>"
                                              "<ns1:createDocumentResponse><return>true</return>"
                                              "</ns1:createDocumentResponse></SOAP-ENV:Body></SOAP-ENV:Envelope>\n");
    CapturingServer server;
    server.setHandler([&](const CapturedRequest &request) {
        return request.header("SOAPAction").contains("#save") ? closing : kept;
    });
    if (waiting && keptAliveBefore == 0)
        server.answerNewConnectionsAhead(closing);
    const _di_QuorvanePortType service = MakeQuorvaneProxy(false, server.url(u"/ws"_s).toString(), nullptr);
    int refused = 0;
    QString first;
    QElapsedTimer clock;
    clock.start();
    for (int call = 0; call < calls; ++call) {
        try {
            for (int i = 0; i < keptAliveBefore; ++i)
                if (!service->createDocument(PlaceholderToken))
                    fail("createDocument answered false");
            if (waiting && keptAliveBefore > 0) {
                server.answerAhead(closing);
                QDeadlineTimer deadline(10'000);
                while (server.bytesToWrite() > 0 && !deadline.hasExpired())
                    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            }
            const UnicodeString reference = service->save(PlaceholderToken);
            if (reference.size() != 4 + resultBytes || !reference.startsWith(u"DEV-devis "_s))
                throw Exception(u"a result of %1 characters"_s.arg(reference.size()));
        } catch (const Exception &e) {
            if (refused++ == 0)
                first = e.Message();
        }
    }
    printElapsed(clock);
    std::printf("refused %d\n", refused);
    if (refused)
        std::printf("first %s\n", qPrintable(first));
    return 0;
}

int writeEnvelopes(const QString &folder)
{
    const RegisteredInterface &port = *InvRegistry()->find(QuorvanePortType::iid());
    const InterfaceInfo &info = QuorvanePortType::interfaceInfo();
    infoDocumentStruct document;
    SessionRecords::fillNewQuoteDocument(document);
    infoClientStruct client;
    SessionRecords::fillFixedClient(client);
    getUrlProjectStruct project;
    SessionRecords::fillConfiguratorRequest(project, RefProd, RefFourn, DevisId);
    const struct
    {
        const char *operation;
        QVariantList args;
    } calls[] = {
        {"authenticatePlinthor", {u"DEMO"_s, u"demo"_s, u"demo"_s}},
        {"createDocument", {PlaceholderToken}},
        {"setInfoDocument", {PlaceholderToken, SoapValues::record(&document)}},
        {"setInfoClient", {PlaceholderToken, SoapValues::record(&client)}},
        {"getUrlProject", {PlaceholderToken, SoapValues::record(&project)}},
        {"save", {PlaceholderToken}},
        {"getDataConfigurator", {PlaceholderToken, u"DEV-000000"_s}},
    };
    QDir().mkpath(folder);
    for (const auto &call : calls) {
        const QString name = QString::fromLatin1(call.operation);
        const int index = info.indexOf(name);
        if (index < 0)
            fail("unknown operation");
        QFile out(folder + u'/' + name + u".xml"_s);
        if (!out.open(QIODevice::WriteOnly)
            || out.write(Envelope::writeRequest(port, info.operations.at(index), call.args)) < 0)
            fail("cannot write an envelope");
    }
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const QString mode = args.value(1);
    if (mode == u"envelopes" && args.size() == 3)
        return writeEnvelopes(args.at(2));

    if (mode == u"session" && args.size() == 3) {
        QElapsedTimer clock;
        clock.start();
        // The proxy is made as the dialog makes it from a configuration that names the endpoint.
        const _di_QuorvanePortType service = MakeQuorvaneProxy(false, args.at(2), nullptr);
        sessionStart(service);
        printElapsed(clock);
        return 0;
    }

    if (mode == u"retrieve" && args.size() == 4) {
        const _di_QuorvanePortType service = MakeQuorvaneProxy(false, args.at(2), nullptr);
        const UnicodeString session = sessionStart(service);
        QElapsedTimer clock;
        clock.start();
        // The same steps as the retrieval of the dialog, less its busy cursor and message boxes.
        const UnicodeString reference = service->save(session);
        if (reference.isEmpty())
            fail("save gave no reference");
        const UnicodeString xml = service->getDataConfigurator(session, reference);
        if (xml.isEmpty())
            fail("getDataConfigurator gave no quote");
        printElapsed(clock, "read_ms");
        std::printf("read_peak_kib %lld\n", peakResidentKiB());
        {
            TStringList handOff;
            handOff.Add(xml);
            handOff.SaveToFile(args.at(3));
        }
        printElapsed(clock);
        return 0;
    }

    if (mode == u"hostile" && args.size() == 3)
        return hostile(args.at(2));

    if (mode == u"compressed" && args.size() == 4)
        return compressedQuote(args.at(2), args.at(3).toLongLong());

    if (mode == u"paced" && args.size() == 4 && args.at(2).toInt() > 0)
        return pacedAttribute(args.at(2).toInt(), args.at(3).toInt());

    if (mode == u"closing" && args.size() == 4 && args.at(3).toInt() > 0)
        return endedByClosing(args.at(2), args.at(3).toInt());

    std::fprintf(stderr,
        "usage: bench_soap_session session ENDPOINT | retrieve ENDPOINT FILE | envelopes FOLDER"
        " | hostile SHAPE | closing SHAPE CALLS | compressed ENCODING MB | paced KIB MS\n");
    return 2;
}
