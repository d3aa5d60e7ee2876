// ConfigurateurZembrel tests: the proxy factory, its defaults and the lifetimes of the objects it hands out.
// SPDX-License-Identifier: MIT
#include "QuorvaneContract.h"
#include "connector/ProxyFactory.h"
#include "service/quorvane_plinthor.h"
#include "soap/InvRegistry.h"
#include "tests/support/CapturingServer.h"
#include "tests/support/SoapFixtures.h"

#include <chrono>

#include <QPointer>
#include <QTest>

using namespace NS_quorvane_plinthor;
using namespace Qt::Literals::StringLiterals;

namespace {

// The contract holds the namespace as UTF-16. It is converted once here, to the UTF-8 bytes that
// both tests with a CapturingServer hand to plausibleAnswer.
const QByteArray TypeNs = QString::fromUtf16(QuorvaneContract::TypeNamespace).toUtf8();

// In seconds, so that a failure reads as the limit users meet.
double secondsOf(std::chrono::milliseconds duration)
{
    // The target duration counts in double, so fractions survive: 250 ms gives 0.25, where whole
    // seconds would give 0.
    return std::chrono::duration<double>(duration).count();
}

} // namespace

// Each test builds a proxy through MakeQuorvaneProxy or ConnectorProxy and then looks at the
// THTTPRIO behind it. Two things are shared by the whole process, the interface registry and the
// count of living THTTPRIO objects, so a test may change them only if cleanup() can bring them
// back.
class TestProxyFactory : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // QtTest calls this after each data row as well as after each plain test, also when the row
    // failed, so one that unregisters the interface cannot spoil the next.
    void cleanup()
    {
        // Every test leaves the interface registered as at start-up.
        if (!InvRegistry()->find(QuorvanePortType::iid()))
            RegisterQuorvaneTypes();
        // The test's locals are gone by now, so a count above zero means that a reference or a
        // heap object outlived its test.
        QCOMPARE(THTTPRIO::instanceCount(), 0);
    }

    // The two modes exclude each other: with an endpoint the three WSDL fields stay empty, with a
    // WSDL the URL does. An empty address asks for the default of the mode.
    void settingsOfTheMode_data()
    {
        QTest::addColumn<bool>("fromWsdl");
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("wsdl");
        QTest::addColumn<QString>("service");
        QTest::addColumn<QString>("port");

        QTest::newRow("endpoint-default")
            << false << QString() << DefaultEndpointUrl << QString() << QString() << QString();
        QTest::newRow("wsdl-default") << true << QString() << QString() << DefaultWsdlLocation << u"QuorvaneService"_s
                                      << u"QuorvanePort"_s;
        QTest::newRow("endpoint-given") << false << u"https://test.example/ws?x=1"_s << u"https://test.example/ws?x=1"_s
                                        << QString() << QString() << QString();
        // Used unchanged, without a test of its form.
        QTest::newRow("wsdl-given-odd") << true << u"not a url"_s << QString() << u"not a url"_s << u"QuorvaneService"_s
                                        << u"QuorvanePort"_s;
    }

    // Passing a THTTPRIO of the test's own lets it read back what the factory wrote there.
    void settingsOfTheMode()
    {
        QFETCH(bool, fromWsdl);
        QFETCH(QString, address);
        THTTPRIO rio;
        // Declared after rio, so the reference is released before the object it points to is
        // destroyed.
        _di_QuorvanePortType service = MakeQuorvaneProxy(fromWsdl, address, &rio);
        QVERIFY(service);
        QTEST(rio.URL(), "url");
        QTEST(rio.WSDLLocation(), "wsdl");
        QTEST(rio.Service(), "service");
        QTEST(rio.Port(), "port");
    }

    void defaultsAreOnTheApplicationHost()
    {
        const QUrl endpoint(DefaultEndpointUrl);
        const QUrl wsdl(DefaultWsdlLocation);
        QCOMPARE(endpoint.scheme(), u"http"_s);
        QCOMPARE(endpoint.path(), u"/classesQV/core/modules/webservice/wsquorvane_plinthor.php"_s);
        QCOMPARE(wsdl.path(), u"/classesQV/core/modules/webservice/quorvane_plinthor.wsdl"_s);
        // The hosts are compared with each other and not with a literal, so the host may change as
        // long as both addresses change together.
        QCOMPARE(wsdl.host(), endpoint.host());
        // QUrl::port() gives -1 when the address names no port, which leaves the scheme's own.
        QCOMPARE(endpoint.port(), -1);
        QVERIFY(!endpoint.hasQuery() && !endpoint.hasFragment());
    }

    void factoryMadeObjectGoesWithItsLastReference()
    {
        _di_QuorvanePortType first = MakeQuorvaneProxy(false, QString(), nullptr);
        QVERIFY(first);
        QCOMPARE(THTTPRIO::instanceCount(), 1);
        // The copy is a second reference to the same object: the count stays at 1 when the first
        // is dropped and falls to 0 only with this one.
        _di_QuorvanePortType second = first;
        first.reset();
        QCOMPARE(THTTPRIO::instanceCount(), 1);
        second.reset();
        QCOMPARE(THTTPRIO::instanceCount(), 0);
    }

    void callersObjectStaysTheCallers()
    {
        // The test object is the parent, so a check that fails and returns early still leaves the
        // object with an owner.
        auto *rio = new THTTPRIO(this);
        // QPointer turns null when its object is destroyed, which makes a deletion by the proxy
        // visible without touching freed memory.
        QPointer<THTTPRIO> watch(rio);
        {
            // The inner scope drops the last interface reference before the pointer is checked.
            _di_QuorvanePortType service = MakeQuorvaneProxy(false, QString(), rio);
            QVERIFY(service);
        }
        QVERIFY(watch);
        delete rio;
    }

    void unregisteredInterfaceGivesEmptyReference_data()
    {
        QTest::addColumn<bool>("callersObject");
        QTest::newRow("factory-made") << false;
        QTest::newRow("callers") << true;
    }

    void unregisteredInterfaceGivesEmptyReference()
    {
        QFETCH(bool, callersObject);
        // From here on MakeQuorvaneProxy finds no interface to answer with. cleanup() sees that
        // the lookup fails and registers the types again.
        InvRegistry()->UnRegisterInterface(QuorvanePortType::interfaceInfo());
        THTTPRIO *rio = callersObject ? new THTTPRIO(this) : nullptr;
        QPointer<THTTPRIO> watch(rio);
        _di_QuorvanePortType service = MakeQuorvaneProxy(false, QString(), rio);
        QVERIFY(!service);
        // A failed build must not take the caller's object with it. In the factory-made row there
        // is no object to watch, so the instance count below has to show that nothing was left
        // behind.
        if (callersObject) {
            QVERIFY(watch);
            delete rio;
        }
        QCOMPARE(THTTPRIO::instanceCount(), 0);
    }

    // The limits users get. The connector sets none: the proxy it builds, as the dialog builds it (the default
    // endpoint, or the configuration's address), carries the runtime's own, before its first call and after it,
    // when the transport that applies them exists.
    void limitsAsBuiltForUsers_data()
    {
        // The value picks the branch that builds the proxy. Rows on the default endpoint make no
        // call, so only the configured address, which is the local server's, receives a request.
        QTest::addColumn<QString>("builtBy");
        QTest::addColumn<bool>("afterACall");
        QTest::newRow("connector-default-endpoint") << u"connector"_s << false;
        QTest::newRow("connector-configured-address") << u"connector-address"_s << false;
        QTest::newRow("connector-configured-address-after-a-call") << u"connector-address"_s << true;
        QTest::newRow("service-factory-default-endpoint") << u"factory"_s << false;
    }

    void limitsAsBuiltForUsers()
    {
        QFETCH(QString, builtBy);
        QFETCH(bool, afterACall);
        CapturingServer server;
        server.setHandler(
            [](const CapturedRequest &request) { return SoapFixtures::plausibleAnswer(request, TypeNs); });
        const QString address = server.url(u"/ws"_s).toString();
        _di_QuorvanePortType service;
        if (builtBy == u"connector")
            service = ConnectorProxy::build();
        else if (builtBy == u"connector-address")
            service = ConnectorProxy::build(address);
        else
            service = MakeQuorvaneProxy(false, UnicodeString(), nullptr);
        QVERIFY(service);
        if (afterACall) {
            QVERIFY(service->createDocument(u"S"_s));
            // Exactly one request shows that the call went to the local server and was not sent
            // twice.
            QCOMPARE(server.requests().size(), 1);
        }
        // The connector and the factory give out only the interface reference, so the object that
        // carries the limits has to be found through it.
        const THTTPRIO *rio = THTTPRIO::behind(service.get());
        QVERIFY(rio);
        QVERIFY(rio->ownedByReferences());
        // Compared in seconds: two minutes without activity, ten minutes in all, and two seconds
        // for the fresh connection.
        QCOMPARE(secondsOf(rio->idleTimeout()), 120.0);
        QCOMPARE(secondsOf(rio->totalTimeout()), 600.0);
        QCOMPARE(secondsOf(rio->freshConnectionAfter()), 2.0);
    }

    // The getters say what is in force, whether a limit was set before the transport existed or after.
    void limitsSetOnTheProxyAreThoseInForce_data()
    {
        QTest::addColumn<bool>("setAfterACall");
        QTest::newRow("set-before-the-first-call") << false;
        QTest::newRow("set-after-a-call") << true;
    }

    // A successful call before or after the setters decides whether the transport already exists
    // when the limits change.
    void limitsSetOnTheProxyAreThoseInForce()
    {
        QFETCH(bool, setAfterACall);
        CapturingServer server;
        server.setHandler(
            [](const CapturedRequest &request) { return SoapFixtures::plausibleAnswer(request, TypeNs); });
        THTTPRIO rio;
        _di_QuorvanePortType service = MakeQuorvaneProxy(false, server.url(u"/ws"_s).toString(), &rio);
        QCOMPARE(THTTPRIO::behind(service.get()), &rio);
        if (setAfterACall)
            QVERIFY(service->createDocument(u"S"_s));
        // All three values differ from the 120, 600 and 2 seconds checked above, so a setter
        // without effect would show.
        rio.setIdleTimeout(std::chrono::seconds(7));
        rio.setTotalTimeout(std::chrono::seconds(45));
        rio.setFreshConnectionAfter(std::chrono::milliseconds(250));
        if (!setAfterACall)
            QVERIFY(service->createDocument(u"S"_s));
        QCOMPARE(secondsOf(rio.idleTimeout()), 7.0);
        QCOMPARE(secondsOf(rio.totalTimeout()), 45.0);
        QCOMPARE(secondsOf(rio.freshConnectionAfter()), 0.25);
    }

    void queryInterfaceUnderAnotherIdentifierIsEmpty()
    {
        THTTPRIO rio;
        // A newly made random identifier cannot be one that is registered, so the answer has to be
        // empty. The port type's own identifier then gives a reference on the same object.
        QVERIFY(!rio.QueryInterface(QUuid::createUuid()));
        QVERIFY(rio.QueryInterface(QuorvanePortType::iid()));
    }
};

QTEST_GUILESS_MAIN(TestProxyFactory)
#include "tst_proxyfactory.moc"
