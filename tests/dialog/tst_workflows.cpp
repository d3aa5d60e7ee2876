// ConfigurateurZembrel tests: the session start and the retrieval, offscreen, against the local platform.
// SPDX-License-Identifier: MIT
#include "QuorvaneContract.h"
#include "connector/ConnectorTexts.h"
#include "dialog/FicheTexts.h"
#include "dialog/UnitFicheQuorvane.h"
#include "platform/core/StringList.h"
#include "simulator/QuorvanePlatform.h"
#include "tests/support/CapturingServer.h"
#include "tests/support/ConfigBuilder.h"
#include "tests/support/DialogFixture.h"
#include "tests/support/FakeService.h"
#include "tests/support/ScopedProxyFactory.h"
#include "tests/support/SoapFixtures.h"
#include "tests/support/TestFiles.h"
#include "tests/support/WidgetTestMain.h"

#include "platform/core/BoundedText.h"
#include "platform/core/Exception.h"

#include <QElapsedTimer>
#include <QFile>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

using namespace Qt::Literals::StringLiterals;

namespace {

// Drives the retrieval dialog through its two phases, the session start and the retrieval, and
// judges it by what it leaves outside itself: the service calls received, the addresses handed to
// the shell, the message boxes and the bytes of the hand-off file. A test sets its scenario first,
// calls start(), then spins the event loop until the shell or the message list shows that the
// session start is over. After that it presses a button and compares. The service is played by the
// simulated platform, by a capturing server with canned answers, or by an in-process fake reached
// through a proxy factory.
const QString NotConfigured = u"Le configurateur Quorvane n'est pas configuré."_s;
// These texts are written out a second time here instead of being read from ConnectorTexts, so
// that fixedTexts() compares two independent copies and a changed wording shows up.
const QString UpdateModule = u"Veuillez mettre à jour le module Quorvane."_s;
const QString InitFailed = u"Erreur lors de l'initialisation du configurateur"_s;
const QString BadUrl = u"L'adresse du configurateur reçue du service n'est pas valide."_s;
const QString EmptyRef = u"Erreur lors de la récupération des données : DocumentRef vide."_s;
const QString EmptyXml = u"Erreur lors de la récupération des données : Xml vide."_s;
// Stands in the hand-off file before each test. A test that expects nothing to be written compares
// the whole file with these bytes, so even a truncation or a rewritten line end would show.
const QByteArray Previous = "ancien contenu\r\n";

} // namespace

// Qt Test runs init() before and cleanup() after each data row, so every row gets its own dialog,
// platform and fake service and no row sees the calls or messages of another.
class TestWorkflows : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // A QVERIFY that fails here makes Qt Test skip the test function for that row, so the tests
    // can rely on a valid fixture and a listening platform.
    void init()
    {
        m_fixture = std::make_unique<DialogFixture>();
        QVERIFY(m_fixture->isValid());
        m_platform = std::make_unique<QuorvanePlatform>();
        // A result of 0 counts as a failure to listen. This has to come before the test asks for
        // endpointUrl().
        QVERIFY(m_platform->listen() != 0);
        QVERIFY(TestFiles::write(m_fixture->handOff, Previous));
        // For the suites that replace the platform in the process; it outlives the dialog that holds it.
        m_service = std::make_unique<FakeService>();
        // Gives the fake a complete set of working answers, so that a test replaces just the one
        // handler it is about.
        answerAsASoundPlatform(*m_service);
    }

    // Runs after failed tests too. By then the locals of the test function, such as a proxy
    // factory, are already gone while the dialog still exists; that is why the fake service is a
    // member, and why the fixture is released ahead of the service and the platform.
    void cleanup()
    {
        m_fixture->cleanup();
        m_fixture.reset();
        m_service.reset();
        m_platform.reset();
    }

    void fixedTexts_data()
    {
        QTest::addColumn<QString>("actual");
        QTest::addColumn<QString>("expected");
        QTest::newRow("not-configured") << ConnectorTexts::notConfigured() << NotConfigured;
        QTest::newRow("invalid-service-address")
            << ConnectorTexts::invalidServiceAddress() << u"L'adresse du service Quorvane n'est pas valide."_s;
        QTest::newRow("update-module") << ConnectorTexts::updateModule() << UpdateModule;
        QTest::newRow("initialisation-failed") << ConnectorTexts::initialisationFailed() << InitFailed;
        QTest::newRow("invalid-configurator-url") << ConnectorTexts::invalidConfiguratorUrl() << BadUrl;
        QTest::newRow("empty-reference") << ConnectorTexts::emptyReference() << EmptyRef;
        QTest::newRow("empty-xml") << ConnectorTexts::emptyXml() << EmptyXml;
        // The text opens with two line breaks because it is appended to another message;
        // failedWriteNamesTheSavedReference() checks it in that place.
        QTest::newRow("saved-under")
            << FicheTexts::savedUnder(u"DEV-7"_s)
            << u"\n\nLe devis est enregistré sur la plateforme sous la référence « DEV-7 » : il peut y être rouvert."_s;
        // The address comes last, after a blank line. browserThatCannotBeOpened() relies on that
        // position.
        QTest::newRow("browser-not-opened")
            << FicheTexts::browserNotOpened(u"https://h/p"_s)
            << u"Le navigateur n'a pas pu être ouvert. Copiez cette adresse dans votre navigateur :\n\nhttps://h/p"_s;
    }

    void fixedTexts()
    {
        QFETCH(QString, actual);
        // QTEST fetches the "expected" column by itself, so only the actual value needs a QFETCH.
        QTEST(actual, "expected");
    }

    // Compares the whole list of operations, so an additional, missing or swapped call fails. The
    // indices 2, 3 and 4 used further down are the positions of setInfoDocument, setInfoClient and
    // getUrlProject in that list.
    void createModeCallsInOrder()
    {
        start(configFor(m_platform->endpointUrl()).modeInsert("1"));
        // Handing the address to the shell is the last step of the session start. Once it has been
        // seen, the list of calls is complete and can be compared without further waiting.
        QTRY_COMPARE(m_fixture->shell.urls.size(), 1);
        QCOMPARE(m_platform->callOperations(),
            (QStringList {u"authenticatePlinthor"_s, u"createDocument"_s, u"setInfoDocument"_s, u"setInfoClient"_s,
                u"getUrlProject"_s}));
        const QList<RecordedCall> calls = m_platform->calls();
        const RecordedParameter *document = calls.at(2).parameter(u"data"_s);
        // The member names are compared as an ordered list, which pins their order as well as
        // their presence.
        QCOMPARE(document->memberNames(), (QStringList {u"type"_s, u"refDoc"_s, u"refChantier"_s, u"dateCreation"_s}));
        QCOMPARE(document->memberValue(u"type"_s), u"DEV"_s);
        const RecordedParameter *client = calls.at(3).parameter(u"data"_s);
        QCOMPARE(client->memberNames(),
            (QStringList {u"codeclient"_s, u"categorie"_s, u"civilite"_s, u"nom"_s, u"prenom"_s, u"adresse1"_s, u"cp"_s,
                u"ville"_s}));
        QCOMPARE(client->memberValue(u"nom"_s), u"plinthor"_s);
        const RecordedParameter *project = calls.at(4).parameter(u"data"_s);
        QCOMPARE(project->memberNames(), (QStringList {u"refProd"_s, u"refFourn"_s, u"idPos"_s}));
        QCOMPARE(project->memberValue(u"refProd"_s), u"PORTE_GAR"_s);
        QCOMPARE(project->memberValue(u"refFourn"_s), u"ZEMBREL44"_s);
        // A new document has no position yet, so the value is empty. The check of the names above
        // has already shown that the member itself is sent.
        QCOMPARE(project->memberValue(u"idPos"_s), QString());
        QVERIFY(QUrl(QString::fromLocal8Bit(m_fixture->shell.urls.front())).isValid());
        QVERIFY(m_fixture->messages.boxes.isEmpty());
        QVERIFY(dialog()->isVisible());
    }

    void reopenMode_data()
    {
        QTest::addColumn<QByteArray>("devisRef");
        QTest::addColumn<QByteArray>("devisId");
        QTest::newRow("both-empty") << QByteArray() << QByteArray();
        // Two different values, so that one swapped for the other shows.
        QTest::newRow("reference-and-id-differ") << QByteArray("DEV-2024-0042") << QByteArray("POS-17");
    }

    // With the insert mode at 0, the single call open takes the place of createDocument,
    // setInfoDocument and setInfoClient. It is made even when the reference is empty, as the first
    // row shows.
    void reopenMode()
    {
        QFETCH(QByteArray, devisRef);
        QFETCH(QByteArray, devisId);
        // quote() takes the identifier first and the reference second, the reverse of the order of
        // the columns.
        start(configFor(m_platform->endpointUrl()).modeInsert("0").quote(devisId, devisRef));
        QTRY_COMPARE(m_fixture->shell.urls.size(), 1);
        QCOMPARE(
            m_platform->callOperations(), (QStringList {u"authenticatePlinthor"_s, u"open"_s, u"getUrlProject"_s}));
        // The reference goes to open, the identifier to the idPos member of getUrlProject. With
        // the second row these are DEV-2024-0042 and POS-17.
        QCOMPARE(m_platform->calls().at(1).text(u"refQuorvane"_s), QString::fromLatin1(devisRef));
        QCOMPARE(m_platform->calls().at(2).parameter(u"data"_s)->memberValue(u"idPos"_s), QString::fromLatin1(devisId));
    }

    void configurationStopsBeforeAnyCall_data()
    {
        QTest::addColumn<QByteArray>("config");
        QTest::addColumn<QStringList>("messages");
        // Just a well-formed address: every row has to stop before it would be contacted.
        const QUrl dummy(u"http://127.0.0.1:9/ws"_s);
        // The version is expected to match as text, not as a number: "1.0" and "01" are refused
        // like "0" or "2".
        for (const char *version : {"0", "", "1.0", "01", "2"})
            QTest::newRow(qPrintable(u"version-"_s + QString::fromLatin1(version)))
                << configFor(dummy).version(version).bytes() << QStringList {UpdateModule};
        QTest::newRow("version-absent") << configFor(dummy).remove("General", "Version").bytes()
                                        << QStringList {UpdateModule};
        // An incomplete configuration closes the dialog without a word, unlike a wrong version or
        // a missing file, which each show one message.
        QTest::newRow("incomplete") << configFor(dummy).password("").bytes() << QStringList {};
        QTest::newRow("missing-file") << QByteArray() << QStringList {NotConfigured};
    }

    void configurationStopsBeforeAnyCall()
    {
        QFETCH(QByteArray, config);
        // The column already holds the bytes of the file, so this goes to the fixture directly and
        // not through start(), which takes a builder.
        m_fixture->start(config);
        QTRY_VERIFY(!dialog()->isVisible());
        QTEST(m_fixture->messages.texts(), "messages");
        QVERIFY(m_platform->calls().isEmpty());
        QVERIFY(m_fixture->shell.urls.isEmpty());
        QCOMPARE(TestFiles::read(m_fixture->handOff), Previous);
    }

    // When the platform refuses the client information, the session start stops there with one
    // message, but the dialog stays open and usable until the user cancels.
    void refusedClientInformation()
    {
        m_platform->setScenario(QuorvanePlatform::Scenario::InfoClientRefusee);
        start(configFor(m_platform->endpointUrl()));
        // No address will reach the shell in this scenario, so the message is what the test waits
        // for. Comparing the whole list also proves that there is only one.
        QTRY_COMPARE(m_fixture->messages.texts(), QStringList {InitFailed});
        QVERIFY(!m_platform->callOperations().contains(u"getUrlProject"_s));
        QVERIFY(m_fixture->shell.urls.isEmpty());
        QVERIFY(dialog()->isVisible() && dialog()->btnDevisRecuperer->isEnabled());
        dialog()->btnAnnulerRecuperation->click();
        QVERIFY(!dialog()->isVisible());
        QCOMPARE(TestFiles::read(m_fixture->handOff), Previous);
    }

    // A refused login ends the session start after its first call: one box of the Error kind, no
    // browser, and a dialog that remains open.
    void loginFault()
    {
        start(configFor(m_platform->endpointUrl()).password("faux"));
        QTRY_COMPARE(m_fixture->messages.boxes.size(), 1);
        QCOMPARE(m_fixture->messages.boxes.front().kind, Platform::MessageKind::Error);
        QCOMPARE(m_platform->callOperations(), QStringList {u"authenticatePlinthor"_s});
        QVERIFY(dialog()->isVisible());
        QVERIFY(m_fixture->shell.urls.isEmpty());
    }

    // The "url" bytes are pasted into the XML of the answer as they stand, so they carry XML
    // escapes: "s=1&amp;x=2" on the wire has to reach the shell as "s=1&x=2". A row expects either
    // one opened address or one message, never both.
    void configuratorUrlFromTheService_data()
    {
        QTest::addColumn<QByteArray>("url");
        QTest::addColumn<QStringList>("opened");
        QTest::addColumn<QStringList>("messages");
        QTest::newRow("https") << QByteArray("https://config.example/porte?s=1&amp;x=2")
                               << QStringList {u"https://config.example/porte?s=1&x=2"_s} << QStringList {};
        // An empty address is not refused: the shell is still called once, with an empty string.
        // The expected list therefore holds one empty element, which differs from the empty list
        // of the refused rows.
        QTest::newRow("empty") << QByteArray() << QStringList {QString()} << QStringList {};
        QTest::newRow("file-url") << QByteArray("file:///etc/passwd") << QStringList {} << QStringList {BadUrl};
        QTest::newRow("program") << QByteArray("C:\\Windows\\System32\\calc.exe") << QStringList {}
                                 << QStringList {BadUrl};
        QTest::newRow("command-line") << QByteArray("cmd /c del *") << QStringList {} << QStringList {BadUrl};
        // An accepted scheme is not enough; an address without a host is refused as well.
        QTest::newRow("no-host") << QByteArray("http:///chemin") << QStringList {} << QStringList {BadUrl};
        // Valid addresses that a strict parser refused: encoded where needed, blanks and line breaks around trimmed.
        QTest::newRow("space-in-query") << QByteArray("http://h/p?q=a b") << QStringList {u"http://h/p?q=a%20b"_s}
                                        << QStringList {};
        QTest::newRow("pipe-and-braces") << QByteArray("https://h/p?f={a|b}")
                                         << QStringList {u"https://h/p?f=%7Ba%7Cb%7D"_s} << QStringList {};
        QTest::newRow("leading-blank") << QByteArray(" https://h/p") << QStringList {u"https://h/p"_s}
                                       << QStringList {};
        // The carriage return is written as a character reference because an XML parser turns a
        // raw CR LF into a single line feed.
        QTest::newRow("trailing-crlf") << QByteArray("https://h/p?s=1&#13;\n") << QStringList {u"https://h/p?s=1"_s}
                                       << QStringList {};
        // The accented letter is expected to arrive as the letter itself, not percent-encoded,
        // whereas the blank, the braces and the bar in the rows above are encoded.
        QTest::newRow("accented-path") << QByteArray("https://h/porte-cr\xc3\xa8me")
                                       << QStringList {u"https://h/porte-crème"_s} << QStringList {};
        // Trimming the blanks must not change the verdict: what remains still has a scheme that is
        // refused.
        QTest::newRow("javascript-in-blanks")
            << QByteArray("  javascript:alert(1)  ") << QStringList {} << QStringList {BadUrl};
    }

    void configuratorUrlFromTheService()
    {
        QFETCH(QByteArray, url);
        CapturingServer server;
        server.setHandler([&](const CapturedRequest &request) {
            // Only the answer under test is replaced. The other calls get a plausible one, so the
            // session start reaches getUrlProject.
            if (request.header("SOAPAction").contains("#getUrlProject"))
                return CannedReply::xml(
                    SoapFixtures::answer("getUrlProject", "<return>" + url + "</return>", typeNs()));
            return SoapFixtures::plausibleAnswer(request, typeNs());
        });
        start(configFor(server.url(u"/ws"_s)));
        // Five requests make up a session start that creates a document, and getUrlProject is the
        // last of them.
        QTRY_COMPARE(server.requests().size(), 5);
        // Waiting for the sum lets the same line serve both outcomes: 1 + 0 when an address is
        // opened, 0 + 1 when it is refused. An address that was opened and also reported would
        // give 2 and fail.
        QTRY_COMPARE(m_fixture->shell.urls.size() + m_fixture->messages.boxes.size(), 1);
        QStringList opened;
        for (const AnsiString &u : std::as_const(m_fixture->shell.urls))
            opened.append(QString::fromLocal8Bit(u));
        QTEST(opened, "opened");
        QTEST(m_fixture->messages.texts(), "messages");
        QVERIFY(dialog()->isVisible());
    }

    // No browser could be started: the user is told, with the address to open by hand; the dialog waits.
    void browserThatCannotBeOpened()
    {
        // Has to be set before start(), because the session start itself ends by asking the shell
        // to open the address.
        m_fixture->shell.answer = false;
        start(configFor(m_platform->endpointUrl()));
        QTRY_COMPARE(m_fixture->messages.boxes.size(), 1);
        // The attempt is recorded although it failed, which gives the test the exact address that
        // the message must repeat.
        QCOMPARE(m_fixture->shell.urls.size(), 1);
        const QString address = QString::fromLocal8Bit(m_fixture->shell.urls.front());
        QCOMPARE(m_fixture->messages.texts(), QStringList {FicheTexts::browserNotOpened(address)});
        // The address stands alone on the last line, so the user can copy it without any
        // surrounding text.
        QVERIFY(m_fixture->messages.texts().front().endsWith(u"\n"_s + address));
        // An ordinary message and not an error: the session is ready, and the retrieval button
        // stays enabled for when the user has opened the page by hand.
        QCOMPARE(m_fixture->messages.boxes.front().kind, Platform::MessageKind::Message);
        QVERIFY(dialog()->isVisible() && dialog()->btnDevisRecuperer->isEnabled());
    }

    void retrievalWritesTheHandOffFile()
    {
        start(configFor(m_platform->endpointUrl()));
        QTRY_COMPARE(m_fixture->shell.urls.size(), 1);
        dialog()->btnDevisRecuperer->click();
        // click() returns only when the retrieval is over, since the slot runs inside it. The
        // checks that follow therefore need no waiting.
        QVERIFY(!dialog()->isVisible());
        const QList<RecordedCall> calls = m_platform->calls();
        // The order matters: save gives the reference, and getDataConfigurator is then called with
        // a reference to fetch the quote.
        QCOMPARE(calls.at(calls.size() - 2).operation, u"save"_s);
        QCOMPARE(calls.back().operation, u"getDataConfigurator"_s);
        const QString reference = calls.back().text(u"refQuorvane"_s);
        QVERIFY(!reference.isEmpty());
        const QByteArray written = TestFiles::read(m_fixture->handOff);
        QVERIFY(written.startsWith("<?xml"));
        // Exactly one CR LF ends the file, neither none nor two.
        QVERIFY(written.endsWith("\r\n") && !written.endsWith("\r\n\r\n"));
        QVERIFY(written.contains("plinthor"));
        QVERIFY(written.contains(reference.toUtf8()));
        QVERIFY(m_fixture->messages.boxes.isEmpty());
    }

    // The quote is XML carried as text inside the XML of the answer, hence the escaped angle
    // brackets. The file must hold the decoded text with its line breaks untouched, plus one CR
    // LF. In the first row the CR LF after <a> and the bare line feed after </b> both stay as they
    // are.
    void handOffBytes_data()
    {
        QTest::addColumn<QByteArray>("xmlOnTheWire");
        QTest::addColumn<QByteArray>("file");
        // A carriage return survives XML only as a character reference, as PHP writes it.
        QTest::newRow("own-line-breaks") << QByteArray("&lt;a&gt;&#13;\n&lt;b&gt;cr\xc3\xa8me&lt;/b&gt;\n&lt;/a&gt;")
                                         << QByteArray("<a>\r\n<b>cr\xc3\xa8me</b>\n</a>\r\n");
        // The final CR LF is added even when the text already ends with one: "<a/>" CR LF becomes
        // "<a/>" CR LF CR LF.
        QTest::newRow("ends-with-crlf") << QByteArray("&lt;a/&gt;&#13;\n") << QByteArray("<a/>\r\n\r\n");
    }

    void handOffBytes()
    {
        QFETCH(QByteArray, xmlOnTheWire);
        CapturingServer server;
        // Both calls of the retrieval are answered here: save must give a non-empty reference, or
        // the retrieval would stop before it asks for the quote.
        server.setHandler([&](const CapturedRequest &request) {
            const QByteArray action = request.header("SOAPAction");
            if (action.contains("#save"))
                return CannedReply::xml(SoapFixtures::answer("save", "<return>DEV-1</return>", typeNs()));
            if (action.contains("#getDataConfigurator"))
                return CannedReply::xml(
                    SoapFixtures::answer("getDataConfigurator", "<return>" + xmlOnTheWire + "</return>", typeNs()));
            return SoapFixtures::plausibleAnswer(request, typeNs());
        });
        start(configFor(server.url(u"/ws"_s)));
        QTRY_COMPARE(m_fixture->shell.urls.size(), 1);
        dialog()->btnDevisRecuperer->click();
        QTEST(TestFiles::read(m_fixture->handOff), "file");
    }

    void emptyResultsKeepTheDialogOpen_data()
    {
        QTest::addColumn<QuorvanePlatform::Scenario>("scenario");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("dataCalls");
        // The last column counts getDataConfigurator calls over two clicks. An empty reference
        // stops each attempt after save, giving 0; an empty quote is discovered only after the
        // second call, giving 2.
        QTest::newRow("empty-reference") << QuorvanePlatform::Scenario::ReferenceVide << EmptyRef << 0;
        QTest::newRow("empty-xml") << QuorvanePlatform::Scenario::XmlVide << EmptyXml << 2;
    }

    void emptyResultsKeepTheDialogOpen()
    {
        QFETCH(QuorvanePlatform::Scenario, scenario);
        QFETCH(QString, message);
        QFETCH(int, dataCalls);
        m_platform->setScenario(scenario);
        start(configFor(m_platform->endpointUrl()));
        QTRY_COMPARE(m_fixture->shell.urls.size(), 1);
        dialog()->btnDevisRecuperer->click();
        QCOMPARE(m_fixture->messages.texts(), QStringList {message});
        // The second click shows that a failed attempt leaves the dialog ready for another, and
        // that this one starts again from save instead of reusing the earlier result.
        dialog()->btnDevisRecuperer->click();
        QCOMPARE(m_fixture->messages.texts(), (QStringList {message, message}));
        QCOMPARE(m_platform->callOperations().count(u"save"_s), 2);
        QCOMPARE(m_platform->callOperations().count(u"getDataConfigurator"_s), dataCalls);
        QVERIFY(dialog()->isVisible());
        QCOMPARE(TestFiles::read(m_fixture->handOff), Previous);
        dialog()->btnAnnulerRecuperation->click();
        QVERIFY(!dialog()->isVisible());
    }

    void handOffCannotBeWritten_data()
    {
        QTest::addColumn<QString>("relativePath");
        QTest::newRow("folder-missing") << u"absent/devis.xml"_s;
        // init() has already written devis.xml as a file, so it cannot serve as the folder of a
        // second devis.xml.
        QTest::newRow("parent-is-a-file") << u"devis.xml/devis.xml"_s;
    }

    void handOffCannotBeWritten()
    {
        QFETCH(QString, relativePath);
        // Changed after init() has put the earlier content at the usual path and before start(),
        // so the dialog works with the unusable path while the original file is there to be
        // checked at the end.
        m_fixture->handOff = m_fixture->path(relativePath);
        start(configFor(m_platform->endpointUrl()));
        QTRY_COMPARE(m_fixture->shell.urls.size(), 1);
        dialog()->btnDevisRecuperer->click();
        QCOMPARE(m_fixture->messages.boxes.size(), 1);
        QCOMPARE(m_fixture->messages.boxes.front().kind, Platform::MessageKind::Error);
        // Only the start is compared, because the reason and the saved reference follow the path
        // in the message.
        QVERIFY2(m_fixture->messages.boxes.front().text.startsWith(
                     u"Impossible d'écrire le fichier « "_s + m_fixture->handOff),
            qPrintable(m_fixture->messages.boxes.front().text));
        QVERIFY(dialog()->isVisible());
        // A failed write leaves no partial file behind at the requested path.
        QVERIFY(!QFile::exists(m_fixture->handOff));
        QCOMPARE(TestFiles::read(m_fixture->path(u"devis.xml"_s)), Previous);
        dialog()->btnAnnulerRecuperation->click();
        QVERIFY(!dialog()->isVisible());
    }

    void cancelTouchesNothing()
    {
        start(configFor(m_platform->endpointUrl()));
        QTRY_COMPARE(m_fixture->shell.urls.size(), 1);
        // Counted after the session start has finished, so that any call made by the cancel button
        // itself would show as a difference.
        const int calls = m_platform->calls().size();
        dialog()->btnAnnulerRecuperation->click();
        QVERIFY(!dialog()->isVisible());
        QCOMPARE(m_platform->calls().size(), calls);
        QCOMPARE(TestFiles::read(m_fixture->handOff), Previous);
    }

    // The session start must be tied to the first showing of the dialog only. Were it to run again
    // on activation or on a later show, it would create a second document on the platform.
    void sessionStartRunsOnce()
    {
        start(configFor(m_platform->endpointUrl()));
        QTRY_COMPARE(m_fixture->shell.urls.size(), 1);
        // The user comes back from the browser; a message box closes over the dialog.
        QEvent deactivate(QEvent::WindowDeactivate);
        // The events are sent by hand because the offscreen platform has no other window to switch
        // to. sendEvent() delivers at once and does not take ownership, so the same two objects
        // serve for all three rounds.
        QEvent activate(QEvent::WindowActivate);
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::sendEvent(dialog(), &deactivate);
            QCoreApplication::sendEvent(dialog(), &activate);
        }
        dialog()->hide();
        dialog()->show();
        // Lets a session start that had been queued by the events or by show() run before the
        // calls are counted.
        QCoreApplication::processEvents();
        QCOMPARE(m_platform->callOperations().count(u"authenticatePlinthor"_s), 1);
        QCOMPARE(m_platform->callOperations().count(u"createDocument"_s), 1);
    }

    void inputDuringACallIsDropped()
    {
        start(configFor(m_platform->endpointUrl()));
        QTRY_COMPARE(m_fixture->shell.urls.size(), 1);
        // Slowed down only now, so that the session start was quick and the delay falls on the
        // retrieval.
        m_platform->setAnswerDelay(std::chrono::milliseconds(600));
        m_platform->setScenario(QuorvanePlatform::Scenario::Lent);
        bool recupererDisabled = false;
        bool annulerUsable = false;
        bool waitCursor = false;
        // Armed before the click, because click() does not return until the retrieval ends. The
        // callback runs from the event loop that turns during the call, at 150 ms, well inside the
        // 600 ms delay.
        QTimer::singleShot(150, this, [&] {
            // The states are stored and checked later: a QVERIFY inside the lambda would return
            // from the lambda only and let the test go on.
            recupererDisabled = !dialog()->btnDevisRecuperer->isEnabled();
            annulerUsable = dialog()->btnAnnulerRecuperation->isEnabled();
            // The wait cursor covers the dialog except for the cancel button, whose arrow shows
            // that it can still be pressed.
            waitCursor = dialog()->cursor().shape() == Qt::WaitCursor
                && dialog()->btnAnnulerRecuperation->cursor().shape() == Qt::ArrowCursor;
            QTest::mouseClick(dialog()->btnDevisRecuperer, Qt::LeftButton);
            QTest::keyClick(dialog(), Qt::Key_Return);
        });
        dialog()->btnDevisRecuperer->click();
        QVERIFY(recupererDisabled);
        QVERIFY(annulerUsable);
        QVERIFY(waitCursor);
        // Input that had been kept in the queue would be delivered here and start a second
        // retrieval, which the counts below would reveal.
        QCoreApplication::processEvents();
        // One retrieval only: the clicks made during the call were not replayed afterwards.
        QCOMPARE(m_platform->callOperations().count(u"save"_s), 1);
        QCOMPARE(m_platform->callOperations().count(u"getDataConfigurator"_s), 1);
        QVERIFY(TestFiles::read(m_fixture->handOff).startsWith("<?xml"));
        QVERIFY(!dialog()->isVisible());
        QCOMPARE(dialog()->cursor().shape(), Qt::ArrowCursor);
        // The cursor was set on the widgets and not for the whole application, so nothing may be
        // left to restore.
        QVERIFY(!QApplication::overrideCursor());
    }

    // « Annuler et ne rien récupérer » and the close box end a call that drips forever: nothing more is called,
    // nothing written, nothing shown, and the dialog closes (which ends the program).
    void leavingDuringACall_data()
    {
        QTest::addColumn<QByteArray>("operation"); // the call that drips
        QTest::addColumn<bool>("closeBox"); // else the cancel button
        // Two calls of the session start and two of the retrieval, each with both ways out, make
        // eight rows.
        for (const char *op : {"authenticatePlinthor", "setInfoClient", "save", "getDataConfigurator"}) {
            for (bool closeBox : {false, true})
                QTest::addRow("%s/%s", op, closeBox ? "close-box" : "annuler") << QByteArray(op) << closeBox;
        }
    }

    void leavingDuringACall()
    {
        QFETCH(QByteArray, operation);
        QFETCH(bool, closeBox);
        // Tells whether the dripping call is reached by start() alone or needs a click on the
        // retrieval button first.
        const bool atStart = operation != "save" && operation != "getDataConfigurator";
        CapturingServer server;
        bool leftDuringTheCall = false;
        server.setHandler([&](const CapturedRequest &request) {
            CannedReply reply = SoapFixtures::plausibleAnswer(request, typeNs());
            if (!request.header("SOAPAction").contains("#" + operation))
                return reply;
            // A byte every 200 ms: the idle limit never ends it; the user does, once the answer has begun.
            reply.delivery = CannedReply::Delivery::ByteByByte;
            reply.byteInterval = std::chrono::milliseconds(200);
            // Fires 500 ms after the request, when at 200 ms per byte only the first bytes of the
            // answer can have left.
            QTimer::singleShot(500, this, [&, closeBox] {
                // A disabled retrieval button is the sign that the dialog was still busy at that
                // moment. Without this check the test could pass by closing an idle dialog.
                leftDuringTheCall = !dialog()->btnDevisRecuperer->isEnabled();
                if (closeBox)
                    dialog()->close();
                else
                    QTest::mouseClick(dialog()->btnAnnulerRecuperation, Qt::LeftButton);
            });
            return reply;
        });
        // Far longer than the 10 s allowed below: a dialog that closed only because the server
        // dropped the connection would fail on the elapsed time.
        server.closeConnectionsAfter(std::chrono::seconds(30));
        QElapsedTimer clock;
        clock.start();
        start(configFor(server.url(u"/ws"_s)));
        if (!atStart) {
            QTRY_COMPARE(m_fixture->shell.urls.size(), 1);
            dialog()->btnDevisRecuperer->click();
        }
        QTRY_VERIFY(!dialog()->isVisible());
        QVERIFY(leftDuringTheCall);
        QVERIFY2(clock.elapsed() < 10000, qPrintable(QString::number(clock.elapsed())));
        QCoreApplication::processEvents();
        QVERIFY2(m_fixture->messages.boxes.isEmpty(), qPrintable(m_fixture->messages.texts().join(u'\n')));
        // The dripping call is still the last request, so nothing was called after the user left.
        QVERIFY(server.requests().constLast().header("SOAPAction").contains("#" + operation));
        if (atStart)
            QVERIFY(m_fixture->shell.urls.isEmpty());
        QCOMPARE(TestFiles::read(m_fixture->handOff), Previous);
        QVERIFY(!QApplication::overrideCursor());
    }

    // A hurried user presses Space on « Récupérer le devis » again while the save runs: the key must not fall on
    // the way out, which would end the program without the quote.
    void keysPressedAgainDuringACall()
    {
        start(configFor(m_platform->endpointUrl()));
        QTRY_COMPARE(m_fixture->shell.urls.size(), 1);
        m_platform->setAnswerDelay(std::chrono::milliseconds(600));
        m_platform->setScenario(QuorvanePlatform::Scenario::Lent);
        // The key goes to whichever widget has the focus. Qt moves the focus on when a focused
        // button is disabled, and the next one could be the cancel button; this is the path the
        // test follows.
        dialog()->btnDevisRecuperer->setFocus(Qt::OtherFocusReason);
        QVERIFY(dialog()->btnDevisRecuperer->hasFocus());
        bool annulerHadFocus = false;
        // Presses Space where a real key would land: on the focused widget, or on the dialog when
        // none has the focus. The flag accumulates over both presses, so having had the focus once
        // is enough to fail.
        const auto pressSpace = [&] {
            annulerHadFocus = annulerHadFocus || dialog()->btnAnnulerRecuperation->hasFocus();
            QWidget *target = QApplication::focusWidget() ? QApplication::focusWidget() : dialog();
            QTest::keyClick(target, Qt::Key_Space);
        };
        // Both presses, at 60 and 300 ms, fall within the 600 ms during which save waits for its
        // answer.
        QTimer::singleShot(60, this, pressSpace);
        QTimer::singleShot(300, this, pressSpace);
        QTest::keyClick(dialog()->btnDevisRecuperer, Qt::Key_Space);
        QTRY_VERIFY(!dialog()->isVisible());
        QVERIFY(!annulerHadFocus);
        QVERIFY2(m_fixture->messages.boxes.isEmpty(), qPrintable(m_fixture->messages.texts().join(u'\n')));
        QCOMPARE(m_platform->callOperations().count(u"save"_s), 1);
        QCOMPARE(m_platform->callOperations().count(u"getDataConfigurator"_s), 1);
        QVERIFY(TestFiles::read(m_fixture->handOff).startsWith("<?xml"));
    }

    // The user leaves while a call of the retrieval answers: the way out queued meanwhile is taken before anything
    // more is called or written.
    void leavingAsACallAnswers_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<bool>("closeBox"); // else the cancel button
        for (const QString &op : {u"save"_s, u"getDataConfigurator"_s}) {
            for (bool closeBox : {false, true})
                QTest::addRow("%s/%s", qPrintable(op), closeBox ? "close-box" : "annuler") << op << closeBox;
        }
    }

    void leavingAsACallAnswers()
    {
        QFETCH(QString, operation);
        QFETCH(bool, closeBox);
        FakeService &service = *m_service;
        // A timer of 0 ms queues the departure for the next turn of the event loop. The fake
        // answers at once, so the call has already returned its result when the click or the close
        // is delivered.
        const auto leaveLater = [&, closeBox] {
            QTimer::singleShot(0, this, [&, closeBox] {
                if (closeBox)
                    dialog()->close();
                else
                    QTest::mouseClick(dialog()->btnAnnulerRecuperation, Qt::LeftButton);
            });
        };
        if (operation == u"save"_s) {
            service.on.save = [&](const UnicodeString &) {
                leaveLater();
                return u"DEV-7"_s;
            };
        } else {
            service.on.getDataConfigurator = [&](const UnicodeString &, const UnicodeString &) {
                leaveLater();
                return u"<devis/>"_s;
            };
        }
        // Must exist before start(), so that the session uses the fake and not a real connection.
        // It applies for the rest of this scope.
        const ScopedProxyFactory factory(&service);
        start(ConfigBuilder());
        QTRY_COMPARE(m_fixture->shell.urls.size(), 1);
        dialog()->btnDevisRecuperer->click();
        QVERIFY(!dialog()->isVisible());
        // For save this shows that getDataConfigurator was not called any more. For
        // getDataConfigurator the call did return a quote, and the file check below shows that it
        // was not written.
        QCOMPARE(service.calls.constLast(), operation);
        QVERIFY2(m_fixture->messages.boxes.isEmpty(), qPrintable(m_fixture->messages.texts().join(u'\n')));
        QCOMPARE(TestFiles::read(m_fixture->handOff), Previous);
    }

    // A text from outside is shown whole up to the limit, and cut beyond it.
    void serviceErrorsShownUpToTheLimit_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("shown");
        const QString limit(Platform::ShownTextLimit, u'e');
        QTest::newRow("one-under") << limit.left(Platform::ShownTextLimit - 1)
                                   << limit.left(Platform::ShownTextLimit - 1);
        QTest::newRow("exactly-the-limit") << limit << limit;
        // The ellipsis comes on top of the limit: the limit's worth of characters is kept and the
        // sign is added, so the text shown is one longer than the limit.
        QTest::newRow("one-over") << limit + u"f"_s << limit + u"…"_s;
        // The pair takes two UTF-16 units, so limit - 1 letters plus the pair make limit + 1 and
        // the text has to be cut. A cut exactly at the limit would keep half of the pair, so it
        // falls one unit earlier.
        const QString clef = u"𝄞"_s; // a surrogate pair across the limit is not cut in two
        QTest::newRow("pair-across-the-limit")
            << limit.left(Platform::ShownTextLimit - 1) + clef << limit.left(Platform::ShownTextLimit - 1) + u"…"_s;
    }

    void serviceErrorsShownUpToTheLimit()
    {
        QFETCH(QString, text);
        FakeService &service = *m_service;
        // The return type is spelled out because a body that only throws would be deduced as
        // returning void.
        service.on.save = [&](const UnicodeString &) -> UnicodeString { throw Exception(text); };
        const ScopedProxyFactory factory(&service);
        start(ConfigBuilder());
        QTRY_COMPARE(m_fixture->shell.urls.size(), 1);
        dialog()->btnDevisRecuperer->click();
        QCOMPARE(m_fixture->messages.boxes.size(), 1);
        QTEST(m_fixture->messages.boxes.front().text, "shown");
    }

    // The quote was saved on the platform and the file could not take it: the message gives the reference under
    // which it can be reopened.
    void failedWriteNamesTheSavedReference()
    {
        FakeService &service = *m_service;
        m_fixture->handOff = m_fixture->path(u"absent/devis.xml"_s);
        const ScopedProxyFactory factory(&service);
        start(ConfigBuilder());
        QTRY_COMPARE(m_fixture->shell.urls.size(), 1);
        dialog()->btnDevisRecuperer->click();
        QCOMPARE(m_fixture->messages.boxes.size(), 1);
        const QString text = m_fixture->messages.boxes.front().text;
        QVERIFY2(text.startsWith(u"Impossible d'écrire le fichier « "_s + m_fixture->handOff), qPrintable(text));
        // The reference is the one that answerAsASoundPlatform() makes save return; the two must
        // change together.
        QVERIFY2(text.endsWith(FicheTexts::savedUnder(u"DEV-2026-0042"_s)), qPrintable(text));
        QVERIFY(dialog()->isVisible());
    }

private:
    // A session that starts, and a retrieval that gives a reference and a quote.
    static void answerAsASoundPlatform(FakeService &service)
    {
        service.on.authenticatePlinthor
            = [](const UnicodeString &, const UnicodeString &, const UnicodeString &) { return u"jeton"_s; };
        service.on.setInfoClient
            = [](const UnicodeString &, const NS_quorvane_plinthor::infoClientStruct *) { return true; };
        // The address only has to be acceptable as a configurator page: the fixture's shell
        // records it and the tests load nothing from it.
        service.on.getUrlProject = [](const UnicodeString &, const NS_quorvane_plinthor::getUrlProjectStruct *) {
            return u"http://127.0.0.1:9/configurateur"_s;
        };
        service.on.save = [](const UnicodeString &) { return u"DEV-2026-0042"_s; };
        // The smallest quote that is not empty; an empty one would end the retrieval with a
        // message instead of a file.
        service.on.getDataConfigurator = [](const UnicodeString &, const UnicodeString &) { return u"<devis/>"_s; };
    }

    // The contract holds the namespace as UTF-16, while the canned answers are assembled from
    // bytes.
    static QByteArray typeNs() { return QString::fromUtf16(QuorvaneContract::TypeNamespace).toUtf8(); }

    // The demo account's file, aimed at `endpoint`.
    static ConfigBuilder configFor(const QUrl &endpoint)
    {
        // Returned by value, so a test can chain further changes, such as a wrong password,
        // without affecting another test.
        ConfigBuilder config;
        config.endpoint(endpoint);
        return config;
    }

    void start(const ConfigBuilder &config) { m_fixture->start(config.bytes()); }
    // The fixture owns the dialog, which is hidden and not destroyed when it closes; the tests go
    // on asking it for its visibility and its cursor afterwards.
    TFicheQuorvaneRecupDevis *dialog() const { return m_fixture->dialog(); }

    // cleanup() resets these by hand. Left to the destructor they would go in reverse order of
    // declaration, the service before the dialog that may still hold it.
    std::unique_ptr<DialogFixture> m_fixture;
    std::unique_ptr<QuorvanePlatform> m_platform;
    std::unique_ptr<FakeService> m_service;
};

ZEMBREL_WIDGET_TEST_MAIN(TestWorkflows)
#include "tst_workflows.moc"
