// ConfigurateurZembrel tests: the form of every request on the wire, read back with an XML reader.
// SPDX-License-Identifier: MIT
#include "QuorvaneContract.h"
#include "service/quorvane_plinthor.h"
#include "soap/SoapErrors.h"
#include "tests/support/CapturingServer.h"
#include "tests/support/EnvelopeInspector.h"
#include "tests/support/SoapFixtures.h"

#include <QTest>

using namespace NS_quorvane_plinthor;
using namespace Qt::Literals::StringLiterals;

namespace {

// Expected namespace URIs. They are compared as whole strings with what the reader resolved, so
// the prefixes chosen by the writer do not matter.
const QString Xsd = u"http://www.w3.org/2001/XMLSchema"_s;
const QString Xsi = u"http://www.w3.org/2001/XMLSchema-instance"_s;
const QString Enc = u"http://schemas.xmlsoap.org/soap/encoding/"_s;
const QString TypeNs = QString::fromUtf16(QuorvaneContract::TypeNamespace);

// Calls one operation with recognisable arguments.
void callOperation(QuorvanePortType &port, const QString &operation)
{
    // Default records, passed by address. They live until the helper returns, so they outlast the
    // call that reads them.
    infoClientStruct client;
    infoDocumentStruct document;
    getUrlProjectStruct project;
    getUrlConfiguratorsStruct configurators;
    // The name picks the call, and the same string is later compared with the SOAPAction and the
    // operation element. For an unknown name QFAIL returns from this helper only; the request
    // count in everyOperation then fails as well.
    if (operation == u"authenticatePlinthor")
        port.authenticatePlinthor(u"compte"_s, u"login"_s, u"secret"_s);
    else if (operation == u"getListAssistant")
        port.getListAssistant(u"S"_s);
    else if (operation == u"createDocument")
        port.createDocument(u"S"_s);
    else if (operation == u"setInfoClient")
        port.setInfoClient(u"S"_s, &client);
    else if (operation == u"setInfoDocument")
        port.setInfoDocument(u"S"_s, &document);
    else if (operation == u"getUrlProject")
        port.getUrlProject(u"S"_s, &project);
    else if (operation == u"getUrlConfigurators")
        port.getUrlConfigurators(u"S"_s, &configurators);
    else if (operation == u"save")
        port.save(u"S"_s);
    else if (operation == u"open")
        port.open(u"S"_s, u"DEV-1"_s);
    else if (operation == u"getDataConfigurator")
        port.getDataConfigurator(u"S"_s, u"DEV-1"_s);
    else if (operation == u"generateUrlPdf")
        port.generateUrlPdf(u"S"_s, u"DEV-1"_s);
    else
        QFAIL("unknown operation");
}

} // namespace

// Qt Test runs init and cleanup around each test function and each data row, so every row has its
// own server and proxy, and request counts start from zero.
class TestSoapRequests : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init()
    {
        m_server = std::make_unique<CapturingServer>();
        m_server->setHandler(
            [](const CapturedRequest &r) { return SoapFixtures::plausibleAnswer(r, TypeNs.toUtf8()); });
        // The server must exist by now, because the proxy is given its URL. The path comes from
        // the contract constant that everyOperation compares with the request line.
        m_service
            = MakeQuorvaneProxy(false, m_server->url(QString::fromUtf16(QuorvaneContract::EndpointPath)).toString());
        // A failure here makes Qt Test skip the test function, so the tests can dereference
        // m_service without checking it.
        QVERIFY(m_service);
    }

    void cleanup()
    {
        // The proxy goes first, while the server it talks to still exists.
        m_service.reset();
        m_server.reset();
    }

    void everyOperation_data()
    {
        // One row per operation: its name, the expected child elements in wire order, and the
        // record type of the "data" child. The type stays empty where there is no such child, and
        // is then not compared.
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QStringList>("accessors");
        QTest::addColumn<QString>("dataType");
        const QStringList session = {u"session"_s};
        const QStringList sessionData = {u"session"_s, u"data"_s};
        const QStringList sessionRef = {u"session"_s, u"refQuorvane"_s};
        // The login is the one row without a session; its three accessors take the arguments in
        // order, so passU carries the password.
        QTest::newRow("authenticatePlinthor")
            << u"authenticatePlinthor"_s << QStringList {u"loginR"_s, u"loginU"_s, u"passU"_s} << QString();
        QTest::newRow("getListAssistant") << u"getListAssistant"_s << session << QString();
        QTest::newRow("createDocument") << u"createDocument"_s << session << QString();
        QTest::newRow("setInfoClient") << u"setInfoClient"_s << sessionData << u"infoClientStruct"_s;
        QTest::newRow("setInfoDocument") << u"setInfoDocument"_s << sessionData << u"infoDocumentStruct"_s;
        QTest::newRow("getUrlProject") << u"getUrlProject"_s << sessionData << u"getUrlProjectStruct"_s;
        QTest::newRow("getUrlConfigurators")
            << u"getUrlConfigurators"_s << sessionData << u"getUrlConfiguratorsStruct"_s;
        QTest::newRow("save") << u"save"_s << session << QString();
        QTest::newRow("open") << u"open"_s << sessionRef << QString();
        QTest::newRow("getDataConfigurator") << u"getDataConfigurator"_s << sessionRef << QString();
        QTest::newRow("generateUrlPdf") << u"generateUrlPdf"_s << sessionRef << QString();
    }

    void everyOperation()
    {
        QFETCH(QString, operation);
        QFETCH(QStringList, accessors);
        QFETCH(QString, dataType);
        callOperation(*m_service, operation);
        // QCOMPARE leaves the function on a mismatch, so front() is reached only when there is a
        // request. It also catches an operation that sends more than one.
        QCOMPARE(m_server->requests().size(), 1);
        const CapturedRequest &request = m_server->requests().front();

        QCOMPARE(request.method, QByteArray("POST"));
        QCOMPARE(request.path, QString::fromUtf16(QuorvaneContract::EndpointPath).toUtf8());
        QCOMPARE(request.version, QByteArray("HTTP/1.1"));
        // The double quotes are part of the header value: for save the expected bytes are
        // "urn:xmethods-delayed-quotes#save", quotes included.
        QCOMPARE(request.header("SOAPAction"), "\"urn:xmethods-delayed-quotes#" + operation.toUtf8() + '"');
        QCOMPARE(request.header("Content-Type"), QByteArray("text/xml; charset=utf-8"));
        // The body is a byte array, so this compares bytes, not characters.
        QCOMPARE(request.header("Content-Length").toLongLong(), request.body.size());
        // No cleartext HTTP/2 upgrade: PHP servers refuse it.
        QVERIFY(request.header("Upgrade").isEmpty());
        QVERIFY(request.header("HTTP2-Settings").isEmpty());
        // The declaration must be the very first bytes: a byte order mark or a blank line before
        // it would fail here.
        QVERIFY(request.body.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"));

        const InspectedEnvelope env = EnvelopeInspector::inspect(request.body);
        QVERIFY2(env.wellFormed, qPrintable(env.error));
        QCOMPARE(env.envelopeNamespace, u"http://schemas.xmlsoap.org/soap/envelope/"_s);
        QCOMPARE(env.encodingStyle, Enc);
        // Type attributes hold prefixed names such as a string type, and a prefix inside an
        // attribute value means something only if its namespace is declared.
        QVERIFY(env.declaredNamespaces.contains(Xsd));
        QVERIFY(env.declaredNamespaces.contains(Xsi));
        QVERIFY(env.declaredNamespaces.contains(Enc));
        QVERIFY(!env.hasHeader);
        QCOMPARE(env.bodyChildren.size(), 1);

        const InspectedElement &op = env.operation();
        QCOMPARE(op.nameSpace, u"urn:xmethods-delayed-quotes"_s);
        QCOMPARE(op.name, operation);
        // Comparing whole lists catches a missing, extra or misplaced accessor at once.
        QCOMPARE(op.childNames(), accessors);
        for (const InspectedElement &accessor : op.children) {
            // Accessors belong to no namespace, although their parent has one. A default namespace
            // declared on the operation element would leak into them and fail here.
            QVERIFY2(accessor.nameSpace.isEmpty(), qPrintable(accessor.name));
            QVERIFY2(accessor.hasType, qPrintable(accessor.name));
            if (accessor.name == u"data") {
                // Only the record argument has a type from the contract's namespace; the other
                // accessors are plain schema strings.
                QCOMPARE(accessor.typeNamespace, TypeNs);
                QCOMPARE(accessor.typeName, dataType);
            } else {
                QCOMPARE(accessor.typeNamespace, Xsd);
                QCOMPARE(accessor.typeName, u"string"_s);
            }
        }
    }

    // everyOperation checks accessor names only; this checks that each value lands under the right
    // one. The values differ, so a swap shows.
    void argumentsTravelInOrder()
    {
        // The password mixes markup characters, both kinds of quotes, and characters that take
        // two, three and four bytes in UTF-8. The last one is a surrogate pair in a QString.
        m_service->authenticatePlinthor(u"AC"_s, u"jean.dupont"_s, u"p@ss ;<&>\"'é€𝄞"_s);
        // An XML reader turns a raw CR LF or a lone CR into LF, so this text would come back as
        // "ligne 1\nligne 2\n". The carriage returns survive only if written as character
        // references.
        m_service->open(u"tok"_s, u"ligne 1\r\nligne 2\r"_s);
        // value(0) returns a copy, which is needed because the inspected envelope is a temporary
        // that ends with this statement.
        const InspectedElement login
            = EnvelopeInspector::inspect(m_server->requests().at(0).body).bodyChildren.value(0);
        QCOMPARE(login.children.at(0).text, u"AC"_s);
        QCOMPARE(login.children.at(1).text, u"jean.dupont"_s);
        QCOMPARE(login.children.at(2).text, u"p@ss ;<&>\"'é€𝄞"_s);
        const InspectedElement open = EnvelopeInspector::inspect(m_server->requests().at(1).body).bodyChildren.value(0);
        QCOMPARE(open.children.at(0).text, u"tok"_s);
        QCOMPARE(open.children.at(1).text, u"ligne 1\r\nligne 2\r"_s);
    }

    void recordMembers_data()
    {
        QTest::addColumn<QString>("record");
        QTest::addColumn<QString>("variant");
        QTest::addColumn<QStringList>("members");

        // Nothing is set on this record, yet six members are expected: these are the required
        // ones.
        QTest::newRow("client-new") << u"client"_s << u"new"_s
                                    << QStringList {u"codeclient"_s, u"categorie"_s, u"nom"_s, u"adresse1"_s, u"cp"_s,
                                           u"ville"_s};
        // Calling a setter makes an optional member appear, even with a null string. It takes its
        // place in the sequence, civilite before nom, rather than being appended.
        QTest::newRow("client-civilite-prenom-empty") << u"client"_s << u"civilite-prenom"_s
                                                      << QStringList {u"codeclient"_s, u"categorie"_s, u"civilite"_s,
                                                             u"nom"_s, u"prenom"_s, u"adresse1"_s, u"cp"_s, u"ville"_s};
        // Six required members plus the seven set through setters give thirteen, which pins the
        // full order.
        QTest::newRow("client-all-set") << u"client"_s << u"all"_s
                                        << QStringList {u"codeclient"_s, u"categorie"_s, u"civilite"_s, u"nom"_s,
                                               u"prenom"_s, u"adresse1"_s, u"adresse2"_s, u"cp"_s, u"ville"_s, u"tel"_s,
                                               u"fax"_s, u"mail"_s, u"site"_s};
        QTest::newRow("document-new") << u"document"_s << u"new"_s
                                      << QStringList {u"refDoc"_s, u"refChantier"_s, u"dateCreation"_s};
        QTest::newRow("document-type-set")
            << u"document"_s << u"type"_s << QStringList {u"type"_s, u"refDoc"_s, u"refChantier"_s, u"dateCreation"_s};
        QTest::newRow("project-without-idPos") << u"project"_s << u"new"_s << QStringList {u"refProd"_s, u"refFourn"_s};
        QTest::newRow("project-idPos-empty")
            << u"project"_s << u"idPos"_s << QStringList {u"refProd"_s, u"refFourn"_s, u"idPos"_s};
        // An empty list still needs the "data" element itself, which recordMembers dereferences;
        // it just has no children.
        QTest::newRow("configurators-without-idPos") << u"configurators"_s << u"new"_s << QStringList {};
    }

    void recordMembers()
    {
        QFETCH(QString, record);
        QFETCH(QString, variant);
        QFETCH(QStringList, members);
        if (record == u"client") {
            infoClientStruct client;
            // Covers both "civilite-prenom" and "all", so the second variant adds only the
            // remaining five optional members.
            if (variant != u"new") {
                client.setCivilite(QString());
                client.setPrenom(QString());
            }
            if (variant == u"all") {
                client.setAdresse2(u"a2"_s);
                client.setTel(u"t"_s);
                client.setFax(u"f"_s);
                client.setMail(u"m"_s);
                client.setSite(u"s"_s);
            }
            m_service->setInfoClient(u"S"_s, &client);
        } else if (record == u"document") {
            infoDocumentStruct document;
            if (variant == u"type")
                document.setType(DEV);
            m_service->setInfoDocument(u"S"_s, &document);
        } else if (record == u"project") {
            getUrlProjectStruct project;
            // refProd is a plain required field, while idPos goes through a setter that also marks
            // it as present. refFourn is left empty and must still be written.
            project.refProd = u"PORTE_GAR"_s;
            if (variant == u"idPos")
                project.setIdPos(QString());
            m_service->getUrlProject(u"S"_s, &project);
        } else {
            getUrlConfiguratorsStruct configurators;
            m_service->getUrlConfigurators(u"S"_s, &configurators);
        }
        const InspectedEnvelope env = EnvelopeInspector::inspect(m_server->requests().front().body);
        const InspectedElement data = *env.operation().child(u"data"_s);
        QCOMPARE(data.childNames(), members);
        for (const InspectedElement &member : data.children) {
            QVERIFY(member.nameSpace.isEmpty());
            QVERIFY(member.children.isEmpty());
            // An enum value travels as its name, typed in the contract's namespace. For the
            // variant "all" the member texts are not compared, only their names and order.
            if (member.name == u"type") {
                QCOMPARE(member.text, u"DEV"_s);
                QCOMPARE(member.typeNamespace, TypeNs);
                QCOMPARE(member.typeName, u"typeDocChoice"_s);
            } else if (member.name == u"refProd") {
                QCOMPARE(member.text, u"PORTE_GAR"_s);
            } else if (variant != u"all") {
                // Required members are written even when empty.
                QCOMPARE(member.text, QString());
            }
        }
    }

    // XML 1.0 has no way to carry these: the call is refused before it is sent, rather than sent altered.
    void textThatXmlCannotCarry_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("inRecord"); // a member of setInfoClient's data, else the password of the login
        QTest::addColumn<bool>("sent");
        // Puts the units at index 3, between "mot" and "passe"; the leak check at the end of the
        // test relies on that position. Appending QChar by QChar keeps a NUL as an ordinary
        // character instead of ending the string.
        const auto text = [](std::initializer_list<char16_t> units) {
            QString value = u"mot"_s;
            for (char16_t unit : units)
                value.append(QChar(unit));
            return value + u"passe"_s;
        };
        QTest::newRow("nul") << text({0x0}) << false << false;
        QTest::newRow("u0001") << text({0x1}) << false << false;
        // Rows with true send the text inside a record, so the check is exercised on nested
        // members as well as on direct arguments.
        QTest::newRow("u0008") << text({0x8}) << true << false;
        QTest::newRow("vertical-tab") << text({0xB}) << false << false;
        QTest::newRow("form-feed") << text({0xC}) << false << false;
        QTest::newRow("u000e") << text({0xE}) << false << false;
        QTest::newRow("u001f") << text({0x1F}) << true << false;
        // U+FFFE and U+FFFF lie just above the last character XML allows in this plane, U+FFFD.
        QTest::newRow("ufffe") << text({0xFFFE}) << false << false;
        QTest::newRow("uffff") << text({0xFFFF}) << true << false;
        QTest::newRow("lone-high-surrogate") << text({0xD834}) << false << false;
        QTest::newRow("lone-low-surrogate") << text({0xDD1E}) << true << false;
        // Both halves are present but in the wrong order, so they form no pair. Counting
        // surrogates would not be enough.
        QTest::newRow("surrogates-reversed") << text({0xDD1E, 0xD834}) << false << false;
        // Here no unit follows the high surrogate, so a check that looks ahead must stop at the
        // end of the string.
        QTest::newRow("high-surrogate-at-the-end") << u"motpasse"_s + QChar(0xD834) << false << false;
        // The neighbours that XML carries.
        QTest::newRow("tab-lf-cr") << text({0x9, 0xA, 0xD}) << false << true;
        // These two rows take the edges of the allowed ranges on either side of the surrogates:
        // U+0020 to U+D7FF, and U+E000 to U+FFFD.
        QTest::newRow("u0020-ud7ff") << text({0x20, 0xD7FF}) << true << true;
        QTest::newRow("ue000-ufffd") << text({0xE000, 0xFFFD}) << false << true;
        // D834 DD1E is U+1D11E: 0x10000 + 0x34 * 0x400 + 0x11E. The same units are refused above
        // when alone or reversed.
        QTest::newRow("surrogate-pair") << text({0xD834, 0xDD1E}) << true << true;
    }

    void textThatXmlCannotCarry()
    {
        QFETCH(QString, value);
        QFETCH(bool, inRecord);
        QFETCH(bool, sent);
        QString message;
        // The message stays empty when nothing is thrown, which is how the two outcomes are told
        // apart below. Only SoapRequestError is caught; another exception type fails the test.
        try {
            if (inRecord) {
                infoClientStruct client;
                client.nom = value;
                m_service->setInfoClient(u"S"_s, &client);
            } else {
                m_service->authenticatePlinthor(u"AC"_s, u"jean"_s, value);
            }
        } catch (const SoapRequestError &error) {
            message = error.Message();
        }
        if (sent) {
            QVERIFY2(message.isEmpty(), qPrintable(message));
            QCOMPARE(m_server->requests().size(), 1);
            // The element is copied out of the temporary envelope, and accessor then points into
            // that copy.
            const InspectedElement call = EnvelopeInspector::inspect(m_server->requests().front().body).operation();
            const InspectedElement *accessor
                = inRecord ? call.child(u"data"_s)->child(u"nom"_s) : call.child(u"passU"_s);
            QCOMPARE(accessor->text, value);
            return;
        }
        // An error alone is not enough: the server must have seen no request at all.
        QCOMPARE(m_server->requests().size(), 0);
        // The expected message names the operation and the path of the faulty value, with "data."
        // in front for a record member.
        QCOMPARE(message,
            inRecord ? SoapErrors::unsendableText(u"setInfoClient"_s, u"data.nom"_s)
                     : SoapErrors::unsendableText(u"authenticatePlinthor"_s, u"passU"_s));
        // The refused text may be a password, so the message must not quote it, with or without
        // the bad character. With 0x1 the second probe is "mot" plus U+0001; in the row ending
        // with a high surrogate it is "motp".
        QVERIFY(!message.contains(u"motpasse"_s) && !message.contains(u"mot"_s + value.mid(3, 1)));
    }

    // The request count is checked first: one connection proves reuse only once two requests have
    // arrived.
    void connectionIsKeptAlive()
    {
        m_service->save(u"S"_s);
        m_service->save(u"S"_s);
        QCOMPARE(m_server->requests().size(), 2);
        QCOMPARE(m_server->connectionCount(), 1);
    }

private:
    // Members are destroyed in reverse order, so declaring the server first keeps it alive until
    // the proxy is gone, as in cleanup.
    std::unique_ptr<CapturingServer> m_server;
    _di_QuorvanePortType m_service;
};

// Runs the tests under a QCoreApplication: there is an event loop for the network, and no display
// is needed.
QTEST_GUILESS_MAIN(TestSoapRequests)
#include "tst_soaprequests.moc"
