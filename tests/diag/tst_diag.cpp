// ConfigurateurZembrel tests: the diagnostics tool, run as a process against the local platform.
// SPDX-License-Identifier: MIT
#include "CapturingServer.h"
#include "ConfigBuilder.h"
#include "EnvelopeInspector.h"
#include "LoopbackPort.h"
#include "QuorvaneContract.h"
#include "QuorvanePlatform.h"
#include "SoapFixtures.h"
#include "TestFiles.h"
#include "quorvane_plinthor.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <memory>

using namespace Qt::Literals::StringLiterals;

namespace {

const QString Compte = u"ACME"_s;
const QString Identifiant = u"jeanne"_s;
// With a ';': the file's reader keeps it as part of the value.
const QString Password = u"Mot2Passe;Diag"_s;
const QString WrongPassword = u"Faux2Passe"_s;
const QString Success = u"Résultat : toutes les étapes ont réussi."_s;
const QString CreateModeSuccess
    = u"Résultat : connexion réussie ; en mode création le diagnostic s'arrête là, sans créer de document."_s;

// A C1 control (CSI, which some terminals obey as ESC [) and a right-to-left override, in UTF-8.
const QByteArray Csi = "\xc2\x9b";
const QByteArray RightToLeft = "\xe2\x80\xae";

// A file for the test account in creation mode, aimed at `endpoint` unless it is empty.
ConfigBuilder configFor(const QUrl &endpoint, const QString &password = Password)
{
    ConfigBuilder config;
    config.modeInsert("1").account(Compte.toUtf8(), Identifiant.toUtf8(), password.toUtf8());
    if (!endpoint.isEmpty())
        config.endpoint(endpoint);
    return config;
}

// The same in reopening mode, for the quote `devisRef`.
ConfigBuilder reopenFor(const QUrl &endpoint, const QByteArray &devisRef, const QString &password = Password)
{
    ConfigBuilder config = configFor(endpoint, password);
    config.modeInsert("0").set("Update", "DevisRef", devisRef);
    return config;
}

// An answer as the platform's SOAP server writes it, for the operations that a canned server plays.
QByteArray soapAnswer(const QByteArray &operation, const QByteArray &type, const QByteArray &value)
{
    return SoapFixtures::answer(operation, "<return xsi:type=\"xsd:" + type + "\">" + value + "</return>",
        QString::fromUtf16(QuorvaneContract::TypeNamespace).toUtf8());
}

// Plays a login, an open that succeeds and the given configurator address.
CannedReply reopenWithUrl(const CapturedRequest &request, const QByteArray &url)
{
    const QByteArray operation = SoapFixtures::operationOf(request);
    if (operation == "authenticatePlinthor")
        return CannedReply::xml(soapAnswer(operation, "string", "0123456789abcdef0123456789abcdef"));
    if (operation == "open")
        return CannedReply::xml(soapAnswer(operation, "boolean", "true"));
    if (operation == "getUrlProject")
        return CannedReply::xml(soapAnswer(operation, "string", url));
    return CannedReply::xml("unexpected " + operation, 500);
}

// The child's environment: no proxy of the machine between the tool and 127.0.0.1.
QProcessEnvironment toolEnvironment()
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const QString &name : {u"http_proxy"_s, u"https_proxy"_s, u"all_proxy"_s, u"no_proxy"_s}) {
        environment.remove(name);
        environment.remove(name.toUpper());
    }
    return environment;
}

} // namespace

class TestDiag : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        m_configPath = m_dir->filePath(u"quorvane.ini"_s);
        m_platform = std::make_unique<QuorvanePlatform>();
        m_platform->addAccount(Compte, Identifiant, Password);
        QVERIFY(m_platform->listen() != 0);
        m_out.clear();
        m_err.clear();
        m_exitCode = -1;
    }

    void cleanup()
    {
        m_platform.reset();
        m_dir.reset();
    }

    void createModeOnlyLogsIn_data()
    {
        QTest::addColumn<bool>("withoutDisplay");
        QTest::newRow("offscreen-asked") << false;
        // Neither a display nor a platform named: the tool must choose the offscreen one itself.
        QTest::newRow("no-display-at-all") << true;
    }

    void createModeOnlyLogsIn()
    {
        QFETCH(bool, withoutDisplay);
        QProcessEnvironment environment = toolEnvironment();
        if (withoutDisplay) {
            for (const QString &name : {u"QT_QPA_PLATFORM"_s, u"DISPLAY"_s, u"WAYLAND_DISPLAY"_s})
                environment.remove(name);
        } else {
            environment.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
        }
        writeConfig(configFor(m_platform->endpointUrl()).bytes());
        run({m_configPath}, environment);
        if (QTest::currentTestFailed())
            return;

        QCOMPARE(m_exitCode, 0);
        QCOMPARE(m_platform->callOperations(), QStringList {u"authenticatePlinthor"_s});
        const RecordedCall login = m_platform->calls().constFirst();
        QCOMPARE(login.text(u"loginR"_s), Compte);
        QCOMPARE(login.text(u"loginU"_s), Identifiant);
        QCOMPARE(login.text(u"passU"_s), Password);
        QVERIFY(!m_platform->currentQuote(sessionOf(login)).has_value());

        QVERIFY2(hasLine(u"^Configuration « .* » : OK \\(\\d+ ms\\)$"_s), qPrintable(m_out));
        QVERIFY2(hasLine(u"^Version de la configuration « 1 » : OK \\(\\d+ ms\\)$"_s), qPrintable(m_out));
        QVERIFY(m_lines.contains(
            u"Adresse du service : "_s + m_platform->endpointUrl().toString() + u" (clé Service/Adresse)"_s));
        QVERIFY2(hasLine(u"^Connexion \\(compte ACME, identifiant jeanne\\) : OK \\(\\d+ ms\\) ; "
                         u"jeton de session reçu \\(32 caractères, « [0-9a-f]{4}… »\\)$"_s),
            qPrintable(m_out));
        QCOMPARE(m_lines.constLast(), CreateModeSuccess);
    }

    void defaultEndpointThroughSystemProxy()
    {
        // Without Service/Adresse the tool talks to the platform's default host. An HTTP proxy on
        // 127.0.0.1, named as the system's, receives that call, so nothing leaves the machine.
        CapturingServer proxy;
        proxy.setHandler([](const CapturedRequest &request) {
            return CannedReply::xml(soapAnswer(SoapFixtures::operationOf(request), "string", "jeton-par-defaut-0001"));
        });
        QProcessEnvironment environment = toolEnvironment();
        environment.insert(u"http_proxy"_s, proxy.url().toString());
        writeConfig(configFor(QUrl()).bytes());
        run({m_configPath}, environment);
        if (QTest::currentTestFailed())
            return;

        QCOMPARE(m_exitCode, 0);
        QVERIFY2(m_lines.contains(u"Adresse du service : "_s + NS_quorvane_plinthor::DefaultEndpointUrl
                     + u" (adresse par défaut)"_s),
            qPrintable(m_out));
        QCOMPARE(proxy.requests().size(), 1);
        QCOMPARE(QString::fromUtf8(proxy.requests().constFirst().path), NS_quorvane_plinthor::DefaultEndpointUrl);
        const InspectedEnvelope sent = EnvelopeInspector::inspect(proxy.requests().constFirst().body);
        QVERIFY(!sent.bodyChildren.isEmpty());
        QCOMPARE(sent.operation().name, u"authenticatePlinthor"_s);
        QVERIFY(m_platform->calls().isEmpty());
        QVERIFY(!m_out.contains(u"jeton-par-defaut-0001"_s));
    }

    void reopenExistingQuote()
    {
        const QString reference = savedQuote();
        QVERIFY(!reference.isEmpty());
        m_platform->clearCalls();

        writeConfig(reopenFor(m_platform->endpointUrl(), reference.toUtf8()).set("Update", "DevisId", "7").bytes());
        run({m_configPath});
        if (QTest::currentTestFailed())
            return;

        QCOMPARE(m_exitCode, 0);
        QCOMPARE(
            m_platform->callOperations(), (QStringList {u"authenticatePlinthor"_s, u"open"_s, u"getUrlProject"_s}));
        const QList<RecordedCall> calls = m_platform->calls();
        QCOMPARE(calls.at(1).text(u"refQuorvane"_s), reference);
        // The record the session start sends.
        const RecordedParameter *project = calls.at(2).parameter(u"data"_s);
        QVERIFY(project);
        QCOMPARE(project->memberNames(), (QStringList {u"refProd"_s, u"refFourn"_s, u"idPos"_s}));
        QCOMPARE(project->memberValue(u"refProd"_s), u"PORTE_GAR"_s);
        QCOMPARE(project->memberValue(u"refFourn"_s), u"ZEMBREL44"_s);
        QCOMPARE(project->memberValue(u"idPos"_s), u"7"_s);

        QVERIFY(m_lines.contains(u"Mode : réouverture du devis « %1 » (ModeInsert=0)"_s.arg(reference)));
        QVERIFY2(hasLine(u"^Réouverture du devis « %1 » : OK \\(\\d+ ms\\)$"_s.arg(reference)), qPrintable(m_out));
        QVERIFY2(hasLine(u"^Adresse du configurateur \\(produit PORTE_GAR, fournisseur ZEMBREL44, idPos « 7 »\\) : "
                         u"OK \\(\\d+ ms\\)$"_s),
            qPrintable(m_out));

        // The page's address carries the session: it is shown, the token only by its first characters.
        const QString session = sessionOf(calls.at(2));
        QCOMPARE(session.size(), 32);
        QVERIFY2(!m_out.contains(session), qPrintable(m_out));
        QVERIFY2(hasLine(u"^Page du configurateur : http://127\\.0\\.0\\.1:\\d+/configurateur\\?session=%1…&refProd="
                         u"PORTE_GAR&refFourn=ZEMBREL44&idPos=7$"_s.arg(session.left(4))),
            qPrintable(m_out));
        QCOMPARE(m_lines.constLast(), Success);
    }

    void reopenUnknownReference()
    {
        writeConfig(reopenFor(m_platform->endpointUrl(), "DEV-999999").bytes());
        run({m_configPath});
        if (QTest::currentTestFailed())
            return;

        QCOMPARE(m_exitCode, 2);
        QCOMPARE(m_platform->callOperations(), (QStringList {u"authenticatePlinthor"_s, u"open"_s}));
        QVERIFY2(hasLine(u"^Réouverture du devis « DEV-999999 » : ÉCHEC \\(\\d+ ms\\)$"_s), qPrintable(m_out));
        QCOMPARE(m_lines.constLast(),
            u"Échec : le service n'a pas rouvert le devis « DEV-999999 » (open a répondu false) : référence "
            u"inconnue ou d'un autre compte."_s);
    }

    void configurationUnusable_data()
    {
        QTest::addColumn<QByteArray>("config"); // empty: no file at the path
        QTest::addColumn<QString>("lastLine");
        QTest::addColumn<QString>("connectorMessage"); // the box LoadConfig would have shown, if any
        QTest::addColumn<QString>("failedStep"); // %1: the file's path

        const QString notConfigured = u"Le configurateur Quorvane n'est pas configuré."_s;
        const QString invalidAddress = u"L'adresse du service Quorvane n'est pas valide."_s;
        const QString updateModule
            = u"Échec : Veuillez mettre à jour le module Quorvane. (version « %1 », attendue « 1 »)"_s;

        // Each file names a placeholder that the test replaces with the running platform's address.
        const QUrl live(u"http://live.invalid/"_s);
        QTest::newRow("missing-file") << QByteArray() << u"Échec : "_s + notConfigured << notConfigured
                                      << u"Configuration « %1 »"_s;
        QTest::newRow("empty-password") << configFor(live, QString()).bytes()
                                        << u"Échec : la configuration est incomplète : la clé "
                                           u"Utilisateur/MotDePasse est vide ou absente."_s
                                        << QString() << u"Configuration « %1 »"_s;
        QTest::newRow("no-account") << QByteArray(
            "[General]\r\nVersion=1\r\nFnsCode=AF\r\n[Utilisateur]\r\n"
            "Identifiant=jeanne\r\nMotDePasse=x\r\n[Service]\r\nAdresse=http://live.invalid/\r\n")
                                    << u"Échec : la configuration est incomplète : la clé Utilisateur/Compte est "
                                       u"vide ou absente."_s
                                    << QString() << u"Configuration « %1 »"_s;
        QTest::newRow("supplier-in-lower-case")
            << configFor(live).remove("General", "ModeInsert").set("General", "FnsCode", "af").bytes()
            << u"Échec : la configuration est incomplète : la clé General/FnsCode doit valoir « AF »."_s << QString()
            << u"Configuration « %1 »"_s;
        QTest::newRow("version-0") << configFor(live).remove("General", "ModeInsert").version("0").bytes()
                                   << updateModule.arg(u"0"_s) << QString() << u"Version de la configuration « 0 »"_s;
        QTest::newRow("version-absent")
            << configFor(live).remove("General", "ModeInsert").remove("General", "Version").bytes()
            << updateModule.arg(u"0"_s) << QString() << u"Version de la configuration « 0 »"_s;
        QTest::newRow("version-1.0") << configFor(live).remove("General", "ModeInsert").version("1.0").bytes()
                                     << updateModule.arg(u"1.0"_s) << QString()
                                     << u"Version de la configuration « 1.0 »"_s;
        QTest::newRow("ftp-address") << configFor(QUrl(u"ftp://127.0.0.1/ws"_s)).bytes()
                                     << u"Échec : "_s + invalidAddress << invalidAddress << u"Configuration « %1 »"_s;
        QTest::newRow("address-without-scheme")
            << configFor(QUrl(u"127.0.0.1/ws.php"_s)).bytes() << u"Échec : "_s + invalidAddress << invalidAddress
            << u"Configuration « %1 »"_s;
    }

    void configurationUnusable()
    {
        QFETCH(QByteArray, config);
        QFETCH(QString, lastLine);
        QFETCH(QString, connectorMessage);
        QFETCH(QString, failedStep);
        const QString step = failedStep.contains(u"%1"_s) ? failedStep.arg(m_configPath) : failedStep;

        // Every file names the running platform, so that a step taken too far would show in its journal.
        const QByteArray live = m_platform->endpointUrl().toEncoded();
        config.replace("http://live.invalid/", live);
        if (!config.isEmpty())
            writeConfig(config);
        run({m_configPath});
        if (QTest::currentTestFailed())
            return;

        QCOMPARE(m_exitCode, 1);
        QCOMPARE(m_lines.constLast(), lastLine);
        QVERIFY2(hasLine(u"^"_s + QRegularExpression::escape(step) + u" : ÉCHEC \\(\\d+ ms\\)$"_s), qPrintable(m_out));
        if (connectorMessage.isEmpty())
            QVERIFY(!m_out.contains(u"Message du connecteur"_s));
        else
            QVERIFY(m_lines.contains(u"Message du connecteur : "_s + connectorMessage));
        QVERIFY(m_platform->calls().isEmpty());
        QCOMPARE(m_platform->rejectedRequestCount(), 0);
    }

    void unreadableConfiguration()
    {
        // A folder at the path: the file's reader raises, and the tool says why in one line.
        QVERIFY(QDir(m_dir->path()).mkdir(u"quorvane.ini"_s));
        run({m_configPath});
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(m_exitCode, 1);
        QVERIFY2(
            m_lines.constLast().startsWith(u"Échec : la configuration ne peut pas être lue : "_s), qPrintable(m_out));
        QVERIFY(m_lines.constLast().contains(m_configPath));
    }

    void serviceFails_data()
    {
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("reachable");
        QTest::addColumn<QStringList>("reasonParts");

        QTest::newRow("wrong-password")
            << WrongPassword << true
            << QStringList {u"Échec : Identification refusée : compte, identifiant ou mot de passe incorrect."_s,
                   u"(faute du service FailureType, code 12"_s};
        QTest::newRow("unreachable-endpoint")
            << Password << false << QStringList {u"Échec : erreur de transport : "_s, u"la connexion a été refusée."_s};
    }

    void serviceFails()
    {
        QFETCH(QString, password);
        QFETCH(bool, reachable);
        QFETCH(QStringList, reasonParts);

        QUrl endpoint = m_platform->endpointUrl();
        if (!reachable) {
            endpoint.setPort(LoopbackPort::unused());
        }
        writeConfig(reopenFor(endpoint, "DEV-000001", password).bytes());
        run({m_configPath});
        if (QTest::currentTestFailed())
            return;

        QCOMPARE(m_exitCode, 2);
        QVERIFY2(
            hasLine(u"^Connexion \\(compte ACME, identifiant jeanne\\) : ÉCHEC \\(\\d+ ms\\)$"_s), qPrintable(m_out));
        for (const QString &part : reasonParts)
            QVERIFY2(m_lines.constLast().contains(part), qPrintable(m_lines.constLast()));
        QVERIFY2(!m_out.contains(password), qPrintable(m_out));
        // No step after a failed login.
        QCOMPARE(m_platform->callOperations(), reachable ? QStringList {u"authenticatePlinthor"_s} : QStringList());
    }

    void badConfiguratorAddress_data()
    {
        QTest::addColumn<QByteArray>("url");
        QTest::addColumn<QString>("lastLine");

        const QString notWeb
            = u"Échec : l'adresse du configurateur reçue du service n'est pas une adresse web (http ou https) : « %1 »."_s;
        QTest::newRow("empty") << QByteArray() << u"Échec : le service a répondu une adresse de configurateur vide."_s;
        QTest::newRow("javascript") << "javascript:alert(1)"_ba << notWeb.arg(u"javascript:alert(1)"_s);
        QTest::newRow("local-file") << "file:///etc/passwd"_ba << notWeb.arg(u"file:///etc/passwd"_s);
        QTest::newRow("no-host") << "http:///configurateur"_ba << notWeb.arg(u"http:///configurateur"_s);
    }

    void badConfiguratorAddress()
    {
        QFETCH(QByteArray, url);
        QFETCH(QString, lastLine);

        CapturingServer server;
        server.setHandler([url](const CapturedRequest &request) { return reopenWithUrl(request, url); });
        writeConfig(reopenFor(server.url(u"/ws.php"_s), "DEV-000001").bytes());
        run({m_configPath});
        if (QTest::currentTestFailed())
            return;

        QCOMPARE(m_exitCode, 2);
        QCOMPARE(server.requests().size(), 3);
        QVERIFY2(hasLine(u"^Adresse du configurateur .* : ÉCHEC \\(\\d+ ms\\)$"_s), qPrintable(m_out));
        QCOMPARE(m_lines.constLast(), lastLine);
    }

    void secretsInServiceTextsAreMasked_data()
    {
        QTest::addColumn<QString>("secret");
        QTest::addColumn<bool>("inAddress");
        QTest::addColumn<QByteArray>("faultText"); // the faultstring as it is on the wire, @ standing for the secret
        QTest::addColumn<QString>("shown"); // what the last line shows instead

        // A service that quotes the password back in its fault.
        QTest::newRow("fault-quotes-password") << Password << false << "Le mot de passe @ est refus\xc3\xa9."_ba
                                               << u"Le mot de passe ******** est refusé."_s;
        // A fault that echoes the request: the password as the request's XML wrote it.
        QTest::newRow("fault-echoes-the-request-escaped")
            << u"Mot<2>&\"Passe'"_s << false
            << "Requ\xc3\xaate refus\xc3\xa9"
               "e : &lt;passU&gt;Mot&amp;lt;2&amp;gt;&amp;amp;&amp;quot;Passe&amp;apos;&lt;/passU&gt;"_ba
            << u"Requête refusée : <passU>********</passU>"_s;
        // Its blanks collapsed into one, as every line is.
        QTest::newRow("blanks-collapsed")
            << u"Mot  de\tPasse"_s << false << "Refus de @ ici."_ba << u"Refus de ******** ici."_s;
        // A user and password in the address: the transport's message names the address without the password.
        QTest::newRow("password-in-address")
            << u"Cle2Acces"_s << true << QByteArray() << u"« http://integrateur@127.0.0.1"_s;
        QTest::newRow("percent-encoded-in-address")
            << u"Cl\u00e9@Acc\u00e8s 1"_s << true << QByteArray() << u"« http://integrateur@127.0.0.1"_s;
    }

    void secretsInServiceTextsAreMasked()
    {
        QFETCH(QString, secret);
        QFETCH(bool, inAddress);
        QFETCH(QByteArray, faultText);
        QFETCH(QString, shown);

        CapturingServer server;
        const QByteArray onTheWire = QByteArray(faultText).replace("@", secret.toUtf8());
        server.setHandler([onTheWire](const CapturedRequest &) {
            return CannedReply::xml(
                "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                "<SOAP-ENV:Envelope xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\"><SOAP-ENV:Body>"
                "<SOAP-ENV:Fault><faultcode>SOAP-ENV:Server</faultcode><faultstring>"
                    + onTheWire + "</faultstring></SOAP-ENV:Fault></SOAP-ENV:Body></SOAP-ENV:Envelope>\n",
                500);
        });
        QUrl endpoint = server.url(u"/ws.php"_s);
        if (inAddress) {
            endpoint.setPort(LoopbackPort::unused());
            endpoint.setUserName(u"integrateur"_s);
            endpoint.setPassword(secret);
        }
        writeConfig(configFor(endpoint, inAddress ? Password : secret).bytes());
        run({m_configPath});
        if (QTest::currentTestFailed())
            return;

        QCOMPARE(m_exitCode, 2);
        QVERIFY2(!m_out.contains(secret), qPrintable(m_out));
        QVERIFY2(!m_out.contains(QString::fromLatin1(QUrl::toPercentEncoding(secret))), qPrintable(m_out));
        QVERIFY2(!m_out.contains(secret.simplified()), qPrintable(m_out));
        QVERIFY2(m_lines.constLast().contains(shown), qPrintable(m_lines.constLast()));
        if (inAddress)
            QVERIFY(m_lines.contains(
                u"Adresse du service : http://integrateur@127.0.0.1:%1/ws.php (clé Service/Adresse)"_s.arg(
                    endpoint.port())));
    }

    // What the service writes (a status line, a Location header, a fault, an address) is printed as text: a
    // reason phrase in UTF-8 is read as such, and no control character reaches the terminal.
    void serverTextsArePrintedSafely_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("reason");
        QTest::addColumn<QByteArray>("location");
        QTest::addColumn<QByteArray>("faultText"); // a fault to the login, when not empty
        QTest::addColumn<QByteArray>("configuratorUrl"); // the whole session, when not empty
        QTest::addColumn<QString>("printed"); // a line of the output; %1: the endpoint

        QTest::newRow("redirect-with-escape-sequences")
            << 302 << QByteArray("Found\x1b[2J") << QByteArray("https://a.example/\x1b]0;titre\x07") << QByteArray()
            << QByteArray()
            << u"Échec : erreur de transport : Le service web « %1 » a répondu par une redirection HTTP 302 "
               u"(Found\\x1b[2J) vers « https://a.example/\\x1b]0;titre\\x07 », qui n'est pas suivie."_s;
        QTest::newRow("reason-in-utf8") << 503 << QByteArray("\xc3\x89t\xc3\xa9 indisponible\x07") << QByteArray()
                                        << QByteArray() << QByteArray()
                                        << u"Échec : erreur de transport : Le service web « %1 » a répondu par une "
                                           u"erreur HTTP 503 (Été indisponible\\x07)."_s;
        QTest::newRow("fault-with-c1-controls")
            << 500 << QByteArray() << QByteArray() << "Panne " + Csi + "2J " + RightToLeft + "fdp.exe" << QByteArray()
            << u"Échec : faute SOAP SOAP-ENV:Server : Panne \\x9b2J \\u202efdp.exe"_s;
        QTest::newRow("configurator-address-with-controls")
            << 200 << QByteArray() << QByteArray() << QByteArray()
            << "http://127.0.0.1:1/configurateur?x=" + Csi + "2J" + RightToLeft
            << u"Page du configurateur : http://127.0.0.1:1/configurateur?x=\\x9b2J\\u202e"_s;
    }

    void serverTextsArePrintedSafely()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, reason);
        QFETCH(QByteArray, location);
        QFETCH(QByteArray, faultText);
        QFETCH(QByteArray, configuratorUrl);
        QFETCH(QString, printed);

        CapturingServer server;
        server.setHandler([=](const CapturedRequest &request) {
            if (!configuratorUrl.isEmpty())
                return reopenWithUrl(request, configuratorUrl);
            CannedReply reply = CannedReply::xml(
                "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                "<SOAP-ENV:Envelope xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\"><SOAP-ENV:Body>"
                "<SOAP-ENV:Fault><faultcode>SOAP-ENV:Server</faultcode><faultstring>"
                    + faultText + "</faultstring></SOAP-ENV:Fault></SOAP-ENV:Body></SOAP-ENV:Envelope>\n",
                status);
            if (faultText.isEmpty()) {
                reply.reason = reason;
                reply.headers = {{"Content-Type", "text/html"}};
                if (!location.isEmpty())
                    reply.headers.append({"Location", location});
                reply.body = "<html><body>Non</body></html>";
            }
            return reply;
        });
        const QUrl endpoint = server.url(u"/ws.php"_s);
        writeConfig(reopenFor(endpoint, "DEV-000001").bytes());
        run({m_configPath});
        if (QTest::currentTestFailed())
            return;

        QCOMPARE(m_exitCode, configuratorUrl.isEmpty() ? 2 : 0);
        const QString line = printed.contains(u"%1"_s) ? printed.arg(endpoint.toString()) : printed;
        QVERIFY2(m_lines.contains(line), qPrintable(m_out));
        for (const QChar c : std::as_const(m_out)) {
            const bool control = c.category() == QChar::Other_Control && c != u'\n';
            const bool bidi = (c >= QChar(0x202A) && c <= QChar(0x202E)) || (c >= QChar(0x2066) && c <= QChar(0x2069));
            QVERIFY2(!control && !bidi, qPrintable(u"U+%1 printed"_s.arg(c.unicode(), 4, 16, QChar(u'0'))));
        }
    }

    // However long a secret, no line shows it and nothing is said about it on the error output.
    void longSecretsAreMasked_data()
    {
        QTest::addColumn<QString>("token"); // answered by the login; empty: the login fails
        QTest::addColumn<QString>("password");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QStringList>("lines"); // patterns of lines that must be printed

        QString token;
        for (int i = 0; token.size() < 1200; ++i)
            token += u"0123456789abcdef"_s.at((i * 7 + i / 16) % 16);
        QTest::newRow("token-of-1200-characters-in-the-page-address")
            << token << Password << 0
            << QStringList {
                   u"^Connexion \\(compte ACME, identifiant jeanne\\) : OK \\(\\d+ ms\\) ; jeton de session reçu "
                   u"\\(1200 caractères, « 07e5… »\\)$"_s,
                   u"^Page du configurateur : http://127\\.0\\.0\\.1:1/configurateur\\?session=07e5…&refProd="
                   u"PORTE_GAR$"_s};
        QString password;
        for (int i = 0; password.size() < 1500; ++i)
            password += u"Mot2Passe;Diag-é"_s.at((i * 5 + i / 16) % 16);
        QTest::newRow("password-of-1500-characters-echoed-by-a-fault")
            << QString() << password << 2
            << QStringList {u"^Échec : faute SOAP SOAP-ENV:Server : Le mot de passe \\*{8} est refusé\\.$"_s};
    }

    void longSecretsAreMasked()
    {
        QFETCH(QString, token);
        QFETCH(QString, password);
        QFETCH(int, exitCode);
        QFETCH(QStringList, lines);

        CapturingServer server;
        server.setHandler([token, password](const CapturedRequest &request) {
            if (token.isEmpty())
                return CannedReply::xml(
                    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                    "<SOAP-ENV:Envelope xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\"><SOAP-ENV:Body>"
                    "<SOAP-ENV:Fault><faultcode>SOAP-ENV:Server</faultcode><faultstring>Le mot de passe "
                        + password.toUtf8()
                        + " est refus\xc3\xa9.</faultstring></SOAP-ENV:Fault></SOAP-ENV:Body></SOAP-ENV:Envelope>\n",
                    500);
            const QByteArray operation = SoapFixtures::operationOf(request);
            if (operation == "authenticatePlinthor")
                return CannedReply::xml(soapAnswer(operation, "string", token.toUtf8()));
            return reopenWithUrl(
                request, "http://127.0.0.1:1/configurateur?session=" + token.toUtf8() + "&amp;refProd=PORTE_GAR");
        });
        writeConfig(reopenFor(server.url(u"/ws.php"_s), "DEV-000001", password).bytes());
        run({m_configPath});
        if (QTest::currentTestFailed())
            return;

        QCOMPARE(m_exitCode, exitCode);
        for (const QString &line : std::as_const(lines))
            QVERIFY2(hasLine(line), qPrintable(m_out));
        const QString secret = token.isEmpty() ? password : token;
        QVERIFY2(!m_out.contains(secret) && !m_err.contains(secret), qPrintable(m_out.left(2000)));
        QVERIFY2(m_err.size() < 1000, qPrintable(m_err.left(1000)));
    }

    // A service's megabytes are cut to one readable line.
    void longServiceTextsAreCut()
    {
        CapturingServer server;
        server.setHandler([](const CapturedRequest &) {
            return CannedReply::xml(
                "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                "<SOAP-ENV:Envelope xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\"><SOAP-ENV:Body>"
                "<SOAP-ENV:Fault><faultcode>SOAP-ENV:Server</faultcode><faultstring>Panne "
                    + QByteArray(5 * 1024 * 1024, 'x')
                    + "</faultstring></SOAP-ENV:Fault></SOAP-ENV:Body></SOAP-ENV:Envelope>\n",
                500);
        });
        writeConfig(configFor(server.url(u"/ws.php"_s)).bytes());
        run({m_configPath});
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(m_exitCode, 2);
        QVERIFY2(m_out.size() < 20000, qPrintable(QString::number(m_out.size())));
        for (const QString &line : std::as_const(m_lines))
            QVERIFY2(line.size() <= 1001, qPrintable(line.left(80)));
        QVERIFY2(m_lines.constLast().startsWith(u"Échec : faute SOAP SOAP-ENV:Server : Panne xxx"_s),
            qPrintable(m_lines.constLast().left(80)));
        QVERIFY(m_lines.constLast().endsWith(u"…"_s));
    }

    void wrongArguments_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("none") << QStringList();
        QTest::newRow("two-files") << QStringList {u"a.ini"_s, u"b.ini"_s};
    }

    void wrongArguments()
    {
        QFETCH(QStringList, arguments);
        run(arguments);
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(m_exitCode, 1);
        QCOMPARE(m_lines,
            (QStringList {u"Usage : zembrel-diag CONFIG.ini | --version"_s,
                u"Échec : indiquez un et un seul fichier de configuration."_s}));
    }

    // The version alone, and the same version at the head of every report.
    void versionIsPrinted()
    {
        run({u"--version"_s});
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(m_exitCode, 0);
        QCOMPARE(m_lines, QStringList {u"zembrel-diag " ZEMBREL_VERSION ""_s});
        run({m_configPath + u".absent"_s});
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(m_lines.constFirst(), u"Diagnostic du connecteur Quorvane " ZEMBREL_VERSION ""_s);
    }

private:
    void writeConfig(const QByteArray &text) { QVERIFY(TestFiles::write(m_configPath, text)); }

    // Runs the tool to its end, serving the in-process platform meanwhile.
    void run(const QStringList &arguments, const QProcessEnvironment &environment = toolEnvironment())
    {
        QProcess process;
        process.setProcessEnvironment(environment);
        QSignalSpy finished(&process, &QProcess::finished);
        process.start(QStringLiteral(ZEMBREL_DIAG_PATH), arguments);
        QVERIFY2(process.waitForStarted(), qPrintable(process.errorString()));
        QTRY_VERIFY_WITH_TIMEOUT(finished.count() == 1, 60000);
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        m_exitCode = process.exitCode();
        m_out = QString::fromUtf8(process.readAllStandardOutput());
        m_err = QString::fromUtf8(process.readAllStandardError());
        m_lines = m_out.split(u'\n', Qt::SkipEmptyParts);
        QVERIFY2(!m_lines.isEmpty(), qPrintable(m_err));
        // Whatever the run, the password is never printed.
        QVERIFY2(!m_out.contains(Password) && !m_err.contains(Password), qPrintable(m_out));
    }

    bool hasLine(const QString &pattern) const
    {
        const QRegularExpression expression(pattern);
        return std::any_of(m_lines.cbegin(), m_lines.cend(),
            [&expression](const QString &line) { return expression.match(line).hasMatch(); });
    }

    static QString sessionOf(const RecordedCall &call) { return call.text(u"session"_s); }

    // A quote saved on the platform for the test account, made through the connector's own proxy.
    QString savedQuote()
    {
        const NS_quorvane_plinthor::_di_QuorvanePortType service
            = NS_quorvane_plinthor::MakeQuorvaneProxy(false, m_platform->endpointUrl().toString());
        if (!service)
            return QString();
        const QString session = service->authenticatePlinthor(Compte, Identifiant, Password);
        service->createDocument(session);
        return service->save(session);
    }

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<QuorvanePlatform> m_platform;
    QString m_configPath;
    int m_exitCode = -1;
    QString m_out;
    QString m_err;
    QStringList m_lines;
};

QTEST_GUILESS_MAIN(TestDiag)
#include "tst_diag.moc"
