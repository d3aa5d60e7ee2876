// ConfigurateurZembrel tests: what the service unit registers at start-up, and the records' presence flags.
// SPDX-License-Identifier: MIT
#include "QuorvaneContract.h"
#include "service/quorvane_plinthor.h"
#include "soap/InvRegistry.h"
#include "soap/RemClassRegistry.h"

#include <QTest>

using namespace NS_quorvane_plinthor;
using namespace Qt::Literals::StringLiterals;

// QtTest keeps column values in its own table by meta-type, so the pointer type must be declared
// before xmlTypeNames_data() adds a column of it and QFETCH reads it back.
Q_DECLARE_METATYPE(const TypeInfo *)

class TestRegistrations : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Nothing in this test registers the interface, so the lookup succeeds only if static
    // initialisation has done it before main() ran.
    void interfaceIsKnownBeforeMain()
    {
        const RegisteredInterface *port = InvRegistry()->find(QuorvanePortType::iid());
        QVERIFY(port);
        QCOMPARE(port->nameSpace, u"urn:xmethods-delayed-quotes"_s);
        QCOMPARE(port->encoding, u"UTF-8"_s);
        QCOMPARE(port->info->operations.size(), 11);
    }

    // One row is made for each operation the interface describes, so a new operation is tested
    // without a new line here.
    void soapActionAndResultNames_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QString>("resultName");
        // For these four the result element is called "return" on the wire. An operation outside
        // the list keeps "return_", so a new one with the short name has to be added here.
        const QStringList renamed = {u"createDocument"_s, u"setInfoClient"_s, u"setInfoDocument"_s, u"open"_s};
        for (const OperationInfo &op : QuorvanePortType::interfaceInfo().operations)
            QTest::newRow(qPrintable(op.name)) << op.name << (renamed.contains(op.name) ? u"return"_s : u"return_"_s);
    }

    void soapActionAndResultNames()
    {
        QFETCH(QString, operation);
        const RegisteredInterface *port = InvRegistry()->find(QuorvanePortType::iid());
        // The action is the interface's namespace, a "#" and the operation, as in
        // urn:xmethods-delayed-quotes#open.
        QCOMPARE(port->soapActionOf(operation), u"urn:xmethods-delayed-quotes#"_s + operation);
        QTEST(port->wireNameOf(operation, u"return_"_s), "resultName");
        // Parameters keep their own names.
        QCOMPARE(port->wireNameOf(operation, u"session"_s), u"session"_s);
    }

    // The rows hold addresses of TypeInfo objects and not copies, because the reverse lookup is
    // compared by address.
    void xmlTypeNames_data()
    {
        QTest::addColumn<const TypeInfo *>("type");
        QTest::addColumn<QString>("xmlName");
        QTest::newRow("typeDocChoice") << &typeInfoOf<typeDocChoice>() << u"typeDocChoice"_s;
        QTest::newRow("assistant-array") << &typeInfoOf<MyArrayOfAssistantStructType>()
                                         << u"MyArrayOfAssistantStructType"_s;
        QTest::newRow("infoDocumentStruct") << &typeInfoOf<infoDocumentStruct>() << u"infoDocumentStruct"_s;
        QTest::newRow("infoClientStruct") << &typeInfoOf<infoClientStruct>() << u"infoClientStruct"_s;
        QTest::newRow("getUrlProjectStruct") << &typeInfoOf<getUrlProjectStruct>() << u"getUrlProjectStruct"_s;
        QTest::newRow("getUrlConfiguratorsStruct")
            << &typeInfoOf<getUrlConfiguratorsStruct>() << u"getUrlConfiguratorsStruct"_s;
        QTest::newRow("assistantStruct") << &typeInfoOf<assistantStruct>() << u"assistantStruct"_s;
        QTest::newRow("FailureType") << &typeInfoOf<FailureType>() << u"FailureType"_s;
        // The one row whose XML name is not the C++ name: TStringDynArray travels as
        // arrayOfString.
        QTest::newRow("string-array") << &typeInfoOf<TStringDynArray>() << u"arrayOfString"_s;
    }

    void xmlTypeNames()
    {
        QFETCH(const TypeInfo *, type);
        QFETCH(QString, xmlName);
        const std::optional<XmlTypeName> registered = RemClassRegistry()->xmlTypeOf(*type);
        // Must come before the lines below, which dereference the optional.
        QVERIFY(registered);
        QCOMPARE(registered->name, xmlName);
        QCOMPARE(registered->nameSpace, QString::fromUtf16(QuorvaneContract::TypeNamespace));
        // The way back from the XML name must end at the very same TypeInfo object, so two types
        // sharing one name would fail for at least one of them.
        QCOMPARE(RemClassRegistry()->typeOf(*registered), type);
    }

    void typeNamespaceIsAHostAlone()
    {
        const QUrl ns(QString::fromUtf16(QuorvaneContract::TypeNamespace));
        QCOMPARE(ns.scheme(), u"http"_s);
        QVERIFY(!ns.host().isEmpty());
        QVERIFY(ns.path().isEmpty());
    }

    void newRecordsHoldDefaults()
    {
        infoDocumentStruct document;
        // A new document already reads DEV, yet its flag is down. The value alone therefore does
        // not tell a type that was set from one that was not.
        QCOMPARE(document.type(), DEV);
        QVERIFY(!document.typePresent());
        infoClientStruct client;
        QVERIFY(!client.civilitePresent() && !client.prenomPresent() && !client.adresse2Present()
            && !client.telPresent() && !client.faxPresent() && !client.mailPresent() && !client.sitePresent());
        QVERIFY(client.nom.isEmpty());
    }

    void setterSetsTheFlagWhateverTheValue()
    {
        getUrlProjectStruct request;
        request.setIdPos(u"A"_s);
        // A null string replaces "A" and the flag stays up, so emptying a field is not the same as
        // never setting it.
        request.setIdPos(QString());
        QVERIFY(request.idPosPresent());
        QCOMPARE(request.idPos(), QString());
        infoDocumentStruct document;
        document.setType(CDE);
        // This returns to the default value. The flag must still be up, which rules out a flag
        // worked out by comparing with the default.
        document.setType(DEV);
        QVERIFY(document.typePresent());
        QCOMPARE(document.type(), DEV);
    }
};

QTEST_GUILESS_MAIN(TestRegistrations)
#include "tst_registrations.moc"
