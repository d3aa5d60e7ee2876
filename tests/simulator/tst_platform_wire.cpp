// ConfigurateurZembrel tests: the local platform on the wire, driven by hand-written envelopes.
// SPDX-License-Identifier: MIT
#include "QuorvaneContract.h"
#include "simulator/QuorvanePlatform.h"
#include "tests/support/SoapTestClient.h"
#include "tests/support/TestFiles.h"

#include <QtCore/QElapsedTimer>
#include <QtCore/QRegularExpression>
#include <QtCore/QTemporaryDir>
#include <QtCore/QUrlQuery>
#include <QtCore/QXmlStreamReader>
#include <QtNetwork/QNetworkReply>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

#include <memory>

using namespace Qt::Literals::StringLiterals;

namespace {

// The contract keeps its names as UTF-16 constants; these two are converted once for the
// comparisons below.
const QString TypeNs = QString::fromUtf16(QuorvaneContract::TypeNamespace);
const QString InterfaceNs = QString::fromUtf16(QuorvaneContract::InterfaceNamespace);

// Reads the document to its end, since a parser finds an unclosed or stray tag only when it gets
// there. atEnd() also turns true on an error, so the loop stops at the first one. The error text
// is written on failure alone, and only if the caller gave a place for it.
bool isWellFormed(const QString &xml, QString *error = nullptr)
{
    QXmlStreamReader reader(xml);
    while (!reader.atEnd())
        reader.readNext();
    if (reader.hasError() && error)
        *error = reader.errorString();
    return !reader.hasError();
}

// Text of the first element of that name in an XML document, or of its attribute when one is named.
QString firstValue(const QString &xml, const QString &element, const QString &attribute = QString(),
    const QString &whereCode = QString())
{
    QXmlStreamReader reader(xml);
    while (reader.readNextStartElement() || !reader.atEnd()) {
        if (reader.tokenType() != QXmlStreamReader::StartElement) {
            reader.readNext();
            continue;
        }
        // With whereCode the element must also carry that value in its code attribute: "option"
        // with "largeur" picks the width out of a list of options that share one element name.
        if (reader.name() == element && (whereCode.isEmpty() || reader.attributes().value(u"code"_s) == whereCode)) {
            if (!attribute.isEmpty())
                return reader.attributes().value(attribute).toString();
            // Text of nested elements is included, so an element with children does not raise a
            // reader error.
            return reader.readElementText(QXmlStreamReader::IncludeChildElements);
        }
    }
    // No match gives an empty string, the same as an element that is empty; tests that need to
    // tell the two apart compare with a non-empty value.
    return QString();
}

// Sends a GET and waits for its end by turning the event loop, which the platform in the same
// thread needs to be able to answer. Returns the body whatever the status; the content type and
// the policy header are handed out if asked for.
QByteArray httpGet(QNetworkAccessManager &network, const QUrl &url, int *status, QByteArray *contentType = nullptr,
    QByteArray *policy = nullptr)
{
    QNetworkReply *reply = network.get(QNetworkRequest(url));
    QSignalSpy finished(reply, &QNetworkReply::finished);
    // A reply that is already finished will not emit the signal again, so waiting for it would use
    // up the full 30 seconds. Without an HTTP answer the status below reads 0, which no caller
    // expects.
    if (!reply->isFinished())
        finished.wait(30000);
    *status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (contentType)
        *contentType = reply->header(QNetworkRequest::ContentTypeHeader).toByteArray();
    if (policy)
        *policy = reply->rawHeader("Content-Security-Policy");
    const QByteArray body = reply->readAll();
    reply->deleteLater();
    return body;
}

// The POST counterpart of httpGet, with the same wait. The fields are sent percent-encoded as a
// browser's form would send them, so accents, spaces and separators inside a value do not break
// the body apart.
QByteArray httpPostForm(QNetworkAccessManager &network, const QUrl &url, const QUrlQuery &form, int *status)
{
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/x-www-form-urlencoded"));
    QNetworkReply *reply = network.post(request, form.toString(QUrl::FullyEncoded).toUtf8());
    QSignalSpy finished(reply, &QNetworkReply::finished);
    if (!reply->isFinished())
        finished.wait(30000);
    *status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QByteArray body = reply->readAll();
    reply->deleteLater();
    return body;
}

} // namespace

// Talks HTTP to a platform running in the test's own thread, with requests built from fixtures or
// written out by hand. init() makes a new platform before each test and each data row but does not
// open its port; a test first sets its scenario, sizes or accounts and then calls start(), which
// listens and creates the client. Checks look at three places: the reply on the wire, the journal
// of recorded calls and the quotes the platform holds. Client and platform share one event loop,
// so a wait has to keep it turning.
class TestPlatformWire : public QObject
{
    Q_OBJECT

private:
    // Lives for one test or data row; scenarioLentPlatformDestroyedMeanwhile destroys it early,
    // and cleanup() then finds it already null.
    std::unique_ptr<QuorvanePlatform> m_platform;
    // Null until start() has run, since the client is built for the endpoint of a listening
    // platform.
    std::unique_ptr<SoapTestClient> m_client;

    // Kept apart from init() so that a test can set up the platform before its port opens.
    // listen() answers the port, with 0 for failure, and the endpoint is asked for after it so
    // that the client gets the port in use.
    void start()
    {
        QVERIFY(m_platform->listen() != 0);
        m_client = std::make_unique<SoapTestClient>(m_platform->endpointUrl());
    }
    // The create-mode sequence up to the configurator URL; answers the session.
    QString createQuote(QString *url = nullptr)
    {
        const QString session = m_client->login();
        m_client->call(u"createDocument"_s, {{u"session"_s, session}});
        m_client->call(u"setInfoDocument"_s, {{u"session"_s, session}});
        m_client->call(u"setInfoClient"_s, {{u"session"_s, session}});
        // The steps before this one fill the quote with the fixtures' own values, as only the
        // session is given; this call also names the product and the position.
        const SoapReply reply = m_client->call(
            u"getUrlProject"_s, {{u"session"_s, session}, {u"refProd"_s, u"PORTE_GAR"_s}, {u"idPos"_s, u"7"_s}});
        if (url)
            *url = reply.resultText;
        return session;
    }

private Q_SLOTS:
    // Qt Test runs this before each test function and, for data-driven tests, before each row, so
    // accounts, sessions and reference numbers start afresh.
    void init()
    {
        m_platform = std::make_unique<QuorvanePlatform>();
        m_client.reset();
    }
    void cleanup()
    {
        // The client goes first, while the platform that its connections lead to still exists.
        m_client.reset();
        m_platform.reset();
    }

    void createModeSequence()
    {
        start();
        // Created before the first call, so the count at the end covers the whole sequence.
        QSignalSpy recorded(m_platform.get(), &QuorvanePlatform::callRecorded);

        // Goes through call() and not login(), because the whole reply is examined here, not just
        // the token.
        const SoapReply login = m_client->call(
            u"authenticatePlinthor"_s, {{u"loginR"_s, u"DEMO"_s}, {u"loginU"_s, u"demo"_s}, {u"passU"_s, u"demo"_s}});
        QCOMPARE(login.httpStatus, 200);
        QCOMPARE(login.contentType, QByteArrayLiteral("text/xml; charset=utf-8"));
        QVERIFY(login.wellFormed);
        QVERIFY(!login.isFault);
        QCOMPARE(login.answerName, u"authenticatePlinthorResponse"_s);
        QCOMPARE(login.answerNamespace, InterfaceNs);
        QCOMPARE(login.resultName, u"return"_s);
        QCOMPARE(login.resultType, u"xsd:string"_s);
        const QString session = login.resultText;
        // The token is 32 lower-case hexadecimal digits.
        QVERIFY2(QRegularExpression(u"^[0-9a-f]{32}$"_s).match(session).hasMatch(), qPrintable(session));

        // The four boolean answers: element "return", type xsd:boolean, text "true".
        for (const QString &op : {u"createDocument"_s, u"setInfoDocument"_s, u"setInfoClient"_s}) {
            const SoapReply reply = m_client->call(op, {{u"session"_s, session}});
            QCOMPARE(reply.httpStatus, 200);
            QCOMPARE(reply.answerName, op + u"Response"_s);
            QCOMPARE(reply.resultName, u"return"_s);
            QCOMPARE(reply.resultType, u"xsd:boolean"_s);
            QCOMPARE(reply.resultText, u"true"_s);
        }
        const SoapReply urlReply = m_client->call(
            u"getUrlProject"_s, {{u"session"_s, session}, {u"refProd"_s, u"PORTE_GAR"_s}, {u"idPos"_s, u"7"_s}});
        const QUrl url(urlReply.resultText);
        QCOMPARE(url.scheme(), u"http"_s);
        QCOMPARE(url.host(), u"127.0.0.1"_s);
        // The URL has to name the port that is really open, not a configured or default one.
        QCOMPARE(url.port(), int(m_platform->port()));
        QCOMPARE(url.path(), u"/configurateur"_s);
        const QUrlQuery query(url);
        QCOMPARE(query.queryItemValue(u"session"_s), session);
        QCOMPARE(query.queryItemValue(u"refProd"_s), u"PORTE_GAR"_s);
        QCOMPARE(query.queryItemValue(u"idPos"_s), u"7"_s);

        const SoapReply saved = m_client->call(u"save"_s, {{u"session"_s, session}});
        // The type DEV, a dash and six digits, as in DEV-000001.
        QVERIFY2(
            QRegularExpression(u"^DEV-\\d{6}$"_s).match(saved.resultText).hasMatch(), qPrintable(saved.resultText));
        const SoapReply data
            = m_client->call(u"getDataConfigurator"_s, {{u"session"_s, session}, {u"ref"_s, saved.resultText}});
        QCOMPARE(data.resultType, u"xsd:string"_s);
        const QString xml = data.resultText;
        QString error;
        // The quote travels as escaped text inside the SOAP answer, so the envelope being well
        // formed says nothing about it; it is parsed on its own.
        QVERIFY2(isWellFormed(xml, &error), qPrintable(error));
        QVERIFY(xml.startsWith(u"<?xml version=\"1.0\" encoding=\"UTF-8\"?>"_s));
        QCOMPARE(firstValue(xml, u"devis"_s, u"reference"_s), saved.resultText);
        QCOMPARE(firstValue(xml, u"nom"_s), u"plinthor"_s);
        QCOMPARE(firstValue(xml, u"produit"_s, u"reference"_s), u"PORTE_GAR"_s);
        // No form was posted in this test, so these are the options of the default door.
        QCOMPARE(firstValue(xml, u"option"_s, QString(), u"modele"_s), u"Porte sectionnelle"_s);
        QCOMPARE(firstValue(xml, u"option"_s, QString(), u"coloris"_s), u"Crème"_s);
        QVERIFY(!firstValue(xml, u"totalHT"_s).isEmpty());

        // The journal, as the platform saw the calls.
        QCOMPARE(m_platform->callOperations(),
            QStringList({u"authenticatePlinthor"_s, u"createDocument"_s, u"setInfoDocument"_s, u"setInfoClient"_s,
                u"getUrlProject"_s, u"save"_s, u"getDataConfigurator"_s}));
        // One login, three boolean calls, the URL, the save and the data make seven signals, one
        // for each entry of the journal.
        QCOMPARE(recorded.count(), 7);
        const QList<RecordedCall> calls = m_platform->calls();
        QCOMPARE(calls.at(0).soapAction, u"\"urn:xmethods-delayed-quotes#authenticatePlinthor\""_s);
        QCOMPARE(calls.at(0).parameterNames(), QStringList({u"loginR"_s, u"loginU"_s, u"passU"_s}));
        QCOMPARE(calls.at(0).text(u"passU"_s), u"demo"_s);
        const RecordedParameter *client = calls.at(3).parameter(u"data"_s);
        QVERIFY(client);
        QCOMPARE(client->kind, RecordedParameter::Kind::Record);
        QCOMPARE(client->typeName, u"infoClientStruct"_s);
        QCOMPARE(client->typeNamespace, TypeNs);
        QCOMPARE(client->memberNames(),
            QStringList({u"codeclient"_s, u"categorie"_s, u"civilite"_s, u"nom"_s, u"prenom"_s, u"adresse1"_s, u"cp"_s,
                u"ville"_s}));
        // civilite was sent empty and adresse2 not at all: hasMember() keeps these two cases
        // apart, where an empty value alone could not.
        QVERIFY(client->hasMember(u"civilite"_s));
        QCOMPARE(client->memberValue(u"civilite"_s), QString());
        QVERIFY(!client->hasMember(u"adresse2"_s));
        QCOMPARE(calls.at(2).parameter(u"data"_s)->memberValue(u"type"_s), u"DEV"_s);
        // The client's "ref" is a placeholder of the fixture; on the wire the parameter is called
        // refQuorvane, and the journal shows the wire name.
        QCOMPARE(calls.at(6).text(u"refQuorvane"_s), saved.resultText);
        for (const RecordedCall &call : calls)
            QVERIFY(!call.fault);
    }

    void reopenModeSequence()
    {
        start();
        const QString first = createQuote();
        const QString reference = m_client->call(u"save"_s, {{u"session"_s, first}}).resultText;
        QVERIFY(!reference.isEmpty());
        // Drops the calls that made the quote, so that the journal compared below begins with the
        // second login.
        m_platform->clearCalls();

        // A second session stands for a later visit: its token is new and it has no current quote
        // until open() gives it one.
        const QString session = m_client->login();
        QVERIFY(session != first);
        const SoapReply opened = m_client->call(u"open"_s, {{u"session"_s, session}, {u"ref"_s, reference}});
        QCOMPARE(opened.resultName, u"return"_s);
        QCOMPARE(opened.resultText, u"true"_s);
        const SoapReply url = m_client->call(
            u"getUrlProject"_s, {{u"session"_s, session}, {u"refProd"_s, u"PORTE_GAR"_s}, {u"idPos"_s, QString()}});
        // An empty position still gives a configurator URL on this platform's own address.
        QVERIFY(url.resultText.startsWith(m_platform->baseUrl().toString() + u"/configurateur?"_s));
        // Saving a quote that already has its reference keeps it.
        QCOMPARE(m_client->call(u"save"_s, {{u"session"_s, session}}).resultText, reference);
        const QString xml
            = m_client->call(u"getDataConfigurator"_s, {{u"session"_s, session}, {u"ref"_s, reference}}).resultText;
        QCOMPARE(firstValue(xml, u"devis"_s, u"reference"_s), reference);
        QCOMPARE(m_platform->callOperations(),
            QStringList(
                {u"authenticatePlinthor"_s, u"open"_s, u"getUrlProject"_s, u"save"_s, u"getDataConfigurator"_s}));
        // idPos sent empty is recorded as present and empty.
        const RecordedParameter *data = m_platform->calls().at(2).parameter(u"data"_s);
        QVERIFY(data->hasMember(u"idPos"_s));
        QCOMPARE(data->memberValue(u"idPos"_s), QString());
    }

    // References that lead nowhere are no faults: open answers false and getDataConfigurator an
    // empty string. This holds for an unknown number, an empty one and one that exists but belongs
    // to another account.
    void unknownReferences()
    {
        start();
        const QString session = createQuote();
        QCOMPARE(
            m_client->call(u"open"_s, {{u"session"_s, session}, {u"ref"_s, u"DEV-999999"_s}}).resultText, u"false"_s);
        QCOMPARE(m_client->call(u"open"_s, {{u"session"_s, session}, {u"ref"_s, QString()}}).resultText, u"false"_s);
        const SoapReply data
            = m_client->call(u"getDataConfigurator"_s, {{u"session"_s, session}, {u"ref"_s, u"DEV-999999"_s}});
        QVERIFY(!data.isFault);
        QCOMPARE(data.resultName, u"return"_s);
        QCOMPARE(data.resultText, QString());
        // A quote of another account stays invisible.
        const QString reference = m_client->call(u"save"_s, {{u"session"_s, session}}).resultText;
        m_platform->addAccount(u"AUTRE"_s, u"paul"_s, u"secret ; avec=tout%"_s);
        // The quote exists and its reference is right, so the refusals below can come only from
        // the account.
        const QString other = m_client->login(u"AUTRE"_s, u"paul"_s, u"secret ; avec=tout%"_s);
        QVERIFY(!other.isEmpty());
        QCOMPARE(m_client->call(u"open"_s, {{u"session"_s, other}, {u"ref"_s, reference}}).resultText, u"false"_s);
        QCOMPARE(m_client->call(u"getDataConfigurator"_s, {{u"session"_s, other}, {u"ref"_s, reference}}).resultText,
            QString());
    }

    void saveWithoutQuote()
    {
        start();
        // Logged in but without createDocument, so the session has no current quote: save answers
        // an empty string and setInfoClient false.
        const QString session = m_client->login();
        QCOMPARE(m_client->call(u"save"_s, {{u"session"_s, session}}).resultText, QString());
        QCOMPARE(m_client->call(u"setInfoClient"_s, {{u"session"_s, session}}).resultText, u"false"_s);
    }

    // Forms of one setInfoClient request that SOAP clients may send and that must all be
    // understood. The members column lists what the platform must have read, in order;
    // viaReference tells whether the record was reached through a reference to another element.
    void lenientRequests_data()
    {
        QTest::addColumn<QString>("fixture");
        QTest::addColumn<QByteArray>("soapAction");
        QTest::addColumn<bool>("withSoapAction");
        QTest::addColumn<QStringList>("members");
        QTest::addColumn<QString>("nom");
        QTest::addColumn<bool>("viaReference");

        const QStringList usual = {
            u"codeclient"_s, u"categorie"_s, u"civilite"_s, u"nom"_s, u"prenom"_s, u"adresse1"_s, u"cp"_s, u"ville"_s};
        const QByteArray quoted = "\"urn:xmethods-delayed-quotes#setInfoClient\"";
        // The record sits outside the operation and is pointed to by an href; the members read
        // must be the same as for the plain form.
        QTest::newRow("multi-reference-values")
            << u"setInfoClient-multiref.xml"_s << quoted << true << usual << u"plinthor"_s << true;
        // No type attributes and other prefixes, so members can be recognised by name alone. This
        // fixture has its own seven members, among them adresse2, and a name whose umlaut and
        // ampersand test encoding and unescaping.
        QTest::newRow("bare-no-xsi-type-other-prefixes") << u"setInfoClient-bare.xml"_s << quoted << true
                                                         << QStringList({u"codeclient"_s, u"categorie"_s, u"nom"_s,
                                                                u"adresse1"_s, u"adresse2"_s, u"cp"_s, u"ville"_s})
                                                         << u"Müller & fils"_s << false;
        QTest::newRow("unquoted-soapaction")
            << u"setInfoClient.xml"_s << QByteArray("urn:xmethods-delayed-quotes#setInfoClient") << true << usual
            << u"plinthor"_s << false;
        // Two quote marks with nothing between them: the header is present but names no action,
        // which must not count as a mismatch.
        QTest::newRow("empty-soapaction")
            << u"setInfoClient.xml"_s << QByteArray("\"\"") << true << usual << u"plinthor"_s << false;
        // The header is left out altogether; the journal then has to say that it was absent.
        QTest::newRow("no-soapaction") << u"setInfoClient.xml"_s << QByteArray() << false << usual << u"plinthor"_s
                                       << false;
    }
    void lenientRequests()
    {
        QFETCH(QString, fixture);
        QFETCH(QByteArray, soapAction);
        QFETCH(bool, withSoapAction);
        QFETCH(QStringList, members);
        QFETCH(QString, nom);
        QFETCH(bool, viaReference);
        start();
        const QString session = m_client->login();
        m_client->call(u"createDocument"_s, {{u"session"_s, session}});

        const SoapReply reply
            = m_client->post(SoapTestClient::fixture(fixture, {{u"session"_s, session}}), soapAction, withSoapAction);
        QCOMPARE(reply.httpStatus, 200);
        QCOMPARE(reply.resultText, u"true"_s);
        const RecordedCall call = m_platform->calls().constLast();
        QCOMPARE(call.operation, u"setInfoClient"_s);
        QCOMPARE(call.soapActionPresent, withSoapAction);
        // The journal keeps the header exactly as sent, with or without its quote marks, even
        // where the platform accepts both.
        QCOMPARE(call.soapAction, QString::fromUtf8(soapAction));
        QCOMPARE(call.text(u"session"_s), session);
        const RecordedParameter *data = call.parameter(u"data"_s);
        QVERIFY(data);
        QCOMPARE(data->memberNames(), members);
        QCOMPARE(data->memberValue(u"nom"_s), nom);
        QCOMPARE(data->viaReference, viaReference);
        // Each member read is also stored on the quote, including those that came empty.
        QCOMPARE(m_platform->currentQuote(session)->clientInfo.size(), members.size());
    }

    void nilMemberStaysApartFromEmpty()
    {
        start();
        const QString session = m_client->login();
        m_client->call(u"createDocument"_s, {{u"session"_s, session}});
        m_client->post(SoapTestClient::fixture(u"setInfoClient-bare.xml"_s, {{u"session"_s, session}}),
            "\"urn:xmethods-delayed-quotes#setInfoClient\"");
        const RecordedParameter *data = m_platform->calls().constLast().parameter(u"data"_s);
        // adresse2 is marked nil and adresse1 is merely empty. The journal keeps that difference,
        // though both carry no text.
        QVERIFY(data->member(u"adresse2"_s)->nil);
        QVERIFY(!data->member(u"adresse1"_s)->nil);
        QCOMPARE(data->memberValue(u"adresse1"_s), QString());
    }

    void loginFaults_data()
    {
        QTest::addColumn<QString>("compte");
        QTest::addColumn<QString>("identifiant");
        QTest::addColumn<QString>("motDePasse");
        // Differs from the right password in the case of one letter, so the comparison must
        // respect case.
        QTest::newRow("wrong-password") << u"DEMO"_s << u"demo"_s << u"Demo"_s;
        QTest::newRow("wrong-login") << u"DEMO"_s << u"martin"_s << u"demo"_s;
        QTest::newRow("wrong-account") << u"AUTRE"_s << u"demo"_s << u"demo"_s;
        QTest::newRow("all-empty") << QString() << QString() << QString();
    }
    void loginFaults()
    {
        QFETCH(QString, compte);
        QFETCH(QString, identifiant);
        QFETCH(QString, motDePasse);
        start();
        const SoapReply reply = m_client->call(
            u"authenticatePlinthor"_s, {{u"loginR"_s, compte}, {u"loginU"_s, identifiant}, {u"passU"_s, motDePasse}});
        // SOAP 1.1 over HTTP sends faults with status 500, so a client must read the body even
        // though the status is an error.
        QCOMPARE(reply.httpStatus, 500);
        QCOMPARE(reply.contentType, QByteArrayLiteral("text/xml; charset=utf-8"));
        QVERIFY(reply.isFault);
        QCOMPARE(reply.faultCode, u"SOAP-ENV:Server"_s);
        QVERIFY(reply.hasFailureType);
        QCOMPARE(reply.failureTypeNamespace, TypeNs);
        QCOMPARE(reply.failureCode, QuorvanePlatform::LoginRefusedCode);
        // Checked against the number as well as the constant: clients see the number, so changing
        // the constant has to fail here.
        QCOMPARE(reply.failureCode, 12);
        // One message for all rows, which therefore does not tell the caller which of the three
        // parts was wrong.
        QCOMPARE(reply.faultString, u"Identification refusée : compte, identifiant ou mot de passe incorrect."_s);
        QCOMPARE(reply.failureString, reply.faultString);
        QVERIFY(m_platform->calls().constLast().fault);
        QCOMPARE(m_platform->calls().constLast().failureCode, 12);
        // A refused login leaves no session behind; the login after it shows that the platform
        // still accepts the right values.
        QCOMPARE(m_platform->sessionCount(), 0);
        QVERIFY(!m_client->login().isEmpty());
    }

    void unknownSession_data()
    {
        QTest::addColumn<QString>("operation");
        // The ten operations that take a session, which is all eleven but authenticatePlinthor.
        for (const char *op : {"getListAssistant", "createDocument", "setInfoClient", "setInfoDocument",
                 "getUrlProject", "getUrlConfigurators", "save", "open", "getDataConfigurator", "generateUrlPdf"})
            QTest::newRow(op) << QString::fromLatin1(op);
    }
    void unknownSession()
    {
        QFETCH(QString, operation);
        start();
        // One real session is open, so the refusal comes from the token not matching, not from
        // there being no sessions at all.
        m_client->login();
        // The token has the right form, 32 hexadecimal digits, but was never given out.
        // Placeholders that an operation's fixture does not need are passed all the same, so one
        // argument list serves every row.
        const SoapReply reply = m_client->call(operation,
            {{u"session"_s, u"0123456789abcdef0123456789abcdef"_s}, {u"ref"_s, u"DEV-000001"_s},
                {u"refProd"_s, u"PORTE_GAR"_s}});
        QCOMPARE(reply.httpStatus, 500);
        QVERIFY(reply.hasFailureType);
        QCOMPARE(reply.failureCode, QuorvanePlatform::UnknownSessionCode);
        QCOMPARE(reply.faultString, u"Session inconnue ou expirée : veuillez vous reconnecter."_s);
        // A call refused for its session is still written to the journal under its operation's
        // name.
        QCOMPARE(m_platform->calls().constLast().operation, operation);
    }

    // Bodies that must be refused before an operation runs. Each row changes one thing from a good
    // request and gives the SOAP fault code and the beginning of the message, which tells the
    // refusals apart where the code is the same.
    void malformedRequests_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QByteArray>("soapAction");
        QTest::addColumn<QString>("faultCode");
        QTest::addColumn<QString>("faultStart");

        const QByteArray env = "<e:Envelope xmlns:e=\"http://schemas.xmlsoap.org/soap/envelope/\">";
        // The session "x" is no real token. It does not matter in these rows, as the request is
        // refused on its form first; the row that needs a real one has it put in by the test.
        const QByteArray op = "<q:save xmlns:q=\"urn:xmethods-delayed-quotes\"><session>x</session></q:save>";
        const QByteArray save = "\"urn:xmethods-delayed-quotes#save\"";
        QTest::newRow("not-xml") << QByteArray("session=abc&op=save") << save << u"SOAP-ENV:Client"_s
                                 << u"Requête SOAP illisible"_s;
        QTest::newRow("empty-body") << QByteArray() << save << u"SOAP-ENV:Client"_s << u"Requête SOAP illisible"_s;
        // The body element and the envelope are never closed, so the error appears only at the end
        // of the input.
        QTest::newRow("truncated") << QByteArray(env + "<e:Body>" + op) << save << u"SOAP-ENV:Client"_s
                                   << u"Requête SOAP illisible"_s;
        QTest::newRow("doctype") << QByteArray(
            "<?xml version=\"1.0\"?><!DOCTYPE e:Envelope>" + env + "<e:Body>" + op + "</e:Body></e:Envelope>")
                                 << save << u"SOAP-ENV:Client"_s
                                 << u"Requête SOAP illisible : une déclaration DOCTYPE"_s;
        // Nested entities: a is 10 characters, b is eight times a, 80, and c is eight times b,
        // 640. The request is refused at the DOCTYPE, so nothing is expanded.
        QTest::newRow("entity-expansion")
            << QByteArray("<!DOCTYPE r [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;\">"
                          "<!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;\">]>"
                   + env
                   + "<e:Body><q:save xmlns:q=\"urn:xmethods-delayed-quotes\"><session>&c;</session>"
                     "</q:save></e:Body></e:Envelope>")
            << save << u"SOAP-ENV:Client"_s << u"Requête SOAP illisible : une déclaration DOCTYPE"_s;
        QTest::newRow("wrong-root") << QByteArray(
            "<save xmlns=\"urn:xmethods-delayed-quotes\"><session>x</session></save>")
                                    << save << u"SOAP-ENV:Client"_s << u"Requête SOAP refusée : l'élément racine"_s;
        // The namespace of SOAP 1.2. SOAP 1.1 has a fault code of its own for an envelope of
        // another version, so this row does not get Client.
        QTest::newRow("soap-1.2-envelope") << QByteArray(
            "<e:Envelope xmlns:e=\"http://www.w3.org/2003/05/soap-envelope\"><e:Body>" + op + "</e:Body></e:Envelope>")
                                           << save << u"SOAP-ENV:VersionMismatch"_s
                                           << u"Version de SOAP non prise en charge"_s;
        QTest::newRow("no-body") << QByteArray(env + "</e:Envelope>") << save << u"SOAP-ENV:Client"_s
                                 << u"Requête SOAP refusée : l'enveloppe n'a pas de corps"_s;
        QTest::newRow("empty-body-element") << QByteArray(env + "<e:Body/></e:Envelope>") << save
                                            << u"SOAP-ENV:Client"_s << u"Requête SOAP refusée : le corps"_s;
        QTest::newRow("unknown-operation")
            << QByteArray(env + "<e:Body><q:delete xmlns:q=\"urn:xmethods-delayed-quotes\"/></e:Body></e:Envelope>")
            << QByteArray("\"urn:xmethods-delayed-quotes#delete\"") << u"SOAP-ENV:Client"_s
            << u"Requête SOAP refusée : l'opération « delete » n'existe pas"_s;
        QTest::newRow("operation-in-wrong-namespace")
            << QByteArray(
                   env + "<e:Body><q:save xmlns:q=\"urn:other\"><session>x</session></q:save></e:Body></e:Envelope>")
            << save << u"SOAP-ENV:Client"_s << u"Requête SOAP refusée : l'opération « save » est dans"_s;
        // Body and header are each valid alone; the body says save and the header open.
        QTest::newRow("soapaction-of-another-operation")
            << QByteArray(env + "<e:Body>" + op + "</e:Body></e:Envelope>")
            << QByteArray("\"urn:xmethods-delayed-quotes#open\"") << u"SOAP-ENV:Client"_s
            << u"Requête SOAP refusée : l'en-tête SOAPAction"_s;
        // SOAP 1.1 requires a receiver to refuse a header marked mustUnderstand that it does not
        // know, and to do so with this code.
        QTest::newRow("must-understand-header") << QByteArray(env
            + "<e:Header><h:jeton xmlns:h=\"urn:h\" e:mustUnderstand=\"1\">t</h:jeton></e:Header><e:Body>" + op
            + "</e:Body></e:Envelope>") << save << u"SOAP-ENV:MustUnderstand"_s
                                                << u"L'en-tête SOAP"_s;
        // The href points to an id that is nowhere in the envelope.
        QTest::newRow("dangling-href") << QByteArray(env
            + "<e:Body><q:save xmlns:q=\"urn:xmethods-delayed-quotes\"><session href=\"#nulle-part\"/>"
              "</q:save></e:Body></e:Envelope>")
                                       << save << u"SOAP-ENV:Client"_s
                                       << u"Requête SOAP refusée : la référence « #nulle-part »"_s;
        // Forty nested elements inside the envelope and the body make 42 levels. The tags are
        // balanced, so depth is what the reader stops at.
        QTest::newRow("too-deep") << QByteArray(env + "<e:Body>" + QByteArray("<a>").repeated(40)
            + QByteArray("</a>").repeated(40) + "</e:Body></e:Envelope>")
                                  << save << u"SOAP-ENV:Client"_s
                                  << u"Requête SOAP illisible : imbrication trop profonde"_s;
        // The one row about the content of a known operation: the session is given but the data
        // record is not there.
        QTest::newRow("record-missing") << QByteArray(env
            + "<e:Body><q:setInfoClient xmlns:q=\"urn:xmethods-delayed-quotes\"><session>x</session>"
              "</q:setInfoClient></e:Body></e:Envelope>")
                                        << QByteArray("\"urn:xmethods-delayed-quotes#setInfoClient\"")
                                        << u"SOAP-ENV:Client"_s << u"Requête SOAP refusée : le paramètre « data »"_s;
    }
    void malformedRequests()
    {
        QFETCH(QByteArray, body);
        QFETCH(QByteArray, soapAction);
        QFETCH(QString, faultCode);
        QFETCH(QString, faultStart);
        start();
        QString session = m_client->login();
        // With an unknown token this request could be answered by the session fault, which carries
        // a FailureType; a real token lets it reach the check for the missing record.
        if (QTest::currentDataTag() == QByteArray("record-missing"))
            body.replace("<session>x</session>", "<session>" + session.toUtf8() + "</session>");

        const SoapReply reply = m_client->post(body, soapAction);
        QCOMPARE(reply.httpStatus, 500);
        QCOMPARE(reply.contentType, QByteArrayLiteral("text/xml; charset=utf-8"));
        QVERIFY(reply.wellFormed);
        QVERIFY(reply.isFault);
        QCOMPARE(reply.faultCode, faultCode);
        QVERIFY2(reply.faultString.startsWith(faultStart), qPrintable(reply.faultString));
        // The FailureType detail comes with refusals such as a bad login or an unknown session. A
        // request refused for its form has the plain fault without it.
        QVERIFY(!reply.hasFailureType);
        // And the platform goes on serving.
        QVERIFY(!m_client->login().isEmpty());
    }

    void requestSizeLimit_data()
    {
        QTest::addColumn<qsizetype>("size");
        QTest::addColumn<bool>("accepted");
        // The limit itself is accepted: a body of 1048576 bytes passes and one of 1048577 does
        // not.
        QTest::newRow("exactly-1-MiB") << QuorvanePlatform::MaximumRequestBytes << true;
        QTest::newRow("one-byte-over") << QuorvanePlatform::MaximumRequestBytes + 1 << false;
        // Eight times the limit, 8388608 bytes, so the refusal must also reach the client when
        // much of the body is still on its way.
        QTest::newRow("8-MiB") << qsizetype(8 * 1024 * 1024) << false;
    }
    void requestSizeLimit()
    {
        QFETCH(qsizetype, size);
        QFETCH(bool, accepted);
        start();
        const QString session = m_client->login();
        QByteArray body = SoapTestClient::fixture(u"save.xml"_s, {{u"session"_s, session}});
        // Whitespace after the root element is allowed, so only the size changes.
        body.append(QByteArray(size - body.size(), ' '));
        // Guards the test's own arithmetic, as the rows around the limit depend on the exact byte
        // count.
        QCOMPARE(body.size(), size);
        const SoapReply reply = m_client->post(body, "\"urn:xmethods-delayed-quotes#save\"");
        if (accepted) {
            QCOMPARE(reply.httpStatus, 200);
            QVERIFY(!reply.isFault);
        } else {
            QCOMPARE(reply.httpStatus, 500);
            QCOMPARE(reply.faultCode, u"SOAP-ENV:Client"_s);
            // 1048576 is 1024 × 1024; the message must tell the user the limit in bytes.
            QVERIFY2(reply.faultString.contains(u"au plus 1048576 sont acceptés"_s), qPrintable(reply.faultString));
            QVERIFY(!reply.hasFailureType);
        }
        QVERIFY(!m_client->login().isEmpty());
    }

    void operationsTheConnectorNeverCalls()
    {
        start();
        const QString session = createQuote();
        const SoapReply list = m_client->call(u"getListAssistant"_s, {{u"session"_s, session}});
        // The type is compared as text with its prefix, so the check of the xmlns:ns2 declaration
        // further down is what ties that prefix to the right namespace.
        QCOMPARE(list.resultType, u"ns2:MyArrayOfAssistantStructType"_s);
        // The number in brackets is the item count declared by the array; it must agree with the
        // items read from it.
        QCOMPARE(list.arrayType, u"ns2:assistantStruct[1]"_s);
        QCOMPARE(list.items.size(), 1);
        QCOMPARE(list.items.at(0).value(u"refProd"_s), u"PORTE_GAR"_s);
        QCOMPARE(list.items.at(0).value(u"libProd"_s), u"Porte de garage"_s);
        QCOMPARE(list.items.at(0).value(u"refFourn"_s), u"ZEMBREL44"_s);
        QVERIFY(list.body.contains("xmlns:ns2=\"" + TypeNs.toUtf8() + "\""));

        const SoapReply configurators
            = m_client->call(u"getUrlConfigurators"_s, {{u"session"_s, session}, {u"idPos"_s, u"3"_s}});
        int status = 0;
        // The answer is a page to choose a configurator from, so it is fetched to see that the
        // address works and that its link carries the session on.
        const QByteArray page = httpGet(m_client->network(), QUrl(configurators.resultText), &status);
        QCOMPARE(status, 200);
        QVERIFY(page.contains("/configurateur?session="));

        const QString reference = m_client->call(u"save"_s, {{u"session"_s, session}}).resultText;
        const SoapReply pdf = m_client->call(u"generateUrlPdf"_s, {{u"session"_s, session}, {u"ref"_s, reference}});
        QCOMPARE(pdf.resultType, u"ns2:arrayOfString"_s);
        QCOMPARE(pdf.arrayType, u"xsd:string[1]"_s);
        QCOMPARE(pdf.items.size(), 1);
        QByteArray type;
        const QByteArray document
            = httpGet(m_client->network(), QUrl(pdf.items.at(0).value(QString())), &status, &type);
        QCOMPARE(status, 200);
        QCOMPARE(type, QByteArrayLiteral("application/pdf"));
        QVERIFY(document.startsWith("%PDF-1.4"));
        // The reference is found in the raw bytes, which works because the page's text is stored
        // uncompressed.
        QVERIFY(document.contains(reference.toLatin1()));
        // An unknown reference gives an array declared with zero items, which clients can read
        // like any other list.
        const SoapReply none
            = m_client->call(u"generateUrlPdf"_s, {{u"session"_s, session}, {u"ref"_s, u"DEV-424242"_s}});
        QCOMPARE(none.arrayType, u"xsd:string[0]"_s);
        QVERIFY(none.items.isEmpty());
    }

    // The same document under two addresses: its own path, and the endpoint with "?wsdl" as SOAP
    // tools usually ask for it.
    void wsdlIsServed_data()
    {
        QTest::addColumn<QString>("suffix");
        QTest::newRow("wsdl-path") << QString::fromUtf16(QuorvaneContract::WsdlPath);
        QTest::newRow("endpoint-query") << QString::fromUtf16(QuorvaneContract::EndpointPath) + u"?wsdl"_s;
    }
    void wsdlIsServed()
    {
        QFETCH(QString, suffix);
        start();
        int status = 0;
        QByteArray type;
        const QByteArray wsdl
            = httpGet(m_client->network(), QUrl(m_platform->baseUrl().toString() + suffix), &status, &type);
        QCOMPARE(status, 200);
        QCOMPARE(type, QByteArrayLiteral("text/xml; charset=utf-8"));
        // A percent sign left in the document would be a placeholder that was not filled in.
        QVERIFY(!wsdl.contains('%'));
        QXmlStreamReader reader(wsdl);
        QStringList operations, soapActions, complexTypes;
        QString address, typeNamespace, serviceName, portName;
        while (!reader.atEnd()) {
            if (reader.readNext() != QXmlStreamReader::StartElement)
                continue;
            // Reads an attribute of the element the reader stands on, so it must be called before
            // the reader moves.
            const auto attr
                = [&](const char16_t *name) { return reader.attributes().value(QString::fromUtf16(name)).toString(); };
            if (reader.name() == u"portType")
                continue;
            // Two kinds of element share the name "operation". Those in the SOAP binding's
            // namespace hold the soapAction and have to be tested first; the rest are WSDL's own
            // and are counted by name.
            if (reader.name() == u"operation" && reader.namespaceUri() == u"http://schemas.xmlsoap.org/wsdl/soap/")
                soapActions.append(attr(u"soapAction"));
            else if (reader.name() == u"operation")
                operations.append(attr(u"name"));
            else if (reader.name() == u"address")
                address = attr(u"location");
            else if (reader.name() == u"schema")
                typeNamespace = attr(u"targetNamespace");
            else if (reader.name() == u"complexType")
                complexTypes.append(attr(u"name"));
            else if (reader.name() == u"service")
                serviceName = attr(u"name");
            else if (reader.name() == u"port")
                portName = attr(u"name");
        }
        QVERIFY2(!reader.hasError(), qPrintable(reader.errorString()));
        // The address is written for the running platform, port included, so a client that knows
        // only the WSDL finds the way.
        QCOMPARE(address, m_platform->endpointUrl().toString());
        QCOMPARE(typeNamespace, TypeNs);
        QCOMPARE(serviceName, QString::fromUtf16(QuorvaneContract::ServiceName));
        QCOMPARE(portName, QString::fromUtf16(QuorvaneContract::PortName));
        // Eleven in the port type and eleven in the binding.
        QCOMPARE(operations.size(), 22);
        QCOMPARE(soapActions.size(), 11);
        QVERIFY(soapActions.contains(u"urn:xmethods-delayed-quotes#getDataConfigurator"_s));
        for (const char16_t *type :
            {u"infoClientStruct", u"infoDocumentStruct", u"getUrlProjectStruct", u"getUrlConfiguratorsStruct",
                u"assistantStruct", u"MyArrayOfAssistantStructType", u"arrayOfString", u"FailureType"})
            QVERIFY2(complexTypes.contains(QString::fromUtf16(type)), qPrintable(QString::fromUtf16(type)));
        // wsdl() must answer the same text that is served, so a caller can use it without an HTTP
        // request.
        QCOMPARE(QString::fromUtf8(wsdl), m_platform->wsdl());
    }

    void otherHttpRequests()
    {
        start();
        int status = 0;
        // A plain GET on the endpoint, without "?wsdl", is a known path with the wrong method:
        // 405, not 404.
        httpGet(m_client->network(), m_platform->endpointUrl(), &status);
        QCOMPARE(status, 405);
        // The path holds markup. If the error page repeats it, it has to be escaped, so a literal
        // tag must not appear in the answer.
        const QByteArray missing
            = httpGet(m_client->network(), QUrl(m_platform->baseUrl().toString() + u"/rien<b>"_s), &status);
        QCOMPARE(status, 404);
        QVERIFY(!missing.contains("<b>"));
        const QByteArray home = httpGet(m_client->network(), m_platform->baseUrl(), &status);
        QCOMPARE(status, 200);
        QVERIFY(home.contains(m_platform->endpointUrl().toEncoded()));
    }

    void sessionTokensAreDistinct()
    {
        start();
        // A set drops duplicates, so 50 entries after 50 logins mean 50 different tokens. The
        // session count shows that a new login by the same user does not replace an earlier
        // session.
        QSet<QString> tokens;
        for (int i = 0; i < 50; ++i)
            tokens.insert(m_client->login());
        QCOMPARE(tokens.size(), 50);
        QCOMPARE(m_platform->sessionCount(), 50);
    }

    // A row with an empty error is a file that must load, followed by a login that must work;
    // otherwise the error is a part of the message and the login columns stay empty.
    void accountsFile_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("error");
        QTest::addColumn<QString>("compte");
        QTest::addColumn<QString>("identifiant");
        QTest::addColumn<QString>("motDePasse");
        // Covers what the format allows: a comment line, spaces around the equals sign, keys in
        // mixed case, and semicolon, equals and percent signs inside a password. The login is made
        // with the second user, so reading must not end after the first section, and the accented
        // password has to be read as UTF-8.
        QTest::newRow("two-users") << QByteArray(
            "; comptes d'essai\n[martin]\ncompte = ACME\nidentifiant = martin\nmotdepasse = a ; b=c %d\n"
            "\n[Jeanne]\nCompte=ACME\nIdentifiant=jeanne\nMotDePasse=été\n")
                                   << QString() << u"ACME"_s << u"jeanne"_s << u"été"_s;
        QTest::newRow("value-with-semicolon") << QByteArray("[u]\ncompte=X\nidentifiant=u\nmotdepasse=a ; b=c %d\n")
                                              << QString() << u"X"_s << u"u"_s << u"a ; b=c %d"_s;
        // A byte order mark must not hide the first section, and a carriage return left on a line
        // would become part of the password and make the login fail.
        QTest::newRow("crlf-and-bom") << QByteArray("\xEF\xBB\xBF[u]\r\ncompte=X\r\nidentifiant=u\r\nmotdepasse=p\r\n")
                                      << QString() << u"X"_s << u"u"_s << u"p"_s;
        // The fault can be noticed only when the section ends, so the message names the section
        // and the line of its heading, 1, not the line where reading stopped.
        QTest::newRow("missing-password")
            << QByteArray("[u]\ncompte=X\nidentifiant=u\n") << u"la section « u » (ligne 1) doit donner"_s << QString()
            << QString() << QString();
        QTest::newRow("unknown-key") << QByteArray("[u]\ncompte=X\nlogin=u\n") << u"ligne 3 : clé « login » inconnue"_s
                                     << QString() << QString() << QString();
        QTest::newRow("key-outside-section") << QByteArray("compte=X\n") << u"ligne 1 : clé hors de toute section"_s
                                             << QString() << QString() << QString();
        // A file with nothing but comments is an error; it does not quietly leave the demo account
        // in use.
        QTest::newRow("empty-file") << QByteArray("; rien\n") << u"aucun compte"_s << QString() << QString()
                                    << QString();
    }
    void accountsFile()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, error);
        QFETCH(QString, compte);
        QFETCH(QString, identifiant);
        QFETCH(QString, motDePasse);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = dir.filePath(u"comptes.ini"_s);
        QVERIFY(TestFiles::write(path, content));

        QString message;
        const bool loaded = m_platform->loadAccounts(path, &message);
        // A refused file must change nothing: the message names the file and the demo account
        // stays in force.
        if (!error.isEmpty()) {
            QVERIFY(!loaded);
            QVERIFY2(message.contains(error), qPrintable(message));
            QVERIFY(message.contains(path));
            QVERIFY(m_platform->usesDemoAccount());
            return;
        }
        QVERIFY2(loaded, qPrintable(message));
        // The port opens after the accounts are loaded, so the first login already meets the new
        // list.
        start();
        QVERIFY(!m_client->login(compte, identifiant, motDePasse).isEmpty());
        // The demo account is gone once a file names the accounts.
        QCOMPARE(m_client
                     ->call(u"authenticatePlinthor"_s,
                         {{u"loginR"_s, u"DEMO"_s}, {u"loginU"_s, u"demo"_s}, {u"passU"_s, u"demo"_s}})
                     .failureCode,
            12);
    }

    void missingAccountsFile()
    {
        QTemporaryDir dir;
        QString message;
        // The directory exists but the file does not, so this is the failure to read and not one
        // of the content errors.
        QVERIFY(!m_platform->loadAccounts(dir.filePath(u"absent.ini"_s), &message));
        QVERIFY2(message.startsWith(u"Impossible de lire le fichier de comptes"_s), qPrintable(message));
    }

    // ---- scenarios ----

    void scenarioNames()
    {
        // Each name must lead to a scenario and back to the same name, so the two lookups cannot
        // drift apart.
        for (const QString &name : QuorvanePlatform::scenarioNames())
            QCOMPARE(QuorvanePlatform::scenarioName(*QuorvanePlatform::scenarioFromName(name)), name);
        QCOMPARE(QuorvanePlatform::scenarioNames().size(), 6);
        // Names are matched with their case; a capital letter makes it unknown.
        QVERIFY(!QuorvanePlatform::scenarioFromName(u"Normal"_s));
    }

    void scenarioInfoClientRefusee()
    {
        m_platform->setScenario(QuorvanePlatform::Scenario::InfoClientRefusee);
        start();
        const QString session = m_client->login();
        // The calls around the refused one still answer true, so the refusal touches setInfoClient
        // alone.
        QCOMPARE(m_client->call(u"createDocument"_s, {{u"session"_s, session}}).resultText, u"true"_s);
        QCOMPARE(m_client->call(u"setInfoDocument"_s, {{u"session"_s, session}}).resultText, u"true"_s);
        const SoapReply refused = m_client->call(u"setInfoClient"_s, {{u"session"_s, session}});
        // The refusal is a normal answer, status 200 with the value false, and not a fault: a
        // client that looks only for faults would miss it.
        QCOMPARE(refused.httpStatus, 200);
        QCOMPARE(refused.resultText, u"false"_s);
        QVERIFY(m_platform->currentQuote(session)->clientInfo.isEmpty());
    }

    void scenarioReferenceVide()
    {
        m_platform->setScenario(QuorvanePlatform::Scenario::ReferenceVide);
        start();
        const QString session = createQuote();
        const SoapReply saved = m_client->call(u"save"_s, {{u"session"_s, session}});
        QVERIFY(!saved.isFault);
        QCOMPARE(saved.resultName, u"return"_s);
        // The answer is an empty string where a reference was due, without a fault, and the quote
        // itself stays without a reference too.
        QCOMPARE(saved.resultText, QString());
        QVERIFY(m_platform->currentQuote(session)->reference.isEmpty());
    }

    void scenarioXmlVide()
    {
        m_platform->setScenario(QuorvanePlatform::Scenario::XmlVide);
        start();
        const QString session = createQuote();
        const QString reference = m_client->call(u"save"_s, {{u"session"_s, session}}).resultText;
        // The save works as usual here and gives a reference; only the XML asked for with it comes
        // back empty.
        QVERIFY(!reference.isEmpty());
        const SoapReply data
            = m_client->call(u"getDataConfigurator"_s, {{u"session"_s, session}, {u"ref"_s, reference}});
        QVERIFY(!data.isFault);
        QCOMPARE(data.resultText, QString());
    }

    void scenarioLent()
    {
        m_platform->setScenario(QuorvanePlatform::Scenario::Lent);
        // Long enough to be measured clearly, and set before start() so that the first answer is
        // already held back.
        m_platform->setAnswerDelay(std::chrono::milliseconds(400));
        start();
        QElapsedTimer timer;
        timer.start();
        const QString session = m_client->login();
        QVERIFY(!session.isEmpty());
        QVERIFY2(timer.elapsed() >= 400, qPrintable(QString::number(timer.elapsed())));
        // The call is in the journal before its answer leaves.
        QCOMPARE(m_platform->callOperations(), QStringList({u"authenticatePlinthor"_s}));
        timer.restart();
        // Faults are held back like any other answer, so this refused call must take its 400 ms as
        // well.
        const SoapReply fault = m_client->call(u"save"_s, {{u"session"_s, u"inconnue"_s}});
        QCOMPARE(fault.failureCode, QuorvanePlatform::UnknownSessionCode);
        QVERIFY(timer.elapsed() >= 400);
    }

    void scenarioLentClientGivesUp()
    {
        m_platform->setScenario(QuorvanePlatform::Scenario::Lent);
        m_platform->setAnswerDelay(std::chrono::milliseconds(300));
        start();
        QSignalSpy recorded(m_platform.get(), &QuorvanePlatform::callRecorded);
        {
            // A client that closes its connection while the answer waits.
            QNetworkAccessManager network;
            QNetworkRequest request(m_platform->endpointUrl());
            request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("text/xml"));
            QNetworkReply *reply = network.post(request,
                SoapTestClient::fixture(u"authenticatePlinthor.xml"_s,
                    {{u"loginR"_s, u"DEMO"_s}, {u"loginU"_s, u"demo"_s}, {u"passU"_s, u"demo"_s}}));
            // Waits until the platform has recorded the call, so that the abort falls in the time
            // when the answer is held; aborting at once might stop the request before it was sent.
            QTRY_COMPARE(recorded.count(), 1);
            reply->abort();
            delete reply;
        }
        // The held answer's timer fires with nobody to answer; then a new client is served as usual.
        const QString session = m_client->login();
        QVERIFY(!session.isEmpty());
        // One call from the client that gave up and one from the login after it: the abandoned
        // request is neither lost nor recorded twice.
        QCOMPARE(recorded.count(), 2);
    }

    void scenarioLentPlatformDestroyedMeanwhile()
    {
        m_platform->setScenario(QuorvanePlatform::Scenario::Lent);
        // A minute, far beyond the test's own patience, so the answer cannot leave before the
        // platform is destroyed.
        m_platform->setAnswerDelay(std::chrono::milliseconds(60000));
        start();
        QSignalSpy recorded(m_platform.get(), &QuorvanePlatform::callRecorded);
        QNetworkRequest request(m_platform->endpointUrl());
        request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("text/xml"));
        // Sent through the client's manager, which outlives the platform in this test, so the
        // reply can still report how the connection ended.
        QNetworkReply *reply = m_client->network().post(request,
            SoapTestClient::fixture(u"authenticatePlinthor.xml"_s,
                {{u"loginR"_s, u"DEMO"_s}, {u"loginU"_s, u"demo"_s}, {u"passU"_s, u"demo"_s}}));
        QTRY_COMPARE(recorded.count(), 1);
        // The held answer goes with the platform; the client sees its connection end instead of waiting a minute.
        m_platform.reset();
        // Ten seconds against a delay of sixty: the reply can finish in time only because the
        // connection was closed.
        QTRY_VERIFY_WITH_TIMEOUT(reply->isFinished(), 10000);
        QVERIFY(reply->error() != QNetworkReply::NoError);
        delete reply;
    }

    void scenarioGrosXml_data()
    {
        QTest::addColumn<qint64>("size");
        QTest::newRow("100-kB") << qint64(100'000);
        // Three bytes over a round size, so the filling has to come out exact even when what is
        // left is too short for another comment.
        QTest::newRow("remainder-below-a-comment") << qint64(100'003);
        // The quote alone is longer than 10 bytes; it must come whole and not be cut to the size
        // asked for.
        QTest::newRow("smaller-than-the-quote") << qint64(10);
        QTest::newRow("50-MB") << qint64(50'000'000);
    }
    void scenarioGrosXml()
    {
        QFETCH(qint64, size);
        m_platform->setScenario(QuorvanePlatform::Scenario::GrosXml);
        m_platform->setLargeXmlSize(size);
        start();
        const QString session = createQuote();
        const QString reference = m_client->call(u"save"_s, {{u"session"_s, session}}).resultText;
        // A copy taken before the request, used to produce the same document directly and to learn
        // its unpadded size.
        const PlatformQuote quote = *m_platform->quoteByReference(reference);

        QElapsedTimer timer;
        timer.start();
        // Produced once without HTTP, so that the time measured is that of building and escaping
        // and not of the transfer.
        const QByteArray escaped = quote.escapedXmlOfSize(size);
        const qint64 producedMs = timer.elapsed();
        QVERIFY(!escaped.isEmpty());

        const SoapReply data
            = m_client->call(u"getDataConfigurator"_s, {{u"session"_s, session}, {u"ref"_s, reference}});
        QVERIFY(!data.isFault);
        // The size is counted in UTF-8 bytes after the SOAP reader has undone the escaping, which
        // is what the setting means; the answer on the wire is longer.
        const QByteArray xml = data.resultText.toUtf8();
        const qint64 natural = quote.toXml().toUtf8().size();
        // With 10 asked for, the natural size wins; with 100003 the document must have exactly
        // that many bytes.
        QCOMPARE(qint64(xml.size()), qMax(size, natural));
        QString error;
        QVERIFY2(isWellFormed(data.resultText, &error), qPrintable(error));
        QCOMPARE(firstValue(data.resultText, u"devis"_s, u"reference"_s), reference);
        // The document still ends with its root's closing tag, so the filling lies inside it and
        // nothing was cut off.
        QVERIFY(data.resultText.endsWith(u"</devis>\n"_s));
        if (size >= 50'000'000) {
            qInfo("50 MB quote produced in %lld ms", producedMs);
            // Only the largest row is timed, since the smaller ones would be too quick to tell
            // slow code from fast.
            QVERIFY2(producedMs < 5000, qPrintable(QString::number(producedMs)));
        }
    }

    // ---- the configurator page over plain HTTP (the browser suite drives it in Chromium) ----

    void configuratorPage()
    {
        start();
        QString url;
        const QString session = createQuote(&url);
        int status = 0;
        QByteArray type, policy;
        const QString html = QString::fromUtf8(httpGet(m_client->network(), QUrl(url), &status, &type, &policy));
        QCOMPARE(status, 200);
        QCOMPARE(type, QByteArrayLiteral("text/html; charset=utf-8"));
        // The policy begins from nothing allowed, so whatever the page needs has to be permitted
        // by name.
        QVERIFY(policy.contains("default-src 'none'"));
        // The page's fields by their ids: the seven choices of the form, the price and the button.
        for (const char *id :
            {"modele", "largeur", "hauteur", "coloris", "motorisation", "hublots", "quantite", "prix", "enregistrer"})
            QVERIFY2(html.contains(u"id=\"%1\""_s.arg(QLatin1StringView(id))), id);
        QVERIFY(html.contains(u"Enregistrer la configuration"_s));
        QVERIFY(html.contains(u"<html lang=\"fr\">"_s));
        // Nothing that leaves this server: every src and href is a path of its own.
        const QRegularExpression link(u"(?:src|href|action)=\"([^\"]*)\""_s);
        for (auto it = link.globalMatch(html); it.hasNext();) {
            const QString target = it.next().captured(1);
            // A single leading slash is a path on this server; two would make the rest a host
            // name, so that form is refused although it also starts with a slash.
            QVERIFY2(target.startsWith(u'/') && !target.startsWith(u"//"_s), qPrintable(target));
        }
        // Price of the default door: 890 + 2.4 × 2.0 × 95 + 45 (crème) + 390 (standard motor) = 1781 €.
        QVERIFY(html.contains(u"<output id=\"prix\">1\u00A0781,00\u00A0€</output>"_s));

        int saveStatus = 0;
        QUrlQuery form;
        // The hidden fields of the page are sent along with the visible ones, as a browser would
        // do.
        form.addQueryItem(u"session"_s, session);
        form.addQueryItem(u"refProd"_s, u"PORTE_GAR"_s);
        form.addQueryItem(u"refFourn"_s, u"ZEMBREL44"_s);
        form.addQueryItem(u"idPos"_s, u"7"_s);
        for (const auto &[key, value] : {std::pair {u"modele"_s, u"enroulable"_s}, {u"largeur"_s, u"3150"_s},
                 {u"hauteur"_s, u"2125"_s}, {u"coloris"_s, u"chene"_s}, {u"motorisation"_s, u"connectee"_s},
                 {u"hublots"_s, u"2"_s}, {u"quantite"_s, u"2"_s}})
            form.addQueryItem(key, value);
        const QString confirmation = QString::fromUtf8(httpPostForm(m_client->network(),
            QUrl(m_platform->baseUrl().toString() + u"/configurateur/enregistrer"_s), form, &saveStatus));
        QCOMPARE(saveStatus, 200);
        QVERIFY2(confirmation.contains(u"id=\"confirmation\""_s), qPrintable(confirmation));
        // The page confirms in words, but the proof is the XML further down, fetched after a save.
        QVERIFY(confirmation.contains(u"Configuration enregistrée dans le devis en cours."_s));

        const QString reference = m_client->call(u"save"_s, {{u"session"_s, session}}).resultText;
        const QString xml
            = m_client->call(u"getDataConfigurator"_s, {{u"session"_s, session}, {u"ref"_s, reference}}).resultText;
        // The state tells that the door was chosen by a user and is no longer the default one.
        QCOMPARE(firstValue(xml, u"configuration"_s, u"etat"_s), u"enregistree"_s);
        // The form posted codes and bare numbers; the XML gives what a reader sees, such as "3150
        // mm" for 3150 and "Chêne doré" for chene.
        QCOMPARE(firstValue(xml, u"option"_s, QString(), u"largeur"_s), u"3150 mm"_s);
        QCOMPARE(firstValue(xml, u"option"_s, QString(), u"coloris"_s), u"Chêne doré"_s);
        QCOMPARE(firstValue(xml, u"option"_s, QString(), u"motorisation"_s), u"Motorisation connectée"_s);
        // (990 + round(3.15 × 2.125 × 110, 2) + 180 + 590 + 2 × 65) × 2 = (990 + 736.31 + 900) × 2.
        QCOMPARE(firstValue(xml, u"unitaireHT"_s), u"2626.31"_s);
        QCOMPARE(firstValue(xml, u"totalHT"_s), u"5252.62"_s);
        // The total with tax is 5252.62 × 1.2 = 6303.144, rounded to the cent as 6303.14.
        QCOMPARE(firstValue(xml, u"totalTTC"_s), u"6303.14"_s);
    }

    void configuratorPageEscapesEverything()
    {
        start();
        const QString session = m_client->login();
        m_client->call(u"createDocument"_s, {{u"session"_s, session}});
        // Ends an attribute, opens a script and holds a ready-made entity: a page that escapes too
        // little lets the tag through, and one that leaves existing entities alone would change
        // the text.
        const QString hostile = u"\"><script>alert('x')</script>&amp;"_s;
        const QString url = m_client
                                ->call(u"getUrlProject"_s,
                                    {{u"session"_s, session}, {u"refProd"_s, u"PORTE_GAR"_s}, {u"idPos"_s, hostile}})
                                .resultText;
        // The value has to survive the URL unchanged, so the page really receives the markup and
        // the checks below test its escaping.
        QCOMPARE(QUrlQuery(QUrl(url)).queryItemValue(u"idPos"_s, QUrl::FullyDecoded), hostile);
        int status = 0;
        const QString html = QString::fromUtf8(httpGet(m_client->network(), QUrl(url), &status));
        QCOMPARE(status, 200);
        QVERIFY(!html.contains(u"<script>alert"_s));
        // The ampersand of the entity is escaped too, giving &amp;amp;, so that the field shows
        // the same characters that were sent.
        QVERIFY(html.contains(u"&quot;&gt;&lt;script&gt;alert(&#39;x&#39;)&lt;/script&gt;&amp;amp;"_s));

        const QString product
            = m_client
                  ->call(u"getUrlProject"_s,
                      {{u"session"_s, session}, {u"refProd"_s, u"<b>PORTE</b>"_s}, {u"idPos"_s, QString()}})
                  .resultText;
        // getUrlProject gives an address even for a product that is not on offer; the page is what
        // refuses it, with 404 and the name escaped in the message.
        const QString unknown = QString::fromUtf8(httpGet(m_client->network(), QUrl(product), &status));
        QCOMPARE(status, 404);
        QVERIFY(unknown.contains(u"Le produit « &lt;b&gt;PORTE&lt;/b&gt; » n&#39;est pas proposé"_s));
    }

    void configuratorRefusals_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("value");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("message");
        // With the row after it, this pins both ends of the range: 1999 and 5501 are refused, each
        // one step outside 2000 to 5500.
        QTest::newRow("width-below-minimum")
            << u"largeur"_s << u"1999"_s << 400 << u"Largeur : un nombre entier de 2000 à 5500 mm"_s;
        QTest::newRow("width-above-maximum")
            << u"largeur"_s << u"5501"_s << 400 << u"Largeur : un nombre entier de 2000 à 5500 mm"_s;
        // A number followed by a unit is refused as a whole; it is not read as 2.
        QTest::newRow("height-not-a-number") << u"hauteur"_s << u"2 m"_s << 400 << u"Hauteur : un nombre entier"_s;
        // The refused value is repeated in the message, so the expected text is the escaped form.
        QTest::newRow("unknown-colour") << u"coloris"_s << u"<rose>"_s << 400
                                        << u"Coloris : choix « &lt;rose&gt; » inconnu."_s;
        // A session problem has its own status, 403, apart from the 400 for a wrong field.
        QTest::newRow("unknown-session") << u"session"_s << u"inconnue"_s << 403 << u"Cette session est inconnue"_s;
    }
    void configuratorRefusals()
    {
        QFETCH(QString, field);
        QFETCH(QString, value);
        QFETCH(int, status);
        QFETCH(QString, message);
        start();
        const QString session = createQuote();
        QHash<QString, QString> values = {{u"session"_s, session}, {u"modele"_s, u"battante"_s},
            {u"largeur"_s, u"2500"_s}, {u"hauteur"_s, u"2000"_s}, {u"coloris"_s, u"blanc"_s},
            {u"motorisation"_s, u"aucune"_s}, {u"hublots"_s, u"0"_s}, {u"quantite"_s, u"1"_s}};
        // Starts from a form that is valid in all its fields and replaces one, so the refusal can
        // come from that field alone.
        values.insert(field, value);
        QUrlQuery form;
        for (auto it = values.cbegin(); it != values.cend(); ++it)
            form.addQueryItem(it.key(), QString::fromLatin1(QUrl::toPercentEncoding(it.value())));
        int got = 0;
        const QString html = QString::fromUtf8(httpPostForm(
            m_client->network(), QUrl(m_platform->baseUrl().toString() + u"/configurateur/enregistrer"_s), form, &got));
        QCOMPARE(got, status);
        QVERIFY2(html.contains(message), qPrintable(html));
        // Checked on the real session in every row, also where the form named another one: a
        // refused form must leave the current quote's door unsaved.
        QVERIFY(!m_platform->currentQuote(session)->configurationSaved);
    }
};

QTEST_GUILESS_MAIN(TestPlatformWire)
#include "tst_platform_wire.moc"
