// ConfigurateurZembrel tests: transport failures, redirects, idle limit and the WSDL mode of the proxy.
// SPDX-License-Identifier: MIT
#include "QuorvaneContract.h"
#include "service/quorvane_plinthor.h"
#include "soap/SoapErrors.h"
#include "tests/support/CapturingServer.h"
#include "tests/support/GzipMember.h"
#include "tests/support/LoopbackPort.h"
#include "tests/support/SoapFixtures.h"

#include <QElapsedTimer>
#include <QNetworkProxy>
#include <QNetworkProxyFactory>
#include <QOperatingSystemVersion>
#include <QRegularExpression>
#include <QSslSocket>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

#include <array>

// limitsEndTheCall hands this enum from its data function to its test through a QTest column, and
// QTest stores column values by their meta-type.
Q_DECLARE_METATYPE(CannedReply::Delivery)

using namespace NS_quorvane_plinthor;
using namespace Qt::Literals::StringLiterals;

namespace {

// The fixtures put envelopes together as bytes, so the contract's UTF-16 namespace is turned into
// UTF-8 once for all tests.
const QByteArray TypeNs = QString::fromUtf16(QuorvaneContract::TypeNamespace).toUtf8();

// A C1 control (CSI, which some terminals obey as ESC [) and a right-to-left override, in UTF-8.
const QByteArray Csi = "\xc2\x9b";
// Both sequences are constants of their own because a hex escape in a C++ literal takes all hex
// digits that follow it: \x9b written directly before 31m, or \xae before fdp, would swallow the
// start of that text.
const QByteArray RightToLeft = "\xe2\x80\xae";

// Builds a minimal WSDL with one service that has one port. The three texts go in unescaped, so a
// caller must not pass an ampersand, a quotation mark or an angle bracket.
QByteArray wsdlWithAddress(const QString &service, const QString &port, const QString &address)
{
    return "<?xml version=\"1.0\"?><definitions xmlns=\"http://schemas.xmlsoap.org/wsdl/\""
           " xmlns:soap=\"http://schemas.xmlsoap.org/wsdl/soap/\"><service name=\""
        + service.toUtf8() + "\"><port name=\"" + port.toUtf8()
        + "\" binding=\"tns:QuorvaneBinding\"><soap:address location=\"" + address.toUtf8()
        + "\"/></port></service></definitions>";
}

// Runs the call and turns its outcome into text that a test can compare. A transport error gives
// its bare message; another Exception gets the prefix "other error: ", so that an error of the
// wrong type fails the comparison even when its wording is right; a normal return gives "no
// error". What is thrown outside these two types passes through and fails the test by itself.
QString transportErrorOf(const std::function<void()> &call)
{
    try {
        call();
    } catch (const HttpTransportError &e) {
        return e.Message();
    } catch (const Exception &e) {
        return u"other error: "_s + e.Message();
    }
    return u"no error"_s;
}

} // namespace

class TestSoapTransport : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // QTest calls init() and cleanup() around each data row, not once per function, so the counts
    // of requests and connections start at zero in every row.
    void init() { m_server = std::make_unique<CapturingServer>(); }
    void cleanup() { m_server.reset(); }

    // The messages that name what went wrong with the exchange or the request, as users read them.
    void texts_data()
    {
        // Both columns are finished texts and no server takes part, so the French wording is
        // pinned here alone; the other tests may then build their expected texts with SoapErrors.
        // The last row gives a reason of 102,400 characters and expects the first 1,000 followed
        // by an ellipsis.
        QTest::addColumn<QString>("actual");
        QTest::addColumn<QString>("expected");
        const QString url = u"http://h/ws"_s;
        QTest::newRow("closed-without-answer")
            << SoapErrors::closedWithoutAnswer(url)
            << u"Le service web « http://h/ws » a fermé la connexion sans répondre ; l'appel n'a pas été renvoyé."_s;
        // The limit is passed in seconds and the message speaks of minutes when it can: 600
        // becomes 10 minutes, and 120 in the next row becomes 2.
        QTest::newRow("over-time") << SoapErrors::overTime(url, 600)
                                   << u"Le service web « http://h/ws » n'a pas terminé sa réponse en 10 minutes : "
                                      u"l'échange est abandonné."_s;
        QTest::newRow("stalled-minutes") << SoapErrors::stalled(url, 120)
                                         << u"Le service web « http://h/ws » ne répond plus : aucune donnée reçue "
                                            u"pendant 2 minutes."_s;
        QTest::newRow("redirected")
            << SoapErrors::redirected(url, 302, u"Found"_s, u"https://a/b"_s)
            << u"Le service web « http://h/ws » a répondu par une redirection HTTP 302 (Found) vers « https://a/b », "
               u"qui n'est pas suivie."_s;
        QTest::newRow("broken-answer-closed")
            << SoapErrors::brokenAnswer(url, SoapErrors::closedBeforeTheEnd())
            << u"La réponse du service web « http://h/ws » est arrivée incomplète ou mal découpée : la connexion a été "
               u"fermée avant la fin de la réponse."_s;
        QTest::newRow("broken-answer-empty-chunks")
            << SoapErrors::brokenAnswer(url, SoapErrors::emptyChunkedBody())
            << u"La réponse du service web « http://h/ws » est arrivée incomplète ou mal découpée : le transfert par "
               u"morceaux n'a livré aucun octet."_s;
        QTest::newRow("unsendable-text")
            << SoapErrors::unsendableText(u"authenticatePlinthor"_s, u"passU"_s)
            << u"L'appel « authenticatePlinthor » n'est pas envoyé : le paramètre « passU » contient un caractère que "
               u"XML ne peut pas transmettre (caractère de contrôle ou non-caractère)."_s;
        // A reason phrase of 100 kB is cut.
        QTest::newRow("long-reason") << SoapErrors::httpStatus(url, 502, QString(100 * 1024, u'r'))
                                     << u"Le service web « http://h/ws » a répondu par une erreur HTTP 502 ("_s
                + QString(1000, u'r') + u"…)."_s;
    }

    void texts()
    {
        QFETCH(QString, actual);
        // QTEST fetches the column "expected" itself, which is why only the actual text is fetched
        // above.
        QTEST(actual, "expected");
    }

    void refusedEndpoint()
    {
        const QString url = u"http://127.0.0.1:%1/ws"_s.arg(LoopbackPort::unused());
        _di_QuorvanePortType service = MakeQuorvaneProxy(false, url);
        QCOMPARE(transportErrorOf([&] { service->save(u"S"_s); }), SoapErrors::connectionRefused(url));
    }

    void httpStatusWithoutSoapBody_data()
    {
        // Three bodies that hold no SOAP fault: an HTML page, nothing at all and plain text. In
        // each case the HTTP status is all that the message can report.
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("not-found-html") << 404 << QByteArray("<html><body>Introuvable</body></html>");
        QTest::newRow("bad-gateway-empty") << 502 << QByteArray();
        QTest::newRow("unavailable-text") << 503 << QByteArray("maintenance");
    }

    void httpStatusWithoutSoapBody()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        CannedReply reply;
        reply.status = status;
        // The phrase fits none of the statuses, and the test asks only for the number in the
        // message, for example "erreur HTTP 404".
        reply.reason = "Oops";
        reply.headers = {{"Content-Type", "text/html"}};
        reply.body = body;
        m_server->setReply(reply);
        _di_QuorvanePortType service = MakeQuorvaneProxy(false, m_server->url(u"/ws"_s).toString());
        const QString message = transportErrorOf([&] { service->save(u"S"_s); });
        QVERIFY2(message.contains(u"erreur HTTP %1"_s.arg(status)), qPrintable(message));
    }

    void redirectIsNotFollowed_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("reason");
        QTest::newRow("302-found") << 302 << QByteArray("Found");
        QTest::newRow("307-temporary") << 307 << QByteArray("Temporary Redirect");
        QTest::newRow("301-no-reason") << 301 << QByteArray();
    }

    void redirectIsNotFollowed()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, reason);
        CannedReply reply;
        reply.status = status;
        reply.reason = reason;
        const QByteArray location = "https://ailleurs.example/ws?x=1";
        // The target is another host, so a connector that followed the redirect would leave this
        // server and end with a different message than the one expected below.
        reply.headers = {{"Location", location}};
        m_server->setReply(reply);
        const QString url = m_server->url(u"/ws"_s).toString();
        _di_QuorvanePortType service = MakeQuorvaneProxy(false, url);
        QCOMPARE(transportErrorOf([&] { service->save(u"S"_s); }),
            SoapErrors::redirected(url, status, QString::fromLatin1(reason), QString::fromLatin1(location)));
        // The comparison above takes its expected text from SoapErrors::redirected, so it cannot
        // notice a target missing from that text. This line checks the text itself, with an empty
        // reason.
        QVERIFY(SoapErrors::redirected(url, status, QString(), u"L"_s).contains(u"« L »"_s));
        QCOMPARE(m_server->requests().size(), 1);
    }

    // What the server writes in its status line and its Location header reaches the user's message as text: a
    // reason phrase in UTF-8 is read as such, and control characters are shown, not obeyed.
    void serverTextsShownSafely_data()
    {
        // Each expected text is written out in full rather than built with SoapErrors, since how
        // the server's bytes are shown is what is tested here. The mark %1 must stay the only one
        // in it, because the test fills it with a single arg() call.
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("reason"); // the bytes of the status line
        QTest::addColumn<QByteArray>("location"); // none when empty
        QTest::addColumn<QString>("expected"); // %1: the endpoint

        QTest::newRow("reason-in-utf8") << 503 << QByteArray("\xc3\x89t\xc3\xa9 indisponible") << QByteArray()
                                        << u"Le service web « %1 » a répondu par une erreur HTTP 503 (Été "
                                           u"indisponible)."_s;
        // The same words as in the row before, in the other encoding. The byte 0xC9 followed by a
        // plain t is not valid UTF-8, so the bytes have to be read as Latin-1 to give the same
        // "Été".
        QTest::newRow("reason-in-latin1") << 503 << QByteArray("\xc9t\xe9 indisponible") << QByteArray()
                                          << u"Le service web « %1 » a répondu par une erreur HTTP 503 (Été "
                                             u"indisponible)."_s;
        // Each control character is expected as visible text, a backslash, an x and two hex
        // digits, while the printable rest of the sequence stays: ESC [2J is shown as \x1b[2J.
        QTest::newRow("reason-with-escape-sequences")
            << 502 << QByteArray("Oops\x1b[2J\x1b]0;titre\x07") << QByteArray()
            << u"Le service web « %1 » a répondu par une erreur HTTP 502 (Oops\\x1b[2J\\x1b]0;titre\\x07)."_s;
        QTest::newRow("reason-with-c1-control-and-bidi-override")
            << 500 << "Erreur " + Csi + "31m " + RightToLeft + "fdp.exe" << QByteArray()
            << u"Le service web « %1 » a répondu par une erreur HTTP 500 (Erreur \\x9b31m \\u202efdp.exe)."_s;
        QTest::newRow("location-with-escape-sequences")
            << 302 << QByteArray("Found") << QByteArray("https://a.example/\x1b[2J\x07")
            << u"Le service web « %1 » a répondu par une redirection HTTP 302 (Found) vers « "
               u"https://a.example/\\x1b[2J\\x07 », qui n'est pas suivie."_s;
        QTest::newRow("location-in-utf8-reason-in-utf8")
            << 301 << QByteArray("D\xc3\xa9plac\xc3\xa9") << QByteArray("https://a.example/\xc3\xa9t\xc3\xa9")
            << u"Le service web « %1 » a répondu par une redirection HTTP 301 (Déplacé) vers « https://a.example/été "
               u"», "
               u"qui n'est pas suivie."_s;
    }

    void serverTextsShownSafely()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, reason);
        QFETCH(QByteArray, location);
        QFETCH(QString, expected);
        CannedReply reply;
        reply.status = status;
        reply.reason = reason;
        reply.headers = {{"Content-Type", "text/html"}};
        // A row without a location sends no such field at all, rather than an empty one, and so
        // tests a plain HTTP error instead of a redirect.
        if (!location.isEmpty())
            reply.headers.append({"Location", location});
        reply.body = "<html><body>Non</body></html>";
        m_server->setReply(reply);
        const QString url = m_server->url(u"/ws"_s).toString();
        _di_QuorvanePortType service = MakeQuorvaneProxy(false, url);
        QCOMPARE(transportErrorOf([&] { service->save(u"S"_s); }), expected.arg(url));
    }

    // Qt's HTTP layer sends a request again by itself when the connection closes before any answer, on a fresh
    // connection as on a reused one: the service would then get a second createDocument or save.
    void closedWithoutAnswerIsNotSentAgain_data()
    {
        QTest::addColumn<bool>("reused");
        QTest::newRow("fresh-connection") << false;
        QTest::newRow("reused-connection") << true;
    }

    void closedWithoutAnswerIsNotSentAgain()
    {
        QFETCH(bool, reused);
        // Counts answers only in the reused case: the condition below stops at "reused" otherwise.
        // The first request then gets a normal answer, which leaves a connection open, and the
        // second one is met by the close.
        int answered = 0;
        // The handler refers to the locals of this function, as the other handlers here do, so
        // requests have to come before the function returns. cleanup() destroys the server right
        // after that.
        m_server->setHandler([&](const CapturedRequest &request) {
            if (reused && answered++ == 0)
                return SoapFixtures::plausibleAnswer(request, TypeNs);
            CannedReply close;
            close.delivery = CannedReply::Delivery::CloseAfterRequest;
            return close;
        });
        // A backstop for a call that hangs: the server ends the connection itself, and the test
        // then fails on its comparisons instead of blocking the suite.
        m_server->closeConnectionsAfter(std::chrono::seconds(20));
        const QString url = m_server->url(u"/ws"_s).toString();
        _di_QuorvanePortType service = MakeQuorvaneProxy(false, url);
        if (reused)
            QCOMPARE(service->createDocument(u"S"_s), true);
        const QString message = transportErrorOf([&] { service->createDocument(u"S"_s); });
        // A second sending that is still queued in the event loop gets its chance to reach the
        // server before the requests are counted.
        QCoreApplication::processEvents();
        QCOMPARE(m_server->requests().size(), reused ? 2 : 1);
        // One connection in both rows. In the reused row it proves that the second call really
        // went out on the connection kept from the first, and in either row that no new one was
        // opened to try again.
        QCOMPARE(m_server->connectionCount(), 1);
        QCOMPARE(message, SoapErrors::closedWithoutAnswer(url));
    }

    // Calls close together share a connection; after a pause the next one starts on a new connection, so that it
    // does not go out on one that the server is closing.
    void freshConnectionAfterAPause()
    {
        m_server->setHandler(
            [](const CapturedRequest &request) { return SoapFixtures::plausibleAnswer(request, TypeNs); });
        // The transport is declared before the service that uses it, and so is destroyed after it.
        // The tests below that pass their own THTTPRIO keep the same order.
        THTTPRIO rio;
        constexpr std::chrono::milliseconds pause(200);
        rio.setFreshConnectionAfter(pause);
        _di_QuorvanePortType service = MakeQuorvaneProxy(false, m_server->url(u"/ws"_s).toString(), &rio);
        QVERIFY(service->createDocument(u"S"_s));
        QVERIFY(service->createDocument(u"S"_s));
        QCOMPARE(m_server->connectionCount(), 1);
        // Waiting is the case itself here: the pause has to pass.
        QElapsedTimer clock;
        clock.start();
        // QTRY_VERIFY keeps the event loop running while it waits, so the idle connection is
        // handled as in a running program. The 50 ms on top keep the next call clear of the exact
        // 200 ms boundary.
        QTRY_VERIFY(clock.elapsed() > pause.count() + 50);
        QVERIFY(service->createDocument(u"S"_s));
        // The first two calls shared a connection and the third opened the second one. Three
        // requests in all show that the change of connection repeated none of them.
        QCOMPARE(m_server->connectionCount(), 2);
        QCOMPARE(m_server->requests().size(), 3);
    }

    // A limit that did not work would hang the call: the server's deadline, a little above the limit, then ends
    // it with another message.
    void limitsEndTheCall_data()
    {
        // Each row puts one limit far away so that only the other can end the call. The message
        // gives whole seconds: 300 ms is reported as 1, and 1,500 ms as 2.
        QTest::addColumn<CannedReply::Delivery>("delivery");
        QTest::addColumn<int>("idleMs");
        QTest::addColumn<int>("totalMs");
        QTest::addColumn<QString>("expected");
        QTest::newRow("stall-idle-limit")
            << CannedReply::Delivery::Never << 300 << 60000 << SoapErrors::stalled(u"@"_s, 1);
        QTest::newRow("drip-total-limit")
            << CannedReply::Delivery::ByteByByte << 3000 << 1500 << SoapErrors::overTime(u"@"_s, 2);
    }

    void limitsEndTheCall()
    {
        QFETCH(CannedReply::Delivery, delivery);
        QFETCH(int, idleMs);
        QFETCH(int, totalMs);
        QFETCH(QString, expected);
        // A call ended by a limit is over: nothing may read the closed answer afterwards (Qt warns of that).
        QTest::failOnWarning(QRegularExpression(u"device not open"_s));
        // A byte every 20 ms: far more often than the idle limit, for far longer than the total one.
        CannedReply reply
            = CannedReply::xml(SoapFixtures::answer("save", "<return>" + QByteArray(2000, 'x') + "</return>", TypeNs));
        reply.delivery = delivery;
        reply.byteInterval = std::chrono::milliseconds(20);
        m_server->setReply(reply);
        const int limit = std::min(idleMs, totalMs);
        m_server->closeConnectionsAfter(std::chrono::milliseconds(limit + 3000));
        THTTPRIO rio;
        rio.setIdleTimeout(std::chrono::milliseconds(idleMs));
        rio.setTotalTimeout(std::chrono::milliseconds(totalMs));
        const QString url = m_server->url(u"/ws"_s).toString();
        _di_QuorvanePortType service = MakeQuorvaneProxy(false, url, &rio);
        QElapsedTimer clock;
        clock.start();
        const QString message = transportErrorOf([&] { service->save(u"S"_s); });
        QCOMPARE(message, QString(expected).replace(u"@"_s, url));
        QVERIFY2(clock.elapsed() >= limit - 50 && clock.elapsed() < limit + 2000,
            qPrintable(QString::number(clock.elapsed())));
        QCOMPARE(m_server->requests().size(), 1);
    }

    void brokenChunkedFramingIsATransportError_data()
    {
        // The rows hold the body as it goes over the wire, with its chunk sizes. @ stands for the
        // address, and a message passes when it begins with one of the expected texts.
        QTest::addColumn<QByteArray>("chunks");
        QTest::addColumn<bool>("thenClose");
        QTest::addColumn<QStringList>("expected"); // how the message may begin
        // The size "zz" is no hex number, so not one byte of the body can be delivered, although
        // an envelope and a last chunk follow. The connection stays open: the connector has to
        // notice the fault without the help of a close.
        QTest::newRow("size-not-hex") << QByteArray("zz\r\n<SOAP-ENV:Envelope/>\r\n0\r\n\r\n") << false
                                      << QStringList {SoapErrors::brokenAnswer(u"@"_s, SoapErrors::emptyChunkedBody())};
        // Whether Qt sees the closed connection as such or wants to send the request again depends on timing.
        const QStringList closed {SoapErrors::brokenAnswer(u"@"_s, SoapErrors::closedBeforeTheEnd()),
            SoapErrors::exchangeFailed(u"@"_s, QString())};
        // The size 40 is hex and announces 64 bytes, of which 13 arrive before the close.
        QTest::newRow("cut-inside-a-chunk") << QByteArray("40\r\n<SOAP-ENV:Env") << true << closed;
        // The only chunk is complete, with its 5 bytes, but the chunk of size 0 that ends a
        // chunked body is absent. The body must not pass as whole just because the close falls
        // between two chunks.
        QTest::newRow("no-last-chunk") << QByteArray("5\r\n<SOAP\r\n") << true << closed;
    }

    void brokenChunkedFramingIsATransportError()
    {
        QFETCH(QByteArray, chunks);
        QFETCH(bool, thenClose);
        QFETCH(QStringList, expected);
        // The body is doubled because CloseMidway stops after half of it, which leaves exactly one
        // copy of the row's chunks on the wire.
        CannedReply reply = CannedReply::xml(chunks + chunks);
        reply.chunked = true;
        if (thenClose)
            reply.delivery = CannedReply::Delivery::CloseMidway; // the first half: the chunks once
        else
            reply.body = chunks;
        m_server->setReply(reply);
        m_server->closeConnectionsAfter(std::chrono::seconds(20));
        const QString url = m_server->url(u"/ws"_s).toString();
        _di_QuorvanePortType service = MakeQuorvaneProxy(false, url);
        const QString message = transportErrorOf([&] { service->save(u"S"_s); });
        // Only the beginning is compared, because the text of exchangeFailed may go on with a
        // detail that is not fixed here.
        const bool known = std::any_of(expected.begin(), expected.end(),
            [&](const QString &start) { return message.startsWith(QString(start).replace(u"@"_s, url)); });
        QVERIFY2(known, qPrintable(message));
        QCOMPARE(m_server->requests().size(), 1);
    }

    void connectionClosedMidAnswer()
    {
        CannedReply reply = CannedReply::xml(SoapFixtures::answer("save", "<return>DEV-1</return>", TypeNs));
        reply.delivery = CannedReply::Delivery::CloseMidway;
        m_server->setReply(reply);
        _di_QuorvanePortType service = MakeQuorvaneProxy(false, m_server->url(u"/ws"_s).toString());
        const QString message = transportErrorOf([&] { service->save(u"S"_s); });
        // The opening words are enough here: they show that the call failed as a broken exchange
        // and did not return a partial result.
        QVERIFY2(message.startsWith(u"L'échange avec le service web"_s), qPrintable(message));
    }

    void answerByteByByte()
    {
        // The é takes two bytes in UTF-8, so one of them arrives without the other. Text decoded
        // piece by piece as it comes in, without keeping the incomplete character, would spoil it.
        CannedReply reply = CannedReply::xml(SoapFixtures::answer("save", "<return>DEV-é</return>", TypeNs));
        reply.delivery = CannedReply::Delivery::ByteByByte;
        m_server->setReply(reply);
        _di_QuorvanePortType service = MakeQuorvaneProxy(false, m_server->url(u"/ws"_s).toString());
        QCOMPARE(service->save(u"S"_s), u"DEV-é"_s);
    }

    // The limit on an answer's size counts the bytes as they arrive, when no length was announced as when one was.
    void answerOverTheSizeLimit_data()
    {
        QTest::addColumn<bool>("announceLength");
        QTest::newRow("announced") << true;
        QTest::newRow("ended-by-closing") << false;
    }

    void answerOverTheSizeLimit()
    {
        QFETCH(bool, announceLength);
        // Well above the limit of 100 that the message names, so that giving up at the limit and
        // reading to the end can be told apart by the bytes sent.
        constexpr qint64 Size = 160LL * 1024 * 1024;
        const QByteArray answer = SoapFixtures::answer("save", "<return>", TypeNs);
        CannedReply reply;
        // The parts are the head, a text to repeat, the number of bytes to fill with it, the tail
        // and whether a length is announced. The 8 is the length of the opening tag, so the filler
        // becomes the text of the result. The tail does not close the envelope, which does not
        // matter because the call has to fail before it.
        reply.streamed = CannedReply::Streamed {
            answer.first(answer.indexOf("<return>") + 8), "devis ", Size, "</return>", announceLength};
        m_server->setReply(reply);
        const QUrl url = m_server->url(u"/ws"_s);
        _di_QuorvanePortType service = MakeQuorvaneProxy(false, url.toString());
        // The message must be the same with and without an announced length. The bound of 120 MiB
        // below leaves room for bytes that are already in the socket buffers when the connector
        // gives up.
        QCOMPARE(transportErrorOf([&] { service->save(u"S"_s); }), SoapErrors::answerTooLarge(url.toString(), 100));
        // Given up at the limit, not at the end.
        if (CapturingServer::sentBytesFollowThePeer())
            QVERIFY2(m_server->streamedBytesSent() < 120LL * 1024 * 1024,
                qPrintable(QString::number(m_server->streamedBytesSent())));
    }

    // The limit is inclusive: an answer of exactly 100 MiB is read, one byte more is refused, announced or not.
    void answerAtTheSizeLimit_data()
    {
        QTest::addColumn<bool>("announceLength");
        QTest::addColumn<qint64>("extraBytes");
        QTest::newRow("announced-exactly-the-limit") << true << qint64(0);
        QTest::newRow("announced-one-byte-over") << true << qint64(1);
        QTest::newRow("ended-by-closing-at-exactly-the-limit") << false << qint64(0);
        QTest::newRow("ended-by-closing-one-byte-over") << false << qint64(1);
    }

    void answerAtTheSizeLimit()
    {
        QFETCH(bool, announceLength);
        QFETCH(qint64, extraBytes);
#ifdef Q_OS_WIN
        // Each of these reads 100 MiB; under Wine the announced ones tell both comparisons apart in time enough.
        if (!announceLength)
            QSKIP("the announced rows check the same comparisons, in less time");
#endif
        constexpr qint64 Limit = 100LL * 1024 * 1024;
        // Comments, which the reader keeps nothing of, fill the body to the byte; the blanks of the tag take the rest.
        const QByteArray filler = "<!--" + QByteArray(1016, '-').replace("--", "- ") + "-->";
        const QByteArray answer = SoapFixtures::answer("save", "<return>DEV-L</return>", TypeNs);
        const qsizetype tagEnd = answer.indexOf("<return>") + 7;
        const QByteArray suffix = answer.sliced(answer.indexOf("</return>"));
        const qint64 rest = Limit + extraBytes - (tagEnd + 1 + 5) - suffix.size();
        const qint64 fillerBytes = rest / filler.size() * filler.size();
        const QByteArray prefix = answer.first(tagEnd) + QByteArray(rest - fillerBytes, ' ') + ">DEV-L";
        CannedReply reply;
        reply.streamed = CannedReply::Streamed {prefix, filler, fillerBytes, suffix, announceLength};
        QCOMPARE(reply.streamed->size(), Limit + extraBytes);
        m_server->setReply(reply);
        const QUrl url = m_server->url(u"/ws"_s);
        _di_QuorvanePortType service = MakeQuorvaneProxy(false, url.toString());
        if (extraBytes == 0)
            QCOMPARE(service->save(u"S"_s), u"DEV-L"_s);
        else
            QCOMPARE(transportErrorOf([&] { service->save(u"S"_s); }), SoapErrors::answerTooLarge(url.toString(), 100));
    }

    // Without a length the body ends with the connection (HTTP/1.1 allows it), and is read to that end: on a fresh
    // connection, and as the last answer of a connection that earlier answers kept alive. Many calls, because the
    // close races with the last bytes; the answer waiting in the socket as the request goes out is the timing of a
    // loaded machine. A large answer meets the read-ahead bound.
    void answersEndedByClosing_data()
    {
        // The last column is the number of rounds. With keptAliveBefore at 2, each round makes two
        // ordinary calls first and then the one whose answer ends with the connection.
        QTest::addColumn<qint64>("resultBytes");
        QTest::addColumn<int>("keptAliveBefore"); // answers with a length on the same connection first
        QTest::addColumn<bool>("answerWaiting");
        QTest::addColumn<int>("calls");
        constexpr qint64 Large = 4LL * 1024 * 1024;
        QTest::newRow("small-fresh-connection") << qint64(12) << 0 << false << 1000;
        QTest::newRow("small-fresh-connection-answer-waiting") << qint64(12) << 0 << true << 300;
        QTest::newRow("small-last-of-kept-alive") << qint64(12) << 2 << false << 200;
        QTest::newRow("small-last-of-kept-alive-answer-waiting") << qint64(12) << 2 << true << 200;
        QTest::newRow("large-fresh-connection") << Large << 0 << false << 100;
        QTest::newRow("large-fresh-connection-answer-waiting") << Large << 0 << true << 100;
        QTest::newRow("large-last-of-kept-alive") << Large << 2 << false << 100;
    }

    void answersEndedByClosing()
    {
        QFETCH(qint64, resultBytes);
        QFETCH(int, keptAliveBefore);
        QFETCH(bool, answerWaiting);
        QFETCH(int, calls);
        // Wine's sockets make each call about ten times slower: a quarter of the calls keeps the suite well inside
        // its time limit there (the benchmark makes the 1,000 of every row on Linux).
        if (QOperatingSystemVersion::currentType() == QOperatingSystemVersion::Windows)
            calls = std::max(calls / 4, 25);
        const QByteArray envelope = SoapFixtures::answer("save", "<return>@</return>", TypeNs);
        const qsizetype at = envelope.indexOf('@');
        CannedReply closing;
        // The head carries the first characters of the result and the filler follows directly: 12
        // bytes of it give "DEV-édevis devis ". The final false means that no length is announced,
        // so only the close marks the end of the body.
        closing.streamed = CannedReply::Streamed {
            envelope.first(at) + "DEV-é", "devis ", resultBytes, envelope.sliced(at + 1), false};
        // The answer is chosen by operation and not by count, since every round repeats the same
        // mixture: save gets the answer that ends the connection, and createDocument an ordinary
        // one that keeps it open.
        m_server->setHandler([&](const CapturedRequest &request) {
            return SoapFixtures::operationOf(request) == "save" ? closing
                                                                : SoapFixtures::plausibleAnswer(request, TypeNs);
        });
        // Without earlier calls each save opens its own connection, so one instruction to the
        // server covers all rounds. On a kept-alive connection the answer has to be placed anew in
        // each round, which the loop does.
        if (answerWaiting && keptAliveBefore == 0)
            m_server->answerNewConnectionsAhead(closing);
        m_server->closeConnectionsAfter(std::chrono::minutes(4));
        const QString url = m_server->url(u"/ws"_s).toString();
        _di_QuorvanePortType service = MakeQuorvaneProxy(false, url);
        // Counted in characters, not bytes: "DEV-é" has 5 although its é takes two bytes, and the
        // filler is plain ASCII. The small rows therefore expect 17.
        const qsizetype expectedSize = 5 + resultBytes;
        int refused = 0;
        QString first;
        for (int call = 0; call < calls; ++call) {
            for (int i = 0; i < keptAliveBefore; ++i)
                QVERIFY(service->createDocument(u"S"_s));
            if (answerWaiting && keptAliveBefore > 0) {
                m_server->answerAhead(closing);
                // Waits until the answer has left the server's write buffer. Only then does the
                // request go out, so that the answer is ahead of it as the row demands.
                QTRY_COMPARE(m_server->bytesToWrite(), 0);
            }
            // A result that is cut or altered is thrown as an Exception, which comes back with the
            // prefix "other error: " and counts as refused, just like an error of the transport.
            const QString message = transportErrorOf([&] {
                const UnicodeString result = service->save(u"S"_s);
                if (result.size() != expectedSize || !result.startsWith(u"DEV-édevis "_s))
                    throw Exception(u"result of %1 characters"_s.arg(result.size()));
            });
            // Failures are counted and the loop goes on, because a race may show in a few calls of
            // many. The counter is raised only for a failed call, and the text of the first
            // failure is kept for the report.
            if (message != u"no error"_s && refused++ == 0)
                first = message;
        }
        QVERIFY2(refused == 0, qPrintable(u"%1 of %2 refused; the first: %3"_s.arg(refused).arg(calls).arg(first)));
        // Each round makes its kept-alive calls and one save, so 200 rounds with 2 calls before
        // must give exactly 600 requests. One more would mean that a request was sent twice.
        QCOMPARE(m_server->requests().size(), calls * (keptAliveBefore + 1));
        // Each answer ended its connection. Now and then (under Wine) Qt sends a request on a new connection rather
        // than on the kept-alive one (where an answer may wait), and the server answers it there as usual: no request
        // went twice, as the count above says.
        if (keptAliveBefore > 0)
            QVERIFY2(m_server->connectionCount() >= calls, qPrintable(QString::number(m_server->connectionCount())));
        else
            QCOMPARE(m_server->connectionCount(), calls);
    }

    // A fault comes with status 500; ended by closing, it is still the fault that the call raises, whole, and a
    // broken answer when cut short.
    void faultEndedByClosing_data()
    {
        QTest::addColumn<bool>("answerWaiting");
        QTest::addColumn<bool>("cutShort");
        QTest::newRow("whole") << false << false;
        QTest::newRow("whole-answer-waiting") << true << false;
        QTest::newRow("cut-short") << false << true;
        QTest::newRow("cut-short-answer-waiting") << true << true;
    }

    void faultEndedByClosing()
    {
        QFETCH(bool, answerWaiting);
        QFETCH(bool, cutShort);
        const QByteArray fault = SoapFixtures::envelope(
            "<SOAP-ENV:Fault><faultcode>SOAP-ENV:Server</faultcode><faultstring>Session inconnue</faultstring>"
            "</SOAP-ENV:Fault>",
            TypeNs);
        CannedReply closing;
        closing.status = 500;
        closing.reason = "Internal Server Error";
        // The cut falls inside the fault's text, after "Session ". A reader that accepted the part
        // it had would raise a fault with half a message.
        const qsizetype cut = fault.indexOf("inconnue");
        closing.streamed
            = CannedReply::Streamed {fault.first(cut), {}, 0, cutShort ? QByteArray() : fault.sliced(cut), false};
        m_server->setHandler([&](const CapturedRequest &request) {
            return SoapFixtures::operationOf(request) == "save" ? closing
                                                                : SoapFixtures::plausibleAnswer(request, TypeNs);
        });
        const QString url = m_server->url(u"/ws"_s).toString();
        _di_QuorvanePortType service = MakeQuorvaneProxy(false, url);
        constexpr int Calls = 20;
        for (int call = 0; call < Calls; ++call) {
            // The ordinary call opens the connection and leaves it alive; the fault is then placed
            // on it before save is sent.
            if (answerWaiting) {
                QVERIFY(service->createDocument(u"S"_s));
                m_server->answerAhead(closing);
                QTRY_COMPARE(m_server->bytesToWrite(), 0);
            }
            // transportErrorOf would give a fault and an unexpected error the same prefix. Here
            // the fault has its own, so that a whole fault and a broken answer cannot be confused.
            QString outcome;
            try {
                service->save(u"S"_s);
                outcome = u"no error"_s;
            } catch (const ERemotableException &e) {
                outcome = u"fault: "_s + e.Message();
            } catch (const Exception &e) {
                outcome = e.Message();
            }
            QCOMPARE(outcome,
                cutShort ? SoapErrors::brokenAnswer(url, SoapErrors::closedBeforeTheEnd())
                         : u"fault: Session inconnue"_s);
        }
        // With an answer waiting, each round has a createDocument before its save, which makes 40
        // requests instead of 20. The count shows that neither a fault nor a broken answer led to
        // a repeat.
        QCOMPARE(m_server->requests().size(), answerWaiting ? 2 * Calls : Calls);
    }

    // An answer ended by closing before its envelope is whole was cut short, whether the close came in its text or
    // just before the envelope's end, and whenever Qt saw it.
    void answerEndedByClosingCutShort_data()
    {
        QTest::addColumn<qint64>("resultBytes");
        QTest::addColumn<QByteArray>("end"); // what follows the result text before the close
        QTest::addColumn<bool>("answerWaiting");
        // Closes every element but the envelope, so the result itself has arrived complete. The
        // call must fail all the same. The prefixes are those of the fixture's envelope and have
        // to change with it.
        const QByteArray beforeEnvelopeEnd = "</return></ns1:saveResponse></SOAP-ENV:Body>";
        QTest::newRow("small-in-the-text") << qint64(12) << QByteArray() << false;
        QTest::newRow("small-before-the-envelope-end") << qint64(12) << beforeEnvelopeEnd << false;
        QTest::newRow("small-before-the-envelope-end-answer-waiting") << qint64(12) << beforeEnvelopeEnd << true;
        QTest::newRow("large-in-the-text") << 4LL * 1024 * 1024 << QByteArray() << false;
        QTest::newRow("large-before-the-envelope-end") << 4LL * 1024 * 1024 << beforeEnvelopeEnd << false;
    }

    void answerEndedByClosingCutShort()
    {
        QFETCH(qint64, resultBytes);
        QFETCH(QByteArray, end);
        QFETCH(bool, answerWaiting);
        const QByteArray envelope = SoapFixtures::answer("save", "<return>@</return>", TypeNs);
        CannedReply cut;
        // The head stops just before the result, the filler is the whole of its text, and the
        // row's end decides how much of the closing markup still comes before the connection
        // closes.
        cut.streamed = CannedReply::Streamed {envelope.first(envelope.indexOf('@')), "devis ", resultBytes, end, false};
        m_server->setHandler([&](const CapturedRequest &request) {
            return SoapFixtures::operationOf(request) == "save" ? cut : SoapFixtures::plausibleAnswer(request, TypeNs);
        });
        const QString url = m_server->url(u"/ws"_s).toString();
        _di_QuorvanePortType service = MakeQuorvaneProxy(false, url);
        constexpr int Calls = 20;
        for (int call = 0; call < Calls; ++call) {
            if (answerWaiting) {
                QVERIFY(service->createDocument(u"S"_s));
                m_server->answerAhead(cut);
                QTRY_COMPARE(m_server->bytesToWrite(), 0);
            }
            // The same text is required in all 20 rounds, although the moment at which the close
            // is seen varies from one to the next.
            QCOMPARE(transportErrorOf([&] { service->save(u"S"_s); }),
                SoapErrors::brokenAnswer(url, SoapErrors::closedBeforeTheEnd()));
        }
        QCOMPARE(m_server->requests().size(), answerWaiting ? 2 * Calls : Calls);
    }

    // Answers as real servers shape them, byte for byte: each ends at once, with the result or a message that says
    // what was wrong, and the request went once. The next call, on a fresh connection, is answered as usual.
    void rawAnswers_data()
    {
        // The heads are written as raw bytes because several of them are malformed or unusual. The
        // test adds the empty line and the body.
        QTest::addColumn<QByteArray>("head"); // status line and fields, without the empty line
        QTest::addColumn<bool>("thenClose");
        QTest::addColumn<QString>("expected"); // the result, or the message with @ for the address
        const QByteArray body = SoapFixtures::answer("save", "<return>DEV-1</return>", TypeNs);
        const QByteArray length = QByteArray::number(body.size());
        const QByteArray ok = "HTTP/1.1 200 OK\r\nContent-Type: text/xml; charset=utf-8\r\n";
        const QByteArray lengthOk = ok + "Content-Length: " + length + "\r\n";
        const QString result = u"DEV-1"_s;
        QTest::newRow("plain-kept-alive") << lengthOk << false << result;
        // The complete answer with status 200 follows in the same bytes, but it is the interim
        // status that has to be reported, and not the result.
        QTest::newRow("interim-102-before-200") << "HTTP/1.1 102 Processing\r\n\r\n" + lengthOk << false
                                                << SoapErrors::interimAnswer(u"@"_s, 102, u"Processing"_s);
        QTest::newRow("interim-103-before-200") << "HTTP/1.1 103 Early Hints\r\nLink: </s.css>; rel=preload\r\n\r\n"
                + lengthOk << false << SoapErrors::interimAnswer(u"@"_s, 103, u"Early Hints"_s);
        // With the two fields already in lengthOk this makes 103 fields. The connection stays
        // open, so an unreadable header must end the call by itself.
        QByteArray manyFields = lengthOk;
        for (int i = 0; i < 101; ++i)
            manyFields += "X-Champ-" + QByteArray::number(i) + ": v\r\n";
        QTest::newRow("header-101-more-fields-kept-alive")
            << manyFields << false << SoapErrors::unreadableHeaders(u"@"_s);
        QTest::newRow("header-line-of-130-kB") << lengthOk + "X-Long: " + QByteArray(130 * 1024, 'a') + "\r\n"
                                               << false << SoapErrors::unreadableHeaders(u"@"_s);
        QTest::newRow("header-line-without-colon") << lengthOk + "Ligne sans separateur\r\n"
                                                   << false << SoapErrors::unreadableHeaders(u"@"_s);
        // Neither a length nor a readable header is there, and the connection closes after the
        // body. The header has to be reported, rather than a body that ended with the close.
        QTest::newRow("header-line-without-colon-ended-by-closing") << ok + "Ligne sans separateur\r\n"
                                                                    << true << SoapErrors::unreadableHeaders(u"@"_s);
        // A length given twice with the same value leaves no doubt about where the body ends, so
        // the answer is accepted, whether the values share one field or come in two as in the next
        // row.
        QTest::newRow("content-length-listed-twice-equal") << ok + "Content-Length: " + length + ", " + length + "\r\n"
                                                           << false << result;
        QTest::newRow("content-length-two-fields-equal") << lengthOk + "Content-Length: " + length + "\r\n"
                                                         << false << result;
        // Two different lengths leave the end of the body open, so the answer is refused. The
        // message shows both values joined by a comma and a space, in the order in which they
        // came.
        QTest::newRow("content-length-two-fields-different")
            << lengthOk + "Content-Length: " + QByteArray::number(body.size() + 5) + "\r\n"
            << false
            << SoapErrors::invalidContentLength(
                   u"@"_s, QString::fromLatin1(length + ", ") + QString::number(body.size() + 5));
        QTest::newRow("content-length-negative") << ok + "Content-Length: -1\r\n"
                                                 << true << SoapErrors::invalidContentLength(u"@"_s, u"-1"_s);
        QTest::newRow("content-length-not-a-number") << ok + "Content-Length: 12abc\r\n"
                                                     << true << SoapErrors::invalidContentLength(u"@"_s, u"12abc"_s);
    }

    void rawAnswers()
    {
        QFETCH(QByteArray, head);
        QFETCH(bool, thenClose);
        QFETCH(QString, expected);
        // This has to be the same envelope as in the data function, because the lengths in the
        // rows were measured on that one.
        const QByteArray body = SoapFixtures::answer("save", "<return>DEV-1</return>", TypeNs);
        const CannedReply raw = CannedReply::rawBytes(head + "\r\n" + body, thenClose);
        // The request being answered is already in the list, so a size of 1 means the first. It
        // gets the raw answer and the next call an ordinary one.
        m_server->setHandler([&](const CapturedRequest &request) {
            return m_server->requests().size() == 1 ? raw : SoapFixtures::plausibleAnswer(request, TypeNs);
        });
        // Three times in order: the test allows 20 seconds, the idle limit is 40 and the server's
        // deadline 50. A call that waits for an end that does not come therefore fails on the time
        // check below.
        m_server->closeConnectionsAfter(std::chrono::seconds(50));
        // Far below the idle limit, which a body read to a close that never comes would reach. Qt reads a head byte by
        // byte: under Wine a 130 kB line takes seconds.
        THTTPRIO rio;
        rio.setIdleTimeout(std::chrono::seconds(40));
        const QString url = m_server->url(u"/ws"_s).toString();
        _di_QuorvanePortType service = MakeQuorvaneProxy(false, url, &rio);
        QElapsedTimer clock;
        clock.start();
        QString outcome;
        const QString message = transportErrorOf([&] { outcome = service->save(u"S"_s); });
        // A row expects either a result or a message. The result is compared only when the call
        // returned normally.
        QCOMPARE(message == u"no error"_s ? outcome : message, QString(expected).replace(u"@"_s, url));
        QVERIFY2(clock.elapsed() < 20000, qPrintable(QString::number(clock.elapsed())));
        QCOMPARE(m_server->requests().size(), 1);
        // One broken answer must not leave the transport unusable: the same service object makes
        // another call, which gets through with one request.
        QVERIFY(service->createDocument(u"S"_s));
        QCOMPARE(m_server->requests().size(), 2);
    }

    // Compressed answers: the connector's own size limit decides however well an answer compresses, counted on the
    // decompressed bytes, and a body that cannot be decompressed says so. Each on a kept-alive connection, where a
    // body whose end is missed would wait for the idle limit.
    void compressedAnswers_data()
    {
        QTest::addColumn<QByteArray>("encoding");
        QTest::addColumn<QByteArray>("wire");
        QTest::addColumn<qint64>("resultChars"); // -1: a message is expected
        QTest::addColumn<QString>("message");
        const QByteArray envelope = SoapFixtures::answer("save", "<return>@</return>", TypeNs);
        const qsizetype at = envelope.indexOf('@');
        const QByteArray small = SoapFixtures::answer("save", "<return>DEV-1</return>", TypeNs);
        QTest::newRow("gzip-small") << QByteArray("gzip") << GzipMember::of(small) << qint64(5) << QString();
        QTest::newRow("deflate-small") << QByteArray("deflate") << qCompress(small).sliced(4) << qint64(5) << QString();
        {
            // 60 MB of text that compresses far better than 40:1, as a repetitive quote does.
            constexpr qint64 Size = 60LL * 1000 * 1000;
            QByteArray quote = envelope.first(at);
            quote.reserve(Size + envelope.size());
            while (quote.size() < at + Size)
                quote += "ligne de devis : porte de garage ; ";
            const qint64 chars = quote.size() - at;
            quote += envelope.sliced(at + 1);
            const QByteArray wire = GzipMember::of(quote);
            QVERIFY2(quote.size() / wire.size() > 40, qPrintable(QString::number(quote.size() / wire.size())));
            QTest::newRow("gzip-60-MB-ratio-over-40") << QByteArray("gzip") << wire << chars << QString();
        }
        {
            // 5 GiB of text in 5 MB: gzip members one after the other, each a mebibyte of it.
            constexpr qint64 Member = 1024 * 1024;
            QByteArray first = envelope.first(at);
            first += QByteArray(Member - first.size(), 'a');
            const QByteArray next = GzipMember::of(QByteArray(Member, 'a'));
            QByteArray wire = GzipMember::of(first);
            for (int i = 1; i < 5 * 1024; ++i)
                wire += next;
            QTest::newRow("gzip-bomb-5-GiB")
                << QByteArray("gzip") << wire << qint64(-1) << SoapErrors::answerTooLarge(u"@"_s, 100);
        }
        QByteArray corrupt = GzipMember::of(small);
        for (qsizetype i = 12; i < corrupt.size() - 8; i += 3)
            corrupt[i] = char(corrupt[i] ^ 0x5A);
        QTest::newRow("gzip-corrupt") << QByteArray("gzip") << corrupt << qint64(-1)
                                      << SoapErrors::compressedAnswerUnreadable(
                                             u"@"_s, SoapErrors::compressionCorrupt());
        QTest::newRow("gzip-bad-crc") << QByteArray("gzip") << GzipMember::of(small, 9, true) << qint64(-1)
                                      << SoapErrors::compressedAnswerUnreadable(
                                             u"@"_s, SoapErrors::compressionCorrupt());
        QTest::newRow("gzip-listed-twice")
            << QByteArray("gzip, gzip") << GzipMember::of(GzipMember::of(small)) << qint64(-1)
            << SoapErrors::compressedAnswerUnreadable(u"@"_s, SoapErrors::compressionStacked(u"gzip, gzip"_s));
        QTest::newRow("unknown-encoding")
            << QByteArray("compress") << small << qint64(-1)
            << SoapErrors::compressedAnswerUnreadable(u"@"_s, SoapErrors::compressionUnknown(u"compress"_s));
    }

    void compressedAnswers()
    {
        QFETCH(QByteArray, encoding);
        QFETCH(QByteArray, wire);
        QFETCH(qint64, resultChars);
        QFETCH(QString, message);
        const CannedReply raw = CannedReply::rawBytes("HTTP/1.1 200 OK\r\nContent-Type: text/xml; charset=utf-8\r\n"
                                                      "Content-Encoding: "
            + encoding + "\r\nContent-Length: " + QByteArray::number(wire.size()) + "\r\n\r\n" + wire);
        m_server->setHandler([&](const CapturedRequest &request) {
            return m_server->requests().size() == 1 ? raw : SoapFixtures::plausibleAnswer(request, TypeNs);
        });
        m_server->closeConnectionsAfter(std::chrono::seconds(60));
        THTTPRIO rio;
        // The same order as for the raw answers: 20 seconds allowed, 30 for the idle limit, 60 for
        // the server's deadline.
        rio.setIdleTimeout(std::chrono::seconds(30));
        const QString url = m_server->url(u"/ws"_s).toString();
        _di_QuorvanePortType service = MakeQuorvaneProxy(false, url, &rio);
        QElapsedTimer clock;
        clock.start();
        // Stays at -1 when the call throws, which is also the value of the rows that expect a
        // message. One comparison thus covers both kinds of row and shows that no result came with
        // an error.
        qint64 chars = -1;
        const QString error = transportErrorOf([&] { chars = service->save(u"S"_s).size(); });
        QCOMPARE(error, resultChars < 0 ? QString(message).replace(u"@"_s, url) : u"no error"_s);
        QCOMPARE(chars, resultChars);
        // Well below the idle limit that a stalled exchange reaches: a bomb takes some 2 s here, 12 s under Wine.
        QVERIFY2(clock.elapsed() < 20000, qPrintable(QString::number(clock.elapsed())));
        // Compressed answers only count if the connector asked for them, so the first request must
        // have offered gzip.
        QVERIFY2(m_server->requests().at(0).header("Accept-Encoding").contains("gzip"),
            m_server->requests().at(0).header("Accept-Encoding").constData());
        QVERIFY(service->createDocument(u"S"_s));
        QCOMPARE(m_server->requests().size(), 2);
    }

    // A proxy that fails is named with what it did, at once: refused, closed without an answer, or asked for
    // credentials that the connector does not have. The proxy is the application's, as the system's would be.
    void proxyFailures_data()
    {
        // The scheme decides how the proxy is used: an http request is handed to it directly,
        // while https first asks it for a tunnel with CONNECT. A failure reaches the connector by
        // a different way in each case.
        QTest::addColumn<QString>("scheme");
        QTest::addColumn<QString>("proxyDoes"); // refuse, close, 407, 407-close
        QTest::addColumn<QString>("expected"); // @ for the address, # for the proxy
        QTest::newRow("http-proxy-refuses") << u"http"_s << u"refuse"_s << SoapErrors::proxyRefused(u"@"_s, u"#"_s);
        QTest::newRow("http-proxy-closes") << u"http"_s << u"close"_s << SoapErrors::proxyClosed(u"@"_s, u"#"_s);
        QTest::newRow("http-proxy-asks-basic")
            << u"http"_s << u"407"_s << SoapErrors::proxyAsksAuthentication(u"@"_s, u"#"_s, u"Basic"_s);
        QTest::newRow("https-proxy-refuses") << u"https"_s << u"refuse"_s << SoapErrors::proxyRefused(u"@"_s, u"#"_s);
        // The challenge of a tunnel's 407 stays inside Qt: the scheme is not known there.
        QTest::newRow("https-proxy-asks-basic-then-closes")
            << u"https"_s << u"407-close"_s << SoapErrors::proxyAsksAuthentication(u"@"_s, u"#"_s, QString());
        QTest::newRow("https-proxy-asks-basic-kept-alive")
            << u"https"_s << u"407"_s << SoapErrors::proxyAsksAuthentication(u"@"_s, u"#"_s, QString());
    }

    void proxyFailures()
    {
        QFETCH(QString, scheme);
        QFETCH(QString, proxyDoes);
        QFETCH(QString, expected);
        // The refusal ends the exchange once: Qt warns when it is ended twice.
        QTest::failOnWarning(QRegularExpression(u"Internal problem"_s));
        if (scheme == u"https"_s && !QSslSocket::supportsSsl())
            QSKIP("no TLS backend");
        const quint16 port = proxyDoes == u"refuse"_s ? LoopbackPort::unused() : m_server->port();
        m_server->setHandler([&](const CapturedRequest &request) {
            if (m_server->requests().size() == 1)
                return SoapFixtures::plausibleAnswer(request, TypeNs);
            if (proxyDoes == u"close"_s) {
                CannedReply close;
                close.delivery = CannedReply::Delivery::CloseAfterRequest;
                return close;
            }
            return CannedReply::rawBytes("HTTP/1.1 407 Proxy Authentication Required\r\n"
                                         "Proxy-Authenticate: Basic realm=\"mandataire\"\r\nContent-Length: 0\r\n\r\n",
                proxyDoes == u"407-close"_s);
        });
        m_server->closeConnectionsAfter(std::chrono::seconds(30));
        THTTPRIO rio;
        rio.setIdleTimeout(std::chrono::seconds(20));
        // The transport takes the system's proxy configuration when it is made: it exists before the proxy is set.
        QVERIFY(MakeQuorvaneProxy(false, m_server->url(u"/ws"_s).toString(), &rio)->createDocument(u"S"_s));
        const QString url = scheme + u"://service.invalid/ws"_s;
        _di_QuorvanePortType service = MakeQuorvaneProxy(false, url, &rio);
        QNetworkProxy::setApplicationProxy(QNetworkProxy(QNetworkProxy::HttpProxy, u"127.0.0.1"_s, port));
        QElapsedTimer clock;
        clock.start();
        const QString message = transportErrorOf([&] { service->save(u"S"_s); });
        QNetworkProxyFactory::setUseSystemConfiguration(true);
        QCOMPARE(message, QString(expected).replace(u"@"_s, url).replace(u"#"_s, u"127.0.0.1:%1"_s.arg(port)));
        QVERIFY2(clock.elapsed() < 5000, qPrintable(QString::number(clock.elapsed())));
        if (proxyDoes != u"refuse"_s) {
            QCOMPARE(m_server->requests().size(), 2);
            QCOMPARE(
                m_server->requests().at(1).method, scheme == u"https"_s ? QByteArray("CONNECT") : QByteArray("POST"));
        }
    }

    // A server or a proxy that asks for authentication is named with the scheme it asks for, and the request
    // goes once: the connector answers no challenge, with the credentials of an address or without.
    void authenticationChallenges_data()
    {
        QTest::addColumn<bool>("viaProxy");
        QTest::addColumn<QList<QByteArray>>("challenges");
        QTest::addColumn<bool>("credentials"); // user:pass@ in the service's or the proxy's address
        QTest::addColumn<QString>("scheme");
        QTest::newRow("server-ntlm") << false << QList<QByteArray> {"NTLM"} << false << u"NTLM"_s;
        // With several challenges the message names the first in the order of the header fields.
        QTest::newRow("server-negotiate-then-ntlm")
            << false << QList<QByteArray> {"Negotiate", "NTLM"} << false << u"Negotiate"_s;
        QTest::newRow("server-basic-address-with-credentials")
            << false << QList<QByteArray> {"Basic realm=\"plateforme\""} << true << u"Basic"_s;
        QTest::newRow("proxy-ntlm") << true << QList<QByteArray> {"NTLM"} << false << u"NTLM"_s;
        QTest::newRow("proxy-basic-address-with-credentials")
            << true << QList<QByteArray> {"Basic realm=\"mandataire\""} << true << u"Basic"_s;
    }

    void authenticationChallenges()
    {
        QFETCH(bool, viaProxy);
        QFETCH(QList<QByteArray>, challenges);
        QFETCH(bool, credentials);
        QFETCH(QString, scheme);
        // The head differs in the status and in the name of the challenge field. Each challenge
        // gets a field line of its own.
        QByteArray head = viaProxy ? "HTTP/1.1 407 Proxy Authentication Required\r\n" : "HTTP/1.1 401 Unauthorized\r\n";
        for (const QByteArray &challenge : challenges)
            head += (viaProxy ? "Proxy-Authenticate: " : "WWW-Authenticate: ") + challenge + "\r\n";
        const CannedReply challenge = CannedReply::rawBytes(head + "Content-Length: 0\r\n\r\n");
        // Through the proxy, the first request is the preparatory call and is answered normally.
        // Without a proxy, even the first one is challenged.
        m_server->setHandler([&](const CapturedRequest &request) {
            return viaProxy && m_server->requests().size() == 1 ? SoapFixtures::plausibleAnswer(request, TypeNs)
                                                                : challenge;
        });
        m_server->closeConnectionsAfter(std::chrono::seconds(30));
        THTTPRIO rio;
        rio.setIdleTimeout(std::chrono::seconds(20));
        QUrl address = viaProxy ? QUrl(u"http://service.invalid/ws"_s) : m_server->url(u"/ws"_s);
        // The credentials stand where the challenge comes from, either in the service's address
        // or, further down, in the proxy settings. They are present in the configuration, and the
        // request still has to go only once.
        if (credentials && !viaProxy)
            address.setUserInfo(u"jeanne:secret"_s);
        if (viaProxy) {
            // The transport takes the system's proxy configuration when it is made: it exists before the proxy.
            QVERIFY(MakeQuorvaneProxy(false, m_server->url(u"/ws"_s).toString(), &rio)->createDocument(u"S"_s));
        }
        const QString url = address.toString();
        _di_QuorvanePortType service = MakeQuorvaneProxy(false, url, &rio);
        if (viaProxy)
            QNetworkProxy::setApplicationProxy(QNetworkProxy(QNetworkProxy::HttpProxy, u"127.0.0.1"_s, m_server->port(),
                credentials ? u"jeanne"_s : QString(), credentials ? u"secret"_s : QString()));
        QElapsedTimer clock;
        clock.start();
        const QString message = transportErrorOf([&] { service->save(u"S"_s); });
        // Again before the comparisons, and also in the rows without a proxy, so that each row
        // ends with the system's configuration.
        QNetworkProxyFactory::setUseSystemConfiguration(true);
        // The message names the address without its password.
        const QString shown = address.toString(QUrl::RemovePassword);
        QCOMPARE(message,
            viaProxy ? SoapErrors::proxyAsksAuthentication(shown, u"127.0.0.1:%1"_s.arg(m_server->port()), scheme)
                     : SoapErrors::serverAsksAuthentication(shown, scheme));
        // Looks for the password in the whole message, so that it also covers the part that names
        // the proxy.
        QVERIFY2(!message.contains(u"secret"_s), qPrintable(message));
        QVERIFY2(clock.elapsed() < 5000, qPrintable(QString::number(clock.elapsed())));
        // The preparatory call makes it two requests through the proxy. A third, or a second
        // without one, would be an attempt to answer the challenge.
        QCOMPARE(m_server->requests().size(), viaProxy ? 2 : 1);
    }

    void tlsHandshakeFailure()
    {
        if (!QSslSocket::supportsSsl())
            QSKIP("no TLS backend");
        // A peer that speaks plain HTTP at once cannot complete a TLS handshake.
        QTcpServer plain;
        QVERIFY(plain.listen(QHostAddress::LocalHost, 0));
        // This server lives in the test's own thread, so its connection is accepted while the call
        // below waits and processes events.
        connect(&plain, &QTcpServer::newConnection, &plain, [&plain] {
            QTcpSocket *socket = plain.nextPendingConnection();
            socket->write("HTTP/1.1 400 Bad Request\r\nContent-Length: 0\r\n\r\n");
            socket->disconnectFromHost();
        });
        const QString url = u"https://127.0.0.1:%1/ws"_s.arg(plain.serverPort());
        _di_QuorvanePortType service = MakeQuorvaneProxy(false, url);
        const QString message = transportErrorOf([&] { service->save(u"S"_s); });
        // The reason comes from the TLS backend and differs between them. The test therefore
        // requires only the address in the message and, below, that the error is one of the
        // transport.
        QVERIFY2(message.contains(url), qPrintable(message));
        QVERIFY2(!message.startsWith(u"other error"_s) && message != u"no error"_s, qPrintable(message));
    }

    void wsdlModeFindsTheEndpointOnce()
    {
        // The WSDL is made when it is requested and names another path of the same server, so the
        // path of a request tells whether the address was taken from the description.
        m_server->setHandler([this](const CapturedRequest &request) {
            if (request.method == "GET")
                return CannedReply::xml(
                    wsdlWithAddress(u"QuorvaneService"_s, u"QuorvanePort"_s, m_server->url(u"/endpoint"_s).toString()));
            return CannedReply::xml(SoapFixtures::answer("save", "<return>DEV-5</return>", TypeNs));
        });
        _di_QuorvanePortType service = MakeQuorvaneProxy(true, m_server->url(u"/service.wsdl"_s).toString());
        QCOMPARE(service->save(u"S"_s), u"DEV-5"_s);
        QCOMPARE(service->save(u"S"_s), u"DEV-5"_s);
        const QList<CapturedRequest> &requests = m_server->requests();
        // Two calls make three requests: one GET for the WSDL, then a POST to the endpoint for
        // each save. A second GET would mean that the address found was not kept.
        QCOMPARE(requests.size(), 3);
        QCOMPARE(requests.at(0).method + ' ' + requests.at(0).path, QByteArray("GET /service.wsdl"));
        QCOMPARE(requests.at(1).method + ' ' + requests.at(1).path, QByteArray("POST /endpoint"));
        QCOMPARE(requests.at(2).path, QByteArray("/endpoint"));
    }

    void wsdlWithoutThePort()
    {
        // The service has the expected name and only its port differs, so the search has to fail
        // at the port and the message can name both.
        m_server->setReply(CannedReply::xml(wsdlWithAddress(u"QuorvaneService"_s, u"AutrePort"_s, u"http://x/"_s)));
        const QString location = m_server->url(u"/service.wsdl"_s).toString();
        _di_QuorvanePortType service = MakeQuorvaneProxy(true, location);
        // transportErrorOf does not fit here, because the error expected is a SoapError, caught by
        // that type. QFAIL leaves the function by returning, not by throwing, so the handler below
        // does not catch it.
        try {
            service->save(u"S"_s);
            QFAIL("no error");
        } catch (const SoapError &e) {
            QCOMPARE(e.Message(), SoapErrors::wsdlPortMissing(location, u"QuorvaneService"_s, u"QuorvanePort"_s));
        }
        // Only the WSDL was fetched: without the port there is no address to which the call could
        // be sent.
        QCOMPARE(m_server->requests().size(), 1);
    }

    void wsdlUnreachable()
    {
        const QString location = u"http://127.0.0.1:%1/service.wsdl"_s.arg(LoopbackPort::unused());
        _di_QuorvanePortType service = MakeQuorvaneProxy(true, location);
        QCOMPARE(transportErrorOf([&] { service->save(u"S"_s); }), SoapErrors::connectionRefused(location));
    }

private:
    // Holds a server only between init() and cleanup(). It is empty while the data functions run,
    // so they must not use it.
    std::unique_ptr<CapturingServer> m_server;
};

// Gives the tests an event loop without a graphical display. The class is declared in this source
// file, so the code that moc generates for it has to be included below.
QTEST_GUILESS_MAIN(TestSoapTransport)
#include "tst_soaptransport.moc"
