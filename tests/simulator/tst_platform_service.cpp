// ConfigurateurZembrel tests: the local platform's service, endpoint and site driven directly, with no server.
// SPDX-License-Identifier: MIT
#include "simulator/ConfiguratorSite.h"
#include "simulator/PlatformService.h"
#include "simulator/SoapEndpoint.h"
#include "tests/support/SoapTestClient.h"

#include <QtCore/QUrlQuery>
#include <QtTest/QTest>

#include <functional>

using namespace Qt::Literals::StringLiterals;
using PlatformScenario::Scenario;

namespace {

// A session with a saved quote that has a client, a product and the default door: what every operation can act on.
struct Prepared
{
    // Token of the login made by prepare(), empty if that login was refused.
    QString session;
    // Answer of the save that ends prepare(). Numbering starts at 1 in a new service, so this is
    // DEV-000001 there.
    QString reference;
};

// Brings a service into a fixed state by the same calls in the same order, so that two services
// prepared this way differ in their session tokens alone. createDocument comes first because the
// calls after it write to the session's current quote. Nothing is checked here; the scenario test
// compares the references of its two services instead.
Prepared prepare(PlatformService &service)
{
    Prepared prepared;
    prepared.session = service.authenticatePlinthor(u"DEMO"_s, u"demo"_s, u"demo"_s).value_or(QString());
    service.createDocument(prepared.session);
    service.setInfoDocument(prepared.session, {{u"type"_s, u"DEV"_s, false}});
    service.setInfoClient(prepared.session, {{u"nom"_s, u"Durand"_s, false}});
    service.getUrlProject(prepared.session, u"PORTE_GAR"_s, u"ZEMBREL44"_s, u"7"_s);
    prepared.reference = service.save(prepared.session);
    return prepared;
}

// One operation's answer and the session's current quote after it, the session token taken out so that two
// services can be compared.
using Operation = std::function<QString(PlatformService &, const Prepared &)>;

QString outcome(const PlatformService &service, const Prepared &prepared, const QString &answer)
{
    const auto quote = service.currentQuote(prepared.session);
    // The quote's XML is added to the answer so that a change in what was stored shows even when
    // the answer is the same. A session without a quote gets a fixed text, which differs from any
    // XML.
    QString text = answer + u"\n"_s + (quote ? quote->toXml() : u"(aucun devis)"_s);
    // Tokens differ between the two services and appear in answers such as the configurator URL;
    // left in, they would make equal results look different.
    return text.replace(prepared.session, u"<session>"_s);
}

QString yesNo(bool value)
{
    return value ? u"true"_s : u"false"_s;
}

// The table of operations, built once on the first call and handed out by reference. Each entry
// pairs the name used in the "changed" lists with a function that makes one call on a prepared
// service and turns the result into comparable text. An operation added to the service needs an
// entry here, and the expected count in the test raised with it.
const QList<std::pair<QString, Operation>> &operations()
{
    static const QList<std::pair<QString, Operation>> list = {
        {u"authenticatePlinthor"_s,
            [](PlatformService &s, const Prepared &p) {
                // The session count is joined to the answer: prepare() opened one session and this
                // login a second, so the usual text begins with "true2". A login that answered but
                // opened nothing would stand out.
                const bool opened = s.authenticatePlinthor(u"DEMO"_s, u"demo"_s, u"demo"_s).has_value();
                return outcome(s, p, yesNo(opened) + QString::number(s.sessionCount()));
            }},
        {u"getListAssistant"_s,
            [](PlatformService &s, const Prepared &p) {
                QStringList products;
                for (const AssistantEntry &entry : s.getListAssistant())
                    products << entry.refProd << entry.libProd << entry.refFourn << entry.libFourn;
                return outcome(s, p, products.join(u'|'));
            }},
        {u"createDocument"_s,
            [](PlatformService &s, const Prepared &p) { return outcome(s, p, yesNo(s.createDocument(p.session))); }},
        {u"setInfoClient"_s,
            [](PlatformService &s, const Prepared &p) {
                // The name differs from the one prepare() stored, so a refused call changes both
                // the answer and the quote's XML.
                return outcome(s, p, yesNo(s.setInfoClient(p.session, {{u"nom"_s, u"Martin"_s, false}})));
            }},
        {u"setInfoDocument"_s,
            [](PlatformService &s, const Prepared &p) {
                return outcome(s, p, yesNo(s.setInfoDocument(p.session, {{u"refDoc"_s, u"R-12"_s, false}})));
            }},
        {u"getUrlProject"_s,
            [](PlatformService &s, const Prepared &p) {
                // Position 9 replaces the 7 from prepare(), so that noting the product again
                // leaves a mark on the quote.
                return outcome(s, p, s.getUrlProject(p.session, u"PORTE_GAR"_s, u"ZEMBREL44"_s, u"9"_s));
            }},
        {u"getUrlConfigurators"_s,
            [](PlatformService &s, const Prepared &p) {
                return outcome(s, p, s.getUrlConfigurators(p.session, u"9"_s));
            }},
        {u"save"_s, [](PlatformService &s, const Prepared &p) { return outcome(s, p, s.save(p.session)); }},
        {u"open"_s,
            [](PlatformService &s, const Prepared &p) { return outcome(s, p, yesNo(s.open(p.session, p.reference))); }},
        {u"getDataConfigurator"_s,
            [](PlatformService &s, const Prepared &p) {
                const ConfiguratorData data = s.getDataConfigurator(p.session, p.reference);
                // The data has two forms, plain and already escaped. Joining both makes a scenario
                // show whichever of the two it empties or fills.
                return outcome(s, p, data.xml + u"\n"_s + QString::fromUtf8(data.escapedXml));
            }},
        {u"generateUrlPdf"_s,
            [](PlatformService &s, const Prepared &p) {
                return outcome(s, p, s.generateUrlPdf(p.session, p.reference).join(u'|'));
            }},
    };
    return list;
}

} // namespace

// Calls the service, the endpoint and the site as plain objects, so results are there on return
// and no event loop or port is involved. The scenario test leans on the helpers above: two
// services go through prepare(), one takes the scenario, and the texts from the operation table
// are compared. The other tests build their own service and check who sees a quote, how references
// are numbered, where a posted form is stored and that a refused request changes nothing.
class TestPlatformService : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Each operation runs on two services prepared alike, one of them under the scenario: only the operations that
    // the scenario names may answer or store anything else.
    void scenarioChangesOnlyItsOperation_data()
    {
        QTest::addColumn<Scenario>("scenario");
        QTest::addColumn<QStringList>("changed");
        QTest::newRow("normal") << Scenario::Normal << QStringList();
        QTest::newRow("info-client-refusee") << Scenario::InfoClientRefusee << QStringList {u"setInfoClient"_s};
        QTest::newRow("reference-vide") << Scenario::ReferenceVide << QStringList {u"save"_s};
        QTest::newRow("xml-vide") << Scenario::XmlVide << QStringList {u"getDataConfigurator"_s};
        // The delay belongs to the endpoint's HTTP side; the service answers as usual.
        QTest::newRow("lent") << Scenario::Lent << QStringList();
        QTest::newRow("gros-xml") << Scenario::GrosXml << QStringList {u"getDataConfigurator"_s};
    }
    void scenarioChangesOnlyItsOperation()
    {
        QFETCH(Scenario, scenario);
        QFETCH(QStringList, changed);
        // The loop below can't notice an operation missing from the table, so the count is pinned
        // to the service's eleven.
        QCOMPARE(operations().size(), 11);
        for (const auto &[name, operation] : operations()) {
            // Both services are new for each operation, so none of them sees what an earlier one
            // in the table stored.
            PlatformService usual;
            PlatformService tuned;
            // The size is set in every row, but matters only under the gros-xml scenario; the
            // other rows thereby show that the size alone changes no answer.
            tuned.setLargeXmlSize(20'000);
            const Prepared onUsual = prepare(usual);
            const Prepared onTuned = prepare(tuned);
            // References are not masked in the compared texts, so they have to be equal before the
            // comparison means anything.
            QCOMPARE(onTuned.reference, onUsual.reference);
            // Set after prepare(), because a scenario such as reference-vide or
            // info-client-refusee would otherwise spoil the preparation itself.
            tuned.setScenario(scenario);

            const QString expected = operation(usual, onUsual);
            const QString got = operation(tuned, onTuned);
            // The test works both ways: a listed operation has to differ, so a scenario that does
            // nothing fails, and any other has to give exactly the same text.
            if (changed.contains(name))
                QVERIFY2(got != expected, qPrintable(name));
            else
                QVERIFY2(got == expected, qPrintable(u"%1:\n%2\n---\n%3"_s.arg(name, got, expected)));
        }
    }

    // Quotes belong to the account and are seen by each of its users; the current quote belongs to the session.
    void currentQuoteIsTheSessionsQuotesTheAccounts()
    {
        PlatformService service;
        service.setAccounts(
            {{u"ACME"_s, u"jeanne"_s, u"j"_s}, {u"ACME"_s, u"martin"_s, u"m"_s}, {u"AUTRE"_s, u"paul"_s, u"p"_s}});
        const QString jeanne = *service.authenticatePlinthor(u"ACME"_s, u"jeanne"_s, u"j"_s);
        const QString martin = *service.authenticatePlinthor(u"ACME"_s, u"martin"_s, u"m"_s);
        const QString paul = *service.authenticatePlinthor(u"AUTRE"_s, u"paul"_s, u"p"_s);
        // Right user and password but the wrong account: the three parts must match as one entry.
        QVERIFY(!service.authenticatePlinthor(u"AUTRE"_s, u"jeanne"_s, u"j"_s));

        QVERIFY(service.createDocument(jeanne));
        const QString jeannes = service.save(jeanne);
        QVERIFY(service.createDocument(martin));
        const QString martins = service.save(martin);
        QVERIFY(jeannes != martins);
        // The quote stays the session's current one after save, so this later change reaches the
        // saved quote, while the colleague's quote in the same account keeps no client.
        QVERIFY(service.setInfoClient(jeanne, {{u"nom"_s, u"Durand"_s, false}}));
        QCOMPARE(service.quoteByReference(jeannes)->clientInfo.size(), 1);
        QVERIFY(service.quoteByReference(martins)->clientInfo.isEmpty());

        // Martin takes Jeanne's quote up; her session keeps it as its current one too.
        QVERIFY(service.open(martin, jeannes));
        QVERIFY(service.setInfoClient(martin, {{u"nom"_s, u"Martin"_s, false}}));
        // The first session sees the name its colleague wrote, so both sessions work on one quote
        // and not on copies.
        QCOMPARE(service.currentQuote(jeanne)->clientInfo.constFirst().value, u"Martin"_s);
        QCOMPARE(service.generateUrlPdf(martin, jeannes).size(), 1);
        QVERIFY(service.accountQuote(martin, jeannes));

        // Another account finds nothing by that reference, not even the PDF page.
        QVERIFY(!service.open(paul, jeannes));
        QVERIFY(service.getDataConfigurator(paul, jeannes).xml.isEmpty());
        QVERIFY(service.generateUrlPdf(paul, jeannes).isEmpty());
        QVERIFY(!service.accountQuote(paul, jeannes));
        // The refused open above must not have left the session with a current quote.
        QVERIFY(!service.currentQuote(paul));
    }

    // quoteByReference looks across accounts, so references are numbered once for the whole platform, whatever the
    // account and the type of document.
    void referencesAreUniqueAcrossAccountsAndTypes()
    {
        PlatformService service;
        service.setAccounts({{u"ACME"_s, u"jeanne"_s, u"j"_s}, {u"AUTRE"_s, u"paul"_s, u"p"_s}});
        const QString jeanne = *service.authenticatePlinthor(u"ACME"_s, u"jeanne"_s, u"j"_s);
        const QString paul = *service.authenticatePlinthor(u"AUTRE"_s, u"paul"_s, u"p"_s);

        service.createDocument(jeanne);
        QVERIFY(service.setInfoDocument(jeanne, {{u"type"_s, u"CDE"_s, false}}));
        QCOMPARE(service.save(jeanne), u"CDE-000001"_s);
        service.createDocument(paul);
        // The counter runs on across accounts and types: CDE-000001 is followed by DEV-000002, not
        // DEV-000001. No type was set on this document, so DEV is also the default.
        QCOMPARE(service.save(paul), u"DEV-000002"_s);
        // A type the platform does not know is refused and leaves the document as it was.
        service.createDocument(jeanne);
        // The refusal covers the whole call: refDoc comes with the unknown type and must not be
        // stored either, which the empty documentInfo below shows.
        QVERIFY(!service.setInfoDocument(jeanne, {{u"type"_s, u"FAC"_s, false}, {u"refDoc"_s, u"R-1"_s, false}}));
        QVERIFY(service.currentQuote(jeanne)->documentInfo.isEmpty());
        QCOMPARE(service.save(jeanne), u"DEV-000003"_s);
        // A second save of the same quote answers the same reference and uses up no number.
        QCOMPARE(service.save(jeanne), u"DEV-000003"_s);

        QCOMPARE(service.quoteByReference(u"CDE-000001"_s)->account, u"ACME"_s);
        QCOMPARE(service.quoteByReference(u"CDE-000001"_s)->documentType, u"CDE"_s);
        QCOMPARE(service.quoteByReference(u"DEV-000002"_s)->account, u"AUTRE"_s);
        QCOMPARE(service.quoteByReference(u"DEV-000003"_s)->account, u"ACME"_s);
    }

    // The page's form, posted to the site with no server: the door goes into the session's current quote, and the
    // product that the service noted from getUrlProject is not replaced by the form's hidden fields.
    void pageFormStoresTheDoor_data()
    {
        QTest::addColumn<bool>("askedConfiguratorUrl");
        QTest::addColumn<QString>("refProd");
        QTest::addColumn<QString>("idPos");
        // The form posts AUTRE_PROD and position 3 in both rows. Here getUrlProject has already
        // noted PORTE_GAR and 7 on the quote, so those must remain; in the next row nothing was
        // noted and the form's values are taken.
        QTest::newRow("product-from-getUrlProject") << true << u"PORTE_GAR"_s << u"7"_s;
        QTest::newRow("product-from-the-form") << false << u"AUTRE_PROD"_s << u"3"_s;
    }
    void pageFormStoresTheDoor()
    {
        QFETCH(bool, askedConfiguratorUrl);
        QFETCH(QString, refProd);
        QFETCH(QString, idPos);
        PlatformService service;
        ConfiguratorSite site(service);
        const QString session = *service.authenticatePlinthor(u"DEMO"_s, u"demo"_s, u"demo"_s);
        service.createDocument(session);
        if (askedConfiguratorUrl)
            service.getUrlProject(session, u"PORTE_GAR"_s, u"ZEMBREL44"_s, u"7"_s);
        const QString reference = service.save(session);

        QUrlQuery form;
        for (const auto &[key, value] : {std::pair {u"session"_s, session}, {u"refProd"_s, u"AUTRE_PROD"_s},
                 {u"refFourn"_s, u"AUTRE"_s}, {u"idPos"_s, u"3"_s}, {u"modele"_s, u"basculante"_s},
                 {u"largeur"_s, u"3000"_s}, {u"hauteur"_s, u"2100"_s}, {u"coloris"_s, u"blanc"_s},
                 {u"motorisation"_s, u"aucune"_s}, {u"hublots"_s, u"1"_s}, {u"quantite"_s, u"3"_s}})
            form.addQueryItem(key, value);
        std::optional<ConfiguratorSite::SavedDoor> saved;
        // The form goes in as the encoded body a browser would post. The second argument is filled
        // on success with the session and the reference of the quote that took the door.
        const HttpReply reply = site.saveForm(form.toString(QUrl::FullyEncoded).toUtf8(), &saved);
        QCOMPARE(reply.status, HttpReply::StatusCode::Ok);
        QVERIFY(saved);
        QCOMPARE(saved->session, session);
        QCOMPARE(saved->quoteReference, reference);

        const PlatformQuote quote = *service.quoteByReference(reference);
        QVERIFY(quote.configurationSaved);
        QCOMPARE(quote.configuration.model, u"basculante"_s);
        QCOMPARE(quote.configuration.width, 3000);
        QCOMPARE(quote.configuration.quantity, 3);
        QCOMPARE(quote.refProd, refProd);
        QCOMPARE(quote.idPos, idPos);
    }

    // Requests that the endpoint refuses reach no operation: here a createDocument that would have made a new quote.
    void refusedRequestsReachNoOperation_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("soapAction");

        // Data functions run before a service exists, so the body carries a marker that the test
        // replaces with the real token.
        const QByteArray create = SoapTestClient::fixture(u"createDocument.xml"_s, {{u"session"_s, u"@session@"_s}});
        // The body asks for createDocument while the header names save; the two must agree.
        QTest::newRow("soapaction-of-another-operation") << create << u"\"urn:xmethods-delayed-quotes#save\""_s;
        // replace() changes its object in place, so it works on a copy and leaves the body for the
        // next row intact. An empty action stands for a request without the header.
        QTest::newRow("operation-in-another-namespace")
            << QByteArray(create).replace("urn:xmethods-delayed-quotes", "urn:autre") << QString();
        QTest::newRow("one-byte-over-the-limit")
            << create + QByteArray(SoapEndpoint::MaximumRequestBytes - create.size() + 1, ' ') << QString();
    }
    void refusedRequestsReachNoOperation()
    {
        QFETCH(QByteArray, body);
        QFETCH(QString, soapAction);
        PlatformService service;
        SoapEndpoint endpoint(service);
        const QString session = *service.authenticatePlinthor(u"DEMO"_s, u"demo"_s, u"demo"_s);
        QVERIFY(service.createDocument(session));
        // The id is the evidence: a createDocument that got through would give the session another
        // current quote with another id.
        const int quoteBefore = service.currentQuote(session)->id;
        body.replace("@session@", session.toUtf8());

        // nullopt means that no SOAPAction was sent, which the endpoint accepts, so in those rows
        // the refusal comes from the body.
        const SoapEndpoint::Exchange refused
            = endpoint.answer(body, soapAction.isEmpty() ? std::nullopt : std::optional(soapAction));
        QVERIFY(refused.fault);
        QVERIFY(refused.answer.contains("<faultcode>SOAP-ENV:Client</faultcode>"));
        QVERIFY(!refused.call);
        QCOMPARE(service.currentQuote(session)->id, quoteBefore);

        // The same request, set right, is a call that makes the new quote.
        const SoapEndpoint::Exchange accepted = endpoint.answer(
            SoapTestClient::fixture(u"createDocument.xml"_s, {{u"session"_s, session}}), std::nullopt);
        QVERIFY(!accepted.fault);
        QVERIFY(accepted.call);
        QCOMPARE(accepted.call->operation, u"createDocument"_s);
        // Shows that the unchanged id above was a real check, since an accepted request does
        // change it.
        QVERIFY(service.currentQuote(session)->id != quoteBefore);
    }
};

QTEST_GUILESS_MAIN(TestPlatformService)
#include "tst_platform_service.moc"
