// ConfigurateurZembrel tests: the proxy factory, its defaults and the lifetimes of the objects it hands out.
// SPDX-License-Identifier: MIT
#include "InvRegistry.h"
#include "quorvane_plinthor.h"

#include <QPointer>
#include <QTest>

using namespace NS_quorvane_plinthor;
using namespace Qt::Literals::StringLiterals;

class TestProxyFactory : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void cleanup()
    {
        // Every test leaves the interface registered as at start-up.
        if (!InvRegistry()->find(QuorvanePortType::iid()))
            RegisterQuorvaneTypes();
        QCOMPARE(THTTPRIO::instanceCount(), 0);
    }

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

    void settingsOfTheMode()
    {
        QFETCH(bool, fromWsdl);
        QFETCH(QString, address);
        THTTPRIO rio;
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
        QCOMPARE(wsdl.host(), endpoint.host());
        QCOMPARE(endpoint.port(), -1);
        QVERIFY(!endpoint.hasQuery() && !endpoint.hasFragment());
    }

    void factoryMadeObjectGoesWithItsLastReference()
    {
        _di_QuorvanePortType first = MakeQuorvaneProxy(false, QString(), nullptr);
        QVERIFY(first);
        QCOMPARE(THTTPRIO::instanceCount(), 1);
        _di_QuorvanePortType second = first;
        first.reset();
        QCOMPARE(THTTPRIO::instanceCount(), 1);
        second.reset();
        QCOMPARE(THTTPRIO::instanceCount(), 0);
    }

    void callersObjectStaysTheCallers()
    {
        auto *rio = new THTTPRIO(this);
        QPointer<THTTPRIO> watch(rio);
        {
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
        InvRegistry()->UnRegisterInterface(QuorvanePortType::interfaceInfo());
        THTTPRIO *rio = callersObject ? new THTTPRIO(this) : nullptr;
        QPointer<THTTPRIO> watch(rio);
        _di_QuorvanePortType service = MakeQuorvaneProxy(false, QString(), rio);
        QVERIFY(!service);
        if (callersObject) {
            QVERIFY(watch);
            delete rio;
        }
        QCOMPARE(THTTPRIO::instanceCount(), 0);
    }

    void queryInterfaceUnderAnotherIdentifierIsEmpty()
    {
        THTTPRIO rio;
        QVERIFY(!rio.QueryInterface(QUuid::createUuid()));
        QVERIFY(rio.QueryInterface(QuorvanePortType::iid()));
    }
};

QTEST_GUILESS_MAIN(TestProxyFactory)
#include "tst_proxyfactory.moc"
