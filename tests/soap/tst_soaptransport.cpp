// ConfigurateurZembrel tests: transport failures, redirects, idle limit and the WSDL mode of the proxy.
// SPDX-License-Identifier: MIT
#include "CapturingServer.h"
#include "QuorvaneContract.h"
#include "SoapErrors.h"
#include "SoapFixtures.h"
#include "quorvane_plinthor.h"

#include <QElapsedTimer>
#include <QSslSocket>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

using namespace NS_quorvane_plinthor;
using namespace Qt::Literals::StringLiterals;

namespace {

const QByteArray TypeNs = QString::fromUtf16(QuorvaneContract::TypeNamespace).toUtf8();

QByteArray wsdlWithAddress(const QString &service, const QString &port, const QString &address)
{
    return "<?xml version=\"1.0\"?><definitions xmlns=\"http://schemas.xmlsoap.org/wsdl/\""
           " xmlns:soap=\"http://schemas.xmlsoap.org/wsdl/soap/\"><service name=\"" + service.toUtf8()
        + "\"><port name=\"" + port.toUtf8() + "\" binding=\"tns:QuorvaneBinding\"><soap:address location=\""
        + address.toUtf8() + "\"/></port></service></definitions>";
}

// A loopback port on which nothing listens.
quint16 closedPort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    const quint16 port = probe.serverPort();
    probe.close();
    return port;
}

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
    void init() { m_server = std::make_unique<CapturingServer>(); }
    void cleanup() { m_server.reset(); }

    void refusedEndpoint()
    {
        const QString url = u"http://127.0.0.1:%1/ws"_s.arg(closedPort());
        _di_QuorvanePortType service = MakeQuorvaneProxy(false, url);
        QCOMPARE(transportErrorOf([&] { service->save(u"S"_s); }), SoapErrors::connectionRefused(url));
    }

    void httpStatusWithoutSoapBody_data()
    {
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
        reply.reason = "Oops";
        reply.headers = {{"Content-Type", "text/html"}};
        reply.body = body;
        m_server->setReply(reply);
        _di_QuorvanePortType service = MakeQuorvaneProxy(false, m_server->url(u"/ws"_s).toString());
        const QString message = transportErrorOf([&] { service->save(u"S"_s); });
        QVERIFY2(message.contains(u"erreur HTTP %1"_s.arg(status)), qPrintable(message));
    }

    void redirectIsNotFollowed()
    {
        CannedReply reply;
        reply.status = 302;
        reply.reason = "Found";
        reply.headers = {{"Location", m_server->url(u"/elsewhere"_s).toEncoded()}};
        m_server->setReply(reply);
        _di_QuorvanePortType service = MakeQuorvaneProxy(false, m_server->url(u"/ws"_s).toString());
        QVERIFY(transportErrorOf([&] { service->save(u"S"_s); }).contains(u"erreur HTTP 302"_s));
        QCOMPARE(m_server->requests().size(), 1);
    }

    void stallEndsAtTheIdleLimit()
    {
        CannedReply never;
        never.delivery = CannedReply::Delivery::Never;
        m_server->setReply(never);
        THTTPRIO rio;
        rio.setIdleTimeout(std::chrono::milliseconds(300));
        _di_QuorvanePortType service = MakeQuorvaneProxy(false, m_server->url(u"/ws"_s).toString(), &rio);
        QElapsedTimer clock;
        clock.start();
        const QString message = transportErrorOf([&] { service->save(u"S"_s); });
        QVERIFY2(message.contains(u"ne répond plus"_s), qPrintable(message));
        QVERIFY(clock.elapsed() < 10000);
    }

    void connectionClosedMidAnswer()
    {
        CannedReply reply = CannedReply::xml(SoapFixtures::answer("save", "<return>DEV-1</return>", TypeNs));
        reply.delivery = CannedReply::Delivery::CloseMidway;
        m_server->setReply(reply);
        _di_QuorvanePortType service = MakeQuorvaneProxy(false, m_server->url(u"/ws"_s).toString());
        const QString message = transportErrorOf([&] { service->save(u"S"_s); });
        QVERIFY2(message.startsWith(u"L'échange avec le service web"_s), qPrintable(message));
    }

    void answerByteByByte()
    {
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
        constexpr qint64 Size = 160LL * 1024 * 1024;
        const QByteArray answer = SoapFixtures::answer("save", "<return>", TypeNs);
        CannedReply reply;
        reply.streamed = CannedReply::Streamed{answer.first(answer.indexOf("<return>") + 8), "devis ", Size,
                                               "</return>", announceLength};
        m_server->setReply(reply);
        const QUrl url = m_server->url(u"/ws"_s);
        _di_QuorvanePortType service = MakeQuorvaneProxy(false, url.toString());
        QCOMPARE(transportErrorOf([&] { service->save(u"S"_s); }), SoapErrors::answerTooLarge(url.toString(), 100));
        // Given up at the limit, not at the end.
        QVERIFY2(m_server->streamedBytesSent() < 120LL * 1024 * 1024,
                 qPrintable(QString::number(m_server->streamedBytesSent())));
    }

    // Without a length the body ends with the connection, and is read to that end.
    void answerEndedByClosing()
    {
        const QByteArray answer = SoapFixtures::answer("save", "<return>DEV-é</return>", TypeNs);
        CannedReply reply;
        reply.streamed = CannedReply::Streamed{answer, {}, 0, {}, false};
        m_server->setReply(reply);
        _di_QuorvanePortType service = MakeQuorvaneProxy(false, m_server->url(u"/ws"_s).toString());
        QCOMPARE(service->save(u"S"_s), u"DEV-é"_s);
    }

    void tlsHandshakeFailure()
    {
        if (!QSslSocket::supportsSsl())
            QSKIP("no TLS backend");
        // A peer that speaks plain HTTP at once cannot complete a TLS handshake.
        QTcpServer plain;
        QVERIFY(plain.listen(QHostAddress::LocalHost, 0));
        connect(&plain, &QTcpServer::newConnection, &plain, [&plain] {
            QTcpSocket *socket = plain.nextPendingConnection();
            socket->write("HTTP/1.1 400 Bad Request\r\nContent-Length: 0\r\n\r\n");
            socket->disconnectFromHost();
        });
        const QString url = u"https://127.0.0.1:%1/ws"_s.arg(plain.serverPort());
        _di_QuorvanePortType service = MakeQuorvaneProxy(false, url);
        const QString message = transportErrorOf([&] { service->save(u"S"_s); });
        QVERIFY2(message.contains(url), qPrintable(message));
        QVERIFY2(!message.startsWith(u"other error"_s) && message != u"no error"_s, qPrintable(message));
    }

    void wsdlModeFindsTheEndpointOnce()
    {
        m_server->setHandler([this](const CapturedRequest &request) {
            if (request.method == "GET")
                return CannedReply::xml(wsdlWithAddress(u"QuorvaneService"_s, u"QuorvanePort"_s,
                                                        m_server->url(u"/endpoint"_s).toString()));
            return CannedReply::xml(SoapFixtures::answer("save", "<return>DEV-5</return>", TypeNs));
        });
        _di_QuorvanePortType service = MakeQuorvaneProxy(true, m_server->url(u"/service.wsdl"_s).toString());
        QCOMPARE(service->save(u"S"_s), u"DEV-5"_s);
        QCOMPARE(service->save(u"S"_s), u"DEV-5"_s);
        const QList<CapturedRequest> &requests = m_server->requests();
        QCOMPARE(requests.size(), 3);
        QCOMPARE(requests.at(0).method + ' ' + requests.at(0).path, QByteArray("GET /service.wsdl"));
        QCOMPARE(requests.at(1).method + ' ' + requests.at(1).path, QByteArray("POST /endpoint"));
        QCOMPARE(requests.at(2).path, QByteArray("/endpoint"));
    }

    void wsdlWithoutThePort()
    {
        m_server->setReply(CannedReply::xml(wsdlWithAddress(u"QuorvaneService"_s, u"AutrePort"_s, u"http://x/"_s)));
        const QString location = m_server->url(u"/service.wsdl"_s).toString();
        _di_QuorvanePortType service = MakeQuorvaneProxy(true, location);
        try {
            service->save(u"S"_s);
            QFAIL("no error");
        } catch (const SoapError &e) {
            QCOMPARE(e.Message(), SoapErrors::wsdlPortMissing(location, u"QuorvaneService"_s, u"QuorvanePort"_s));
        }
        QCOMPARE(m_server->requests().size(), 1);
    }

    void wsdlUnreachable()
    {
        const QString location = u"http://127.0.0.1:%1/service.wsdl"_s.arg(closedPort());
        _di_QuorvanePortType service = MakeQuorvaneProxy(true, location);
        QCOMPARE(transportErrorOf([&] { service->save(u"S"_s); }), SoapErrors::connectionRefused(location));
    }

private:
    std::unique_ptr<CapturingServer> m_server;
};

QTEST_GUILESS_MAIN(TestSoapTransport)
#include "tst_soaptransport.moc"
