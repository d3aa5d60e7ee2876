// ConfigurateurZembrel tests: the diagnostics tool, run as a process against the local platform.
// SPDX-License-Identifier: MIT
#include "QuorvaneContract.h"
#include "service/quorvane_plinthor.h"
#include "simulator/QuorvanePlatform.h"
#include "tests/support/CapturingServer.h"
#include "tests/support/ConfigBuilder.h"
#include "tests/support/EnvelopeInspector.h"
#include "tests/support/LoopbackPort.h"
#include "tests/support/SoapFixtures.h"
#include "tests/support/TestCertificates.h"
#include "tests/support/TestFiles.h"
#include "tests/support/TlsFrontServer.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <memory>

using namespace Qt::Literals::StringLiterals;

namespace {

// The one account that `init` registers on the in-process platform and that `configFor` writes
// into each file it builds. Many expected lines spell "ACME" and "jeanne" out inside patterns, so
// changing either value means changing those patterns too.
const QString Compte = u"ACME"_s;
const QString Identifiant = u"jeanne"_s;
// With a ';': the file's reader keeps it as part of the value.
const QString Password = u"Mot2Passe;Diag"_s;
// Not registered on the platform, so a login with it is refused. `run` looks for `Password` alone
// in the output, which is why the tests that use this value search for it themselves.
const QString WrongPassword = u"Faux2Passe"_s;
// The last line of a reopening whose steps all pass, compared whole. It is written with plain
// spaces, as are the other expected texts, because `run` turns the tool's no-break spaces into
// plain ones before anything is compared.
const QString Success = u"Résultat : toutes les étapes ont réussi."_s;
// The last line in creation mode without --complet, where the run ends after the login although
// nothing failed. It differs from `Success` so that a report that stopped early by design cannot
// pass for a full one.
const QString CreateModeSuccess
    = u"Résultat : connexion réussie ; en mode création le diagnostic s'arrête là, sans créer de document "
      u"(--complet essaie toute la suite de création sur un devis d'essai)."_s;
// The first of the two lines printed for wrong arguments. `wrongArguments` compares the whole
// output, so a new option added to this line must be added here as well.
const QString Usage = u"Utilisation : zembrel-diag [--json] [--complet] CONFIG.ini | [--json] --retour FICHIER | "
                      u"--version | --help"_s;

// A C1 control (CSI, which some terminals obey as ESC [) and a right-to-left override, in UTF-8.
const QByteArray Csi = "\xc2\x9b";
const QByteArray RightToLeft = "\xe2\x80\xae";

// A file for the test account in creation mode, aimed at `endpoint` unless it is empty.
ConfigBuilder configFor(const QUrl &endpoint, const QString &password = Password)
{
    // Creation mode is the starting point for nearly every file. Callers chain further changes on
    // the returned builder, removing a key or setting another value, and take the text with
    // `bytes()` at the end.
    ConfigBuilder config;
    config.modeInsert("1").account(Compte.toUtf8(), Identifiant.toUtf8(), password.toUtf8());
    if (!endpoint.isEmpty())
        config.endpoint(endpoint);
    // Returned by value, so each test row changes its own builder. With an empty `endpoint` no
    // address has been set, which the default-address test relies on, and which the address rows
    // use before writing a malformed address as raw text.
    return config;
}

// The same in reopening mode, for the quote `devisRef`.
ConfigBuilder reopenFor(const QUrl &endpoint, const QByteArray &devisRef, const QString &password = Password)
{
    // Starts from the creation file and then sets ModeInsert again, from 1 to 0. Account and
    // address are therefore written in one place for both modes.
    ConfigBuilder config = configFor(endpoint, password);
    config.modeInsert("0").set("Update", "DevisRef", devisRef);
    return config;
}

// An answer as the platform's SOAP server writes it, for the operations that a canned server plays.
QByteArray soapAnswer(const QByteArray &operation, const QByteArray &type, const QByteArray &value)
{
    // `value` goes between the tags as it stands, without XML escaping. A caller whose value holds
    // an ampersand must escape it first: `longSecretsAreMasked` passes `&amp;refProd` so that the
    // tool reads `&refProd`.
    return SoapFixtures::answer(operation, "<return xsi:type=\"xsd:" + type + "\">" + value + "</return>",
        QString::fromUtf16(QuorvaneContract::TypeNamespace).toUtf8());
}

// Plays a login, an open that succeeds and the given configurator address.
CannedReply reopenWithUrl(const CapturedRequest &request, const QByteArray &url)
{
    // The operation is read from the request itself and not from a counter, so the replies do not
    // depend on the order of the calls. The same name then goes into the answer.
    const QByteArray operation = SoapFixtures::operationOf(request);
    // A made-up token of 32 characters. Nothing checks it on the later calls; it just has to be a
    // non-empty string for the session to go on.
    if (operation == "authenticatePlinthor")
        return CannedReply::xml(soapAnswer(operation, "string", "0123456789abcdef0123456789abcdef"));
    if (operation == "open")
        return CannedReply::xml(soapAnswer(operation, "boolean", "true"));
    // The address under test, put into the XML unescaped. It may be empty or hold control
    // characters, since the rows that use this function are about what the tool makes of such an
    // address.
    if (operation == "getUrlProject")
        return CannedReply::xml(soapAnswer(operation, "string", url));
    // Any other operation is answered with status 500, so a call the tool was not expected to make
    // turns into a failure of the run instead of passing unnoticed.
    return CannedReply::xml("unexpected " + operation, 500);
}

// The child's environment: no proxy of the machine between the tool and 127.0.0.1.
QProcessEnvironment toolEnvironment()
{
    // Starts from the machine's own environment, so that the child still finds its libraries and
    // system settings, and takes out just the proxy variables.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // `no_proxy` goes too. Left in place, an exemption set on the machine could make the tool
    // bypass the proxy that `defaultEndpointThroughSystemProxy` and `proxyAskingForAPassword` set
    // up.
    for (const QString &name : {u"http_proxy"_s, u"https_proxy"_s, u"all_proxy"_s, u"no_proxy"_s}) {
        environment.remove(name);
        // Environment names are case-sensitive outside Windows, and both spellings are in use, so
        // `http_proxy` and `HTTP_PROXY` are removed separately.
        environment.remove(name.toUpper());
    }
    return environment;
}

} // namespace

// Runs the tool as a child process, once or more per test, and judges it by its exit code, its
// printed lines and the calls it made. Qt Test calls `init` and `cleanup` around each data row, so
// each row has its own folder, platform and port. A test writes a file, calls `run`, then reads
// the `m_` fields that `run` fills. Since QVERIFY inside a helper returns from the helper alone, a
// test must ask `currentTestFailed` after `run` before it trusts those fields. The expected exit
// codes are 0 for success, 1 for arguments or configuration, 2 for the service and 3 for a
// hand-off file.
class TestDiag : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // A new platform for each row means that quote numbers start again, which the rows expecting
    // "DEV-000001" depend on, and that the journal of calls is empty before the tool starts.
    void init()
    {
        // Replacing the pointer deletes the folder of an earlier row, if one is left, along with
        // its files. A row without a configuration file therefore cannot find one written by
        // another row.
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        m_configPath = m_dir->filePath(u"quorvane.ini"_s);
        m_platform = std::make_unique<QuorvanePlatform>();
        m_platform->addAccount(Compte, Identifiant, Password);
        // Zero means that no port could be opened. Going on would make later rows fail with
        // connection errors that say nothing of the cause.
        QVERIFY(m_platform->listen() != 0);
        m_out.clear();
        m_err.clear();
        // A value that no test expects, so a run that ended before its exit code was read cannot
        // be taken for a success.
        m_exitCode = -1;
    }

    // Qt Test calls this after a failed row as well, so neither the listening port nor the folder
    // outlives the row that made them.
    void cleanup()
    {
        m_platform.reset();
        m_dir.reset();
    }

    // Qt Test pairs a function with the `_data` function of the same name and runs it once for
    // each row. The two rows here share all their expectations and differ by the child's
    // environment.
    void createModeOnlyLogsIn_data()
    {
        QTest::addColumn<bool>("withoutDisplay");
        QTest::newRow("offscreen-asked") << false;
        // Neither a display nor a platform named: the tool must choose the offscreen one itself.
        QTest::newRow("no-display-at-all") << true;
    }

    // In creation mode without --complet the tool must log in and go no further, so that a
    // diagnosis leaves no document behind. The journal of the platform proves it, not the tool's
    // own words.
    void createModeOnlyLogsIn()
    {
        QFETCH(bool, withoutDisplay);
        QProcessEnvironment environment = toolEnvironment();
        if (withoutDisplay) {
            // All three must go. With any one left from the machine that runs the tests, the tool
            // could find a display or a platform by itself and its own choice would not be tested.
            for (const QString &name : {u"QT_QPA_PLATFORM"_s, u"DISPLAY"_s, u"WAYLAND_DISPLAY"_s})
                environment.remove(name);
        } else {
            // Set explicitly, so that this row does not depend on whether the test machine has a
            // display.
            environment.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
        }
        writeConfig(configFor(m_platform->endpointUrl()).bytes());
        run({m_configPath}, environment);
        if (QTest::currentTestFailed())
            return;

        QCOMPARE(m_exitCode, 0);
        // The whole list is compared, so a `createDocument` or any other call after the login
        // fails here.
        QCOMPARE(m_platform->callOperations(), QStringList {u"authenticatePlinthor"_s});
        const RecordedCall login = m_platform->calls().constFirst();
        // The values as the platform received them. The password holds a ';', so this also shows
        // that the file's reader did not cut it there: "Mot2Passe;Diag" arrives whole.
        QCOMPARE(login.text(u"loginR"_s), Compte);
        QCOMPARE(login.text(u"loginU"_s), Identifiant);
        QCOMPARE(login.text(u"passU"_s), Password);
        QVERIFY(!m_platform->currentQuote(sessionOf(login)).has_value());

        // The path and the duration change with each run, so the pattern leaves both open. The
        // anchors matter: without them a longer line with more text after the duration would match
        // too.
        QVERIFY2(hasLine(u"^Configuration « .* » : OK \\(\\d+ ms\\)$"_s), qPrintable(m_out));
        QVERIFY2(hasLine(u"^Version de la configuration « 1 » : OK \\(\\d+ ms\\)$"_s), qPrintable(m_out));
        QVERIFY(m_lines.contains(
            u"Adresse du service : "_s + m_platform->endpointUrl().toString() + u" (clé Service/Adresse)"_s));
        // The token is reported by its length and its first four characters. That is enough to see
        // that one came, while the 28 others stay hidden.
        QVERIFY2(hasLine(u"^Connexion \\(compte ACME, identifiant jeanne\\) : OK \\(\\d+ ms\\) ; "
                         u"jeton de session reçu \\(32 caractères, « [0-9a-f]{4}… »\\)$"_s),
            qPrintable(m_out));
        QCOMPARE(m_lines.constLast(), CreateModeSuccess);
    }

    // Covers a file that names no address. The expected address comes from the generated constant,
    // so the test follows it if the contract changes.
    void defaultEndpointThroughSystemProxy()
    {
        // Without Service/Adresse the tool talks to the platform's default host. An HTTP proxy on
        // 127.0.0.1, named as the system's, receives that call, so nothing leaves the machine.
        CapturingServer proxy;
        // Stands for the service as well as for the proxy: it answers the login itself and passes
        // nothing on.
        proxy.setHandler([](const CapturedRequest &request) {
            return CannedReply::xml(soapAnswer(SoapFixtures::operationOf(request), "string", "jeton-par-defaut-0001"));
        });
        QProcessEnvironment environment = toolEnvironment();
        // Added after `toolEnvironment` has removed the machine's own proxies, so this is the one
        // the tool finds as the system's.
        environment.insert(u"http_proxy"_s, proxy.url().toString());
        writeConfig(configFor(QUrl()).bytes());
        run({m_configPath}, environment);
        if (QTest::currentTestFailed())
            return;

        QCOMPARE(m_exitCode, 0);
        QVERIFY2(m_lines.contains(u"Adresse du service : "_s + NS_quorvane_plinthor::DefaultEndpointUrl
                     + u" (adresse par défaut)"_s),
            qPrintable(m_out));
        QVERIFY2(m_lines.contains(u"Proxy : 127.0.0.1:%1 (réglages du système)"_s.arg(proxy.url().port())),
            qPrintable(m_out));
        QCOMPARE(proxy.requests().size(), 1);
        // A client sends an HTTP proxy the full address in the request line, not just the path.
        // Comparing it with the default address therefore checks scheme, host and path at once.
        QCOMPARE(QString::fromUtf8(proxy.requests().constFirst().path), NS_quorvane_plinthor::DefaultEndpointUrl);
        const InspectedEnvelope sent = EnvelopeInspector::inspect(proxy.requests().constFirst().body);
        // Checked first, because `operation()` below has no meaning for an envelope with an empty
        // body.
        QVERIFY(!sent.bodyChildren.isEmpty());
        QCOMPARE(sent.operation().name, u"authenticatePlinthor"_s);
        // The row's own platform is listening too, and the tool must not have found its way to it.
        QVERIFY(m_platform->calls().isEmpty());
        // The token is 21 characters long here, not 32, and must be hidden all the same.
        QVERIFY(!m_out.contains(u"jeton-par-defaut-0001"_s));
    }

    // The full path of a reopening: login, `open`, then `getUrlProject`. The quote must exist
    // beforehand, so the test first saves one through the connector's own client code.
    void reopenExistingQuote()
    {
        // An empty reference means that the preparation failed. Stopping here keeps that apart
        // from a failure of the tool.
        const QString reference = savedQuote();
        QVERIFY(!reference.isEmpty());
        // `savedQuote` made calls of its own on this platform. Without this line they would stand
        // at the head of the journal and the indexes 1 and 2 used below would point at them.
        m_platform->clearCalls();

        // DevisId is the position in the quote. It must come back as `idPos` in the third call, in
        // the step's line and in the page's address, which is why the value 7 appears in all three
        // expectations.
        writeConfig(reopenFor(m_platform->endpointUrl(), reference.toUtf8()).set("Update", "DevisId", "7").bytes());
        run({m_configPath});
        if (QTest::currentTestFailed())
            return;

        QCOMPARE(m_exitCode, 0);
        // Order matters as much as content: `open` needs the session from the login, and the
        // address is asked for once the quote is open.
        QCOMPARE(
            m_platform->callOperations(), (QStringList {u"authenticatePlinthor"_s, u"open"_s, u"getUrlProject"_s}));
        const QList<RecordedCall> calls = m_platform->calls();
        QCOMPARE(calls.at(1).text(u"refQuorvane"_s), reference);
        // The record the session start sends.
        const RecordedParameter *project = calls.at(2).parameter(u"data"_s);
        // The parameter may be missing from the call, and the next lines read through the pointer.
        QVERIFY(project);
        // Names are compared as an ordered list, so an extra member, a missing one or a changed
        // order fails.
        QCOMPARE(project->memberNames(), (QStringList {u"refProd"_s, u"refFourn"_s, u"idPos"_s}));
        QCOMPARE(project->memberValue(u"refProd"_s), u"PORTE_GAR"_s);
        QCOMPARE(project->memberValue(u"refFourn"_s), u"ZEMBREL44"_s);
        QCOMPARE(project->memberValue(u"idPos"_s), u"7"_s);

        QVERIFY(m_lines.contains(u"Mode : réouverture du devis « %1 » (ModeInsert=0)"_s.arg(reference)));
        QVERIFY(m_lines.contains(u"Proxy : aucun, connexion directe"_s));
        QVERIFY2(hasLine(u"^Réouverture du devis « %1 » : OK \\(\\d+ ms\\)$"_s.arg(reference)), qPrintable(m_out));
        QVERIFY2(hasLine(u"^Adresse du configurateur \\(getUrlProject, produit PORTE_GAR, fournisseur ZEMBREL44, "
                         u"idPos « 7 »\\) : OK \\(\\d+ ms\\)$"_s),
            qPrintable(m_out));

        // The page's address carries the session: it is shown, the token only by its first characters.
        const QString session = sessionOf(calls.at(2));
        // Makes the next two checks mean something. An empty session would be "contained" in any
        // output, and `left(4)` would give an empty prefix to the pattern.
        QCOMPARE(session.size(), 32);
        QVERIFY2(!m_out.contains(session), qPrintable(m_out));
        // The port is left open, while the rest of the address is fixed. The token shows as its
        // first four characters and an ellipsis, and the other parameters stay readable.
        QVERIFY2(hasLine(u"^Page du configurateur : http://127\\.0\\.0\\.1:\\d+/configurateur\\?session=%1…&refProd="
                         u"PORTE_GAR&refFourn=ZEMBREL44&idPos=7$"_s.arg(session.left(4))),
            qPrintable(m_out));
        QCOMPARE(m_lines.constLast(), Success);
    }

    // The platform of this row has no saved quote at all, so the reference is unknown. `open`
    // answers false, which is a normal answer and not a fault, and the tool must still treat it as
    // a failure.
    void reopenUnknownReference()
    {
        writeConfig(reopenFor(m_platform->endpointUrl(), "DEV-999999").bytes());
        run({m_configPath});
        if (QTest::currentTestFailed())
            return;

        QCOMPARE(m_exitCode, 2);
        // The list ends with `open`: asking for the configurator's address after a refused
        // reopening would be a step too far.
        QCOMPARE(m_platform->callOperations(), (QStringList {u"authenticatePlinthor"_s, u"open"_s}));
        QVERIFY2(hasLine(u"^Réouverture du devis « DEV-999999 » : ÉCHEC \\(\\d+ ms\\)$"_s), qPrintable(m_out));
        QCOMPARE(m_lines.constLast(),
            u"Échec : le service n'a pas rouvert le devis « DEV-999999 » (open a répondu false) : référence "
            u"inconnue ou d'un autre compte."_s);
    }

    // Files that must stop the tool before it contacts the service. Each row gives the exact last
    // line, the message the connector would have shown in a box, if there is one, and the step
    // reported as failed.
    void configurationUnusable_data()
    {
        QTest::addColumn<QByteArray>("config"); // empty: no file at the path
        QTest::addColumn<QString>("lastLine");
        QTest::addColumn<QString>("connectorMessage"); // the box LoadConfig would have shown, if any
        QTest::addColumn<QString>("failedStep"); // %1: the file's path

        // These two are the connector's own messages. The rows that expect one also expect a
        // "Message du connecteur" line, and the rows with an empty string expect no such line.
        const QString notConfigured = u"Le configurateur Quorvane n'est pas configuré."_s;
        const QString invalidAddress = u"L'adresse du service Quorvane n'est pas valide."_s;
        // The version found goes into the marker. A file without the key is reported as version 0,
        // so "version-0" and "version-absent" expect the same text.
        const QString updateModule
            = u"Échec : Veuillez mettre à jour le module Quorvane. (version « %1 », attendue « 1 »)"_s;

        // Each file names a placeholder that the test replaces with the running platform's address.
        const QUrl live(u"http://live.invalid/"_s);
        // The full path, so that a relative one shows where it was looked for.
        QTest::newRow("missing-file") << QByteArray() << u"Échec : aucun fichier n'existe à « %1 »."_s << notConfigured
                                      << u"Configuration « %1 »"_s;
        // A null password makes a key that is present but empty. The expected line names the key
        // by section and name, so that the user knows what to fill in.
        QTest::newRow("empty-password") << configFor(live, QString()).bytes()
                                        << u"Échec : la configuration est incomplète : la clé "
                                           u"Utilisateur/MotDePasse est vide ou absente."_s
                                        << QString() << u"Configuration « %1 »"_s;
        // Written by hand because `configFor` always sets the account. Here the [Utilisateur]
        // section is there but holds no Compte.
        QTest::newRow("no-account") << QByteArray(
            "[General]\r\nVersion=1\r\nFnsCode=AF\r\n[Utilisateur]\r\n"
            "Identifiant=jeanne\r\nMotDePasse=x\r\n[Service]\r\nAdresse=http://live.invalid/\r\n")
                                    << u"Échec : la configuration est incomplète : la clé Utilisateur/Compte est "
                                       u"vide ou absente."_s
                                    << QString() << u"Configuration « %1 »"_s;
        // The supplier code is compared with its case: "af" is refused where "AF" is required.
        QTest::newRow("supplier-in-lower-case")
            << configFor(live).remove("General", "ModeInsert").set("General", "FnsCode", "af").bytes()
            << u"Échec : la configuration est incomplète : la clé General/FnsCode doit valoir « AF »."_s << QString()
            << u"Configuration « %1 »"_s;
        QTest::newRow("version-0") << configFor(live).remove("General", "ModeInsert").version("0").bytes()
                                   << updateModule.arg(u"0"_s) << QString() << u"Version de la configuration « 0 »"_s;
        QTest::newRow("version-absent")
            << configFor(live).remove("General", "ModeInsert").remove("General", "Version").bytes()
            << updateModule.arg(u"0"_s) << QString() << u"Version de la configuration « 0 »"_s;
        // The version is compared as text, not as a number. "1.0" equals 1 in value and is still
        // refused, and the message echoes it as written.
        QTest::newRow("version-1.0") << configFor(live).remove("General", "ModeInsert").version("1.0").bytes()
                                     << updateModule.arg(u"1.0"_s) << QString()
                                     << u"Version de la configuration « 1.0 »"_s;
        // The address echoed with the rule it breaks.
        QTest::newRow("ftp-address") << configFor(QUrl(u"ftp://127.0.0.1/ws"_s)).bytes()
                                     << u"Échec : "_s + invalidAddress
                + u" (clé Service/Adresse : l'adresse « ftp://127.0.0.1/ws » est en « ftp » : seules les adresses "
                  u"http et https sont admises.)"_s
                                     << invalidAddress << u"Configuration « %1 »"_s;
        // QUrl reads this text as a relative path without scheme or host. It is not empty, so
        // `configFor` still writes it into the file.
        QTest::newRow("address-without-scheme") << configFor(QUrl(u"127.0.0.1/ws.php"_s)).bytes()
                                                << u"Échec : "_s + invalidAddress
                + u" (clé Service/Adresse : l'adresse « 127.0.0.1/ws.php » ne commence ni par « http:// » ni par "
                  u"« https:// ».)"_s << invalidAddress
                                                << u"Configuration « %1 »"_s;
        // A URL parser takes "localhost" before the colon for a scheme. The expected line shows
        // that the tool must see a missing scheme instead of complaining about a scheme named
        // "localhost". The address is set as raw text so that no QUrl touches it first.
        QTest::newRow("host-and-port-without-scheme")
            << configFor(QUrl()).set("Service", "Adresse", "localhost:8080/ws.php").bytes()
            << u"Échec : "_s + invalidAddress
                + u" (clé Service/Adresse : l'adresse « localhost:8080/ws.php » ne commence ni par « http:// » ni "
                  u"par « https:// ».)"_s
            << invalidAddress << u"Configuration « %1 »"_s;
        // Three slashes leave the host empty while the scheme is correct, so this row gets past
        // the scheme rule and reaches the one about the host.
        QTest::newRow("no-host") << configFor(QUrl()).set("Service", "Adresse", "https:///ws.php").bytes()
                                 << u"Échec : "_s + invalidAddress
                + u" (clé Service/Adresse : l'adresse « https:///ws.php » ne nomme aucun hôte (forme attendue : "
                  u"https://hôte/chemin).)"_s
                                 << invalidAddress << u"Configuration « %1 »"_s;
    }

    void configurationUnusable()
    {
        QFETCH(QByteArray, config);
        QFETCH(QString, lastLine);
        QFETCH(QString, connectorMessage);
        QFETCH(QString, failedStep);
        // `arg` prints a warning when the string has no marker, and the version rows have none,
        // hence the test before the call.
        const QString step = failedStep.contains(u"%1"_s) ? failedStep.arg(m_configPath) : failedStep;
        if (lastLine.contains(u"%1"_s))
            lastLine = lastLine.arg(QDir::toNativeSeparators(m_configPath));

        // Every file names the running platform, so that a step taken too far would show in its journal.
        const QByteArray live = m_platform->endpointUrl().toEncoded();
        // Rows such as "ftp-address" hold no placeholder and pass through unchanged. An empty
        // `config` stays empty, and the file is then not written, which is the "missing-file"
        // case.
        config.replace("http://live.invalid/", live);
        if (!config.isEmpty())
            writeConfig(config);
        run({m_configPath});
        if (QTest::currentTestFailed())
            return;

        // Status 1 tells a script that the file is at fault, as opposed to 2 for a service that
        // failed.
        QCOMPARE(m_exitCode, 1);
        QCOMPARE(m_lines.constLast(), lastLine);
        // The step's text holds a path, quotes and, for one version, a dot. Escaping keeps these
        // from acting as pattern characters.
        QVERIFY2(hasLine(u"^"_s + QRegularExpression::escape(step) + u" : ÉCHEC \\(\\d+ ms\\)$"_s), qPrintable(m_out));
        if (connectorMessage.isEmpty())
            QVERIFY(!m_out.contains(u"Message du connecteur"_s));
        else
            QVERIFY(m_lines.contains(u"Message du connecteur : "_s + connectorMessage));
        // The file names a platform that does answer, so an empty journal shows that the tool
        // stopped by its own decision and not for want of a service.
        QVERIFY(m_platform->calls().isEmpty());
        // The journal alone could miss a request that the platform turned down before recording it
        // as a call, so those are counted as well.
        QCOMPARE(m_platform->rejectedRequestCount(), 0);
    }

    // A path that exists but cannot be opened as a file differs from a missing one: the expected
    // message says that it cannot be read, and it must name the path.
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

    // Two ways for the login step to fail: the service answers with a fault, or nothing answers at
    // all. The expectations are parts of the last line, because the rest of it carries details
    // such as the address.
    void serviceFails_data()
    {
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("reachable");
        QTest::addColumn<QStringList>("reasonParts");

        // The first part is the service's reason as the user reads it. The second checks that the
        // type and the code of the fault are kept beside it, for whoever has to trace the error.
        QTest::newRow("wrong-password")
            << WrongPassword << true
            << QStringList {u"Échec : Identification refusée : compte, identifiant ou mot de passe incorrect."_s,
                   u"(faute du service FailureType, code 12"_s};
        QTest::newRow("unreachable-endpoint")
            << Password << false << QStringList {u"Échec : erreur de transport : "_s, u"la connexion a été refusée."_s};
    }

    // The file is in reopening mode on purpose. A tool that went on after a failed login would
    // then have `open` to call, and the journal would show it.
    void serviceFails()
    {
        QFETCH(QString, password);
        QFETCH(bool, reachable);
        QFETCH(QStringList, reasonParts);

        QUrl endpoint = m_platform->endpointUrl();
        if (!reachable) {
            // Same host, but a port on which nothing listens, so the connection is refused at once
            // and no timeout has to run out.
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
        // Needed for the first row, whose password is not the one that `run` searches for.
        QVERIFY2(!m_out.contains(password), qPrintable(m_out));
        // No step after a failed login.
        QCOMPARE(m_platform->callOperations(), reachable ? QStringList {u"authenticatePlinthor"_s} : QStringList());
    }

    // The session goes well up to its last answer, and the address in it is what fails. Anything
    // that is not http or https with a host must be refused and quoted, so that the user sees what
    // the service sent.
    void badConfiguratorAddress_data()
    {
        QTest::addColumn<QByteArray>("url");
        QTest::addColumn<QString>("lastLine");

        const QString notWeb
            = u"Échec : l'adresse du configurateur reçue du service n'est pas une adresse web (http ou https) : « %1 »."_s;
        // An empty answer has a message of its own. With the general one the user would read a
        // pair of quotes with nothing between them.
        QTest::newRow("empty") << QByteArray() << u"Échec : le service a répondu une adresse de configurateur vide."_s;
        QTest::newRow("javascript") << "javascript:alert(1)"_ba << notWeb.arg(u"javascript:alert(1)"_s);
        QTest::newRow("local-file") << "file:///etc/passwd"_ba << notWeb.arg(u"file:///etc/passwd"_s);
        // The scheme is right and the host is missing, so a check on the scheme alone would let
        // this row through.
        QTest::newRow("no-host") << "http:///configurateur"_ba << notWeb.arg(u"http:///configurateur"_s);
    }

    void badConfiguratorAddress()
    {
        QFETCH(QByteArray, url);
        QFETCH(QString, lastLine);

        CapturingServer server;
        // The address is captured by value in the handler, which then plays the whole session for
        // each request of the child.
        server.setHandler([url](const CapturedRequest &request) { return reopenWithUrl(request, url); });
        writeConfig(reopenFor(server.url(u"/ws.php"_s), "DEV-000001").bytes());
        run({m_configPath});
        if (QTest::currentTestFailed())
            return;

        QCOMPARE(m_exitCode, 2);
        // Login, open and address: the tool neither stopped early nor asked again after the bad
        // address.
        QCOMPARE(server.requests().size(), 3);
        QVERIFY2(hasLine(u"^Adresse du configurateur .* : ÉCHEC \\(\\d+ ms\\)$"_s), qPrintable(m_out));
        QCOMPARE(m_lines.constLast(), lastLine);
    }

    // A password can come back in the service's own words, in several spellings. Each row takes
    // one of them and gives the text that must stand in its place.
    void secretsInServiceTextsAreMasked_data()
    {
        QTest::addColumn<QString>("secret");
        // Chooses where the secret lives: as the account's password, echoed by the fault, or as
        // the password inside the service's address, echoed by the transport's message.
        QTest::addColumn<bool>("inAddress");
        // In the row that echoes the request, the password is escaped twice. The request's XML
        // turns `<` into `&lt;`, and quoting that inside the fault turns it into `&amp;lt;`.
        // Decoding the fault undoes one level, so the tool must recognise its password in the form
        // `Mot&lt;2&gt;` and so on.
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
        // In an address this password is written with percent codes: é becomes %C3%A9, the @
        // becomes %40 and the space %20. The encoded form must be hidden as much as the plain one.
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
        // The secret is inserted without XML escaping, so a row that uses @ needs a secret free of
        // `<` and `&`. The row with such characters spells its escaped text out instead.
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
            // Nothing listens on this port, so the run ends in a transport error, and that message
            // names the address in which the secret stands.
            endpoint.setPort(LoopbackPort::unused());
            endpoint.setUserName(u"integrateur"_s);
            endpoint.setPassword(secret);
        }
        // With the secret in the address, the account keeps its usual password, and the check in
        // `run` covers that one. Otherwise the secret takes the account password's place.
        writeConfig(configFor(endpoint, inAddress ? Password : secret).bytes());
        run({m_configPath});
        if (QTest::currentTestFailed())
            return;

        QCOMPARE(m_exitCode, 2);
        // Three forms are searched for: as typed, percent-encoded, and with runs of blanks reduced
        // to one space. For "Mot  de\tPasse" the last one is "Mot de Passe", which is what a line
        // with collapsed blanks would show.
        QVERIFY2(!m_out.contains(secret), qPrintable(m_out));
        QVERIFY2(!m_out.contains(QString::fromLatin1(QUrl::toPercentEncoding(secret))), qPrintable(m_out));
        QVERIFY2(!m_out.contains(secret.simplified()), qPrintable(m_out));
        // Tells masking apart from dropping the message: the words around the secret must still be
        // there.
        QVERIFY2(m_lines.constLast().contains(shown), qPrintable(m_lines.constLast()));
        // The address line at the head of the report is built apart from the error message, so it
        // is checked too. The user name stays and the password is left out.
        if (inAddress)
            QVERIFY(m_lines.contains(
                u"Adresse du service : http://integrateur@127.0.0.1:%1/ws.php (clé Service/Adresse)"_s.arg(
                    endpoint.port())));
    }

    // What the service writes (a status line, a Location header, a fault, an address) is printed as text: a
    // reason phrase in UTF-8 is read as such, and no control character reaches the terminal.
    void serverTextsArePrintedSafely_data()
    {
        // Each row fills the columns it needs and leaves the others empty, and the handler picks
        // its kind of reply from which ones are empty. The status has no effect in the row that
        // plays a whole session.
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("reason");
        QTest::addColumn<QByteArray>("location");
        QTest::addColumn<QByteArray>("faultText"); // a fault to the login, when not empty
        QTest::addColumn<QByteArray>("configuratorUrl"); // the whole session, when not empty
        QTest::addColumn<QString>("printed"); // a line of the output; %1: the endpoint

        // Here the reason phrase and the Location header both hold control characters. The byte 1B
        // must be printed as the four characters \x1b and the bell as \x07. The redirect itself is
        // reported and not followed.
        QTest::newRow("redirect-with-escape-sequences")
            << 302 << QByteArray("Found\x1b[2J") << QByteArray("https://a.example/\x1b]0;titre\x07") << QByteArray()
            << QByteArray()
            << u"Échec : erreur de transport : Le service web « %1 » a répondu par une redirection HTTP 302 "
               u"(Found\\x1b[2J) vers « https://a.example/\\x1b]0;titre\\x07 », qui n'est pas suivie."_s;
        // The phrase is UTF-8 and ends with a bell character: the accented letters must come out
        // as letters and the control character as \x07.
        QTest::newRow("reason-in-utf8") << 503 << QByteArray("\xc3\x89t\xc3\xa9 indisponible\x07") << QByteArray()
                                        << QByteArray() << QByteArray()
                                        << u"Échec : erreur de transport : Le service web « %1 » a répondu par une "
                                           u"erreur HTTP 503 (Été indisponible\\x07)."_s;
        // These characters lie outside ASCII, so a filter that looks just below 0x20 would miss
        // them. The override would make "fdp.exe" appear reversed, as "exe.pdf".
        QTest::newRow("fault-with-c1-controls")
            << 500 << QByteArray() << QByteArray() << "Panne " + Csi + "2J " + RightToLeft + "fdp.exe" << QByteArray()
            << u"Échec : faute SOAP SOAP-ENV:Server : Panne \\x9b2J \\u202efdp.exe"_s;
        // The one row that succeeds. A web address with a host is accepted, yet the characters in
        // its query must be made visible before it is printed.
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
            // Must come before the fault is built: this row needs a complete session and an
            // address at the end of it.
            if (!configuratorUrl.isEmpty())
                return reopenWithUrl(request, configuratorUrl);
            CannedReply reply = CannedReply::xml(
                "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                "<SOAP-ENV:Envelope xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\"><SOAP-ENV:Body>"
                "<SOAP-ENV:Fault><faultcode>SOAP-ENV:Server</faultcode><faultstring>"
                    + faultText + "</faultstring></SOAP-ENV:Fault></SOAP-ENV:Body></SOAP-ENV:Envelope>\n",
                status);
            // Without a fault text the same reply becomes an HTML page that keeps the status and
            // carries the row's reason phrase. The tool then has no SOAP fault to read and must
            // report the HTTP error.
            if (faultText.isEmpty()) {
                reply.reason = reason;
                reply.headers = {{"Content-Type", "text/html"}};
                // A 503 has no Location, so the header is added just for the redirect row.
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

        // A row with a configurator address goes through to the end. The others fail at the login,
        // which is the service's fault and so status 2.
        QCOMPARE(m_exitCode, configuratorUrl.isEmpty() ? 2 : 0);
        const QString line = printed.contains(u"%1"_s) ? printed.arg(endpoint.toString()) : printed;
        QVERIFY2(m_lines.contains(line), qPrintable(m_out));
        // Goes through the whole output, not just the expected line, so a character that slipped
        // into another line is found too.
        for (const QChar c : std::as_const(m_out)) {
            // The category covers both control ranges, U+0000 to U+001F and U+007F to U+009F. The
            // line feed is the one exception because it ends the lines, so a tab would fail.
            const bool control = c.category() == QChar::Other_Control && c != u'\n';
            // The two ranges are the characters that set the direction of text, from U+202A to
            // U+202E and from U+2066 to U+2069. They are format characters and not controls, so
            // the category test above misses them.
            const bool bidi = (c >= QChar(0x202A) && c <= QChar(0x202E)) || (c >= QChar(0x2066) && c <= QChar(0x2069));
            // The character is named by its code, since printing it as it is would bring the same
            // trouble into the test's log. U+009B gives "U+009b printed".
            QVERIFY2(!control && !bidi, qPrintable(u"U+%1 printed"_s.arg(c.unicode(), 4, 16, QChar(u'0'))));
        }
    }

    // However long a secret, no line shows it and nothing is said about it on the error output.
    void longSecretsAreMasked_data()
    {
        // The two rows use the columns in opposite ways: a long token with the usual password, or
        // a long password with no token because the login fails.
        QTest::addColumn<QString>("token"); // answered by the login; empty: the login fails
        QTest::addColumn<QString>("password");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QStringList>("lines"); // patterns of lines that must be printed

        // The token grows by one character per turn up to 1200. The index advances by 7 modulo 16
        // and shifts by one after each 16 characters, so neighbouring blocks differ. The first
        // indexes are 0, 7, 14 and 5, which give the "07e5" that the patterns below expect.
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
        // Built the same way with a step of 5, from an alphabet that includes ';' and 'é'. The
        // secret is thus long, holds a character special to INI files and takes more bytes in
        // UTF-8 than it has characters.
        QString password;
        for (int i = 0; password.size() < 1500; ++i)
            password += u"Mot2Passe;Diag-é"_s.at((i * 5 + i / 16) % 16);
        // The mask is eight asterisks for 1500 characters, the same as for a short password, so it
        // tells nothing of the length.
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
            // An empty token marks the row about the password. Every request then gets a fault
            // that quotes it back.
            if (token.isEmpty())
                return CannedReply::xml(
                    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                    "<SOAP-ENV:Envelope xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\"><SOAP-ENV:Body>"
                    "<SOAP-ENV:Fault><faultcode>SOAP-ENV:Server</faultcode><faultstring>Le mot de passe "
                        + password.toUtf8()
                        + " est refus\xc3\xa9.</faultstring></SOAP-ENV:Fault></SOAP-ENV:Body></SOAP-ENV:Envelope>\n",
                    500);
            const QByteArray operation = SoapFixtures::operationOf(request);
            // The login is answered here, with the row's token, because `reopenWithUrl` would give
            // its own token of 32 characters.
            if (operation == "authenticatePlinthor")
                return CannedReply::xml(soapAnswer(operation, "string", token.toUtf8()));
            // The page's address repeats the token, which is how it reaches the output. The
            // ampersand is written as an entity since the address is placed in XML as it stands.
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
        // The long one of the two, whichever row is running. The other value is empty or is the
        // usual password, which `run` covers.
        const QString secret = token.isEmpty() ? password : token;
        // The message is cut to 2000 characters so that a failure stays readable.
        QVERIFY2(!m_out.contains(secret) && !m_err.contains(secret), qPrintable(m_out.left(2000)));
        // The limit is below the length of either secret, 1200 and 1500, and leaves no room for a
        // message that quotes one.
        QVERIFY2(m_err.size() < 1000, qPrintable(m_err.left(1000)));
    }

    // A service's megabytes are cut to one readable line.
    void longServiceTextsAreCut()
    {
        // The fault text is five mebibytes, 5,242,880 letters after the word "Panne". Each request
        // gets it, so a tool that printed a service's text whole would flood the console.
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
        // A bound on the report as a whole, so that a long text cut into many lines would not pass
        // either.
        QVERIFY2(m_out.size() < 20000, qPrintable(QString::number(m_out.size())));
        // 1001 leaves room for 1000 characters and the ellipsis that marks the cut.
        for (const QString &line : std::as_const(m_lines))
            QVERIFY2(line.size() <= 1001, qPrintable(line.left(80)));
        // The start of the text must survive the cut, as that is where a fault says what went
        // wrong.
        QVERIFY2(m_lines.constLast().startsWith(u"Échec : faute SOAP SOAP-ENV:Server : Panne xxx"_s),
            qPrintable(m_lines.constLast().left(80)));
        QVERIFY(m_lines.constLast().endsWith(u"…"_s));
    }

    // Command lines refused before any file is opened, which is why the names used here need not
    // exist. "complete-alone" shows that an option does not count as the configuration file.
    void wrongArguments_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("lastLine");
        const QString oneFile = u"Échec : indiquez un et un seul fichier de configuration."_s;
        QTest::newRow("none") << QStringList() << oneFile;
        QTest::newRow("two-files") << QStringList {u"a.ini"_s, u"b.ini"_s} << oneFile;
        QTest::newRow("complete-alone") << QStringList {u"--complet"_s} << oneFile;
        QTest::newRow("unknown-option") << QStringList {u"--verbose"_s,
            u"a.ini"_s} << u"Échec : option « --verbose » inconnue (zembrel-diag --help en donne la liste)."_s;
        // An option that takes a value, given as the last argument. The message must name the
        // missing path and not complain of a missing configuration file.
        QTest::newRow("hand-off-without-path")
            << QStringList {u"--retour"_s} << u"Échec : l'option --retour attend le chemin du fichier de retour."_s;
        QTest::newRow("hand-off-and-configuration")
            << QStringList {u"--retour"_s, u"retour.xml"_s, u"a.ini"_s}
            << u"Échec : l'option --retour vérifie un fichier de retour seul : elle ne prend ni fichier de "
               u"configuration ni --complet."_s;
    }

    void wrongArguments()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, lastLine);
        run(arguments);
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(m_exitCode, 1);
        // The whole output is compared: the usage, the reason and nothing else. No report may
        // start when the arguments are wrong.
        QCOMPARE(m_lines, (QStringList {Usage, lastLine}));
    }

    // --complet runs the dialog's whole create sequence, then a retrieval, and names the call that fails.
    void completeCreateSequence_data()
    {
        // Each row sets how the platform behaves, then gives the calls expected up to and
        // including the one that fails. With `exitCode` and `failedStep` this ties the reported
        // step to what really happened on the wire.
        QTest::addColumn<QuorvanePlatform::Scenario>("scenario");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QStringList>("calls");
        QTest::addColumn<QString>("failedStep"); // empty: every step passes
        QTest::addColumn<QString>("lastLine"); // a pattern

        // The three lists grow one from another, each a prefix of the next, so the order of the
        // sequence is written down once.
        const QStringList upToClient {
            u"authenticatePlinthor"_s, u"createDocument"_s, u"setInfoDocument"_s, u"setInfoClient"_s};
        const QStringList upToSave = upToClient + QStringList {u"getUrlProject"_s, u"save"_s};
        // The retrieval comes last because it needs the reference that `save` returns.
        const QStringList all = upToSave + QStringList {u"getDataConfigurator"_s};
        QTest::newRow("normal") << QuorvanePlatform::Scenario::Normal << 0 << all << QString()
                                << u"^Résultat : toutes les étapes ont réussi ; le devis d'essai « DEV-\\d{6} » reste "
                                   u"sur la plateforme\\.$"_s;
        // The refused call is the last one in the list: the tool must not ask for the
        // configurator's address after it, as the connector would not open the configurator
        // either.
        QTest::newRow("info-client-refused")
            << QuorvanePlatform::Scenario::InfoClientRefusee << 2 << upToClient
            << u"Informations du client (setInfoClient)"_s
            << u"^Échec : setInfoClient a répondu false : le connecteur afficherait « Erreur lors de "
               u"l'initialisation du configurateur » et n'ouvrirait pas le configurateur\\.$"_s;
        // The call itself succeeds and its answer is empty. Without a reference there is nothing
        // to retrieve, so `getDataConfigurator` must not follow.
        QTest::newRow("empty-reference")
            << QuorvanePlatform::Scenario::ReferenceVide << 2 << upToSave << u"Enregistrement du devis (save)"_s
            << u"^Échec : save a répondu une référence vide : le connecteur afficherait « Erreur lors de la "
               u"récupération des données : DocumentRef vide\\. »\\.$"_s;
        // All the calls are made and the last answer is empty. The quote exists by then, so the
        // failed step can name it: the first one saved on a new platform is DEV-000001.
        QTest::newRow("empty-xml") << QuorvanePlatform::Scenario::XmlVide << 2 << all
                                   << u"Données du devis « DEV-000001 » (getDataConfigurator)"_s
                                   << u"^Échec : getDataConfigurator a répondu un texte vide : le connecteur "
                                      u"afficherait « Erreur lors de la récupération des données : Xml vide\\. »\\.$"_s;
    }

    void completeCreateSequence()
    {
        QFETCH(QuorvanePlatform::Scenario, scenario);
        QFETCH(int, exitCode);
        QFETCH(QStringList, calls);
        QFETCH(QString, failedStep);
        QFETCH(QString, lastLine);
        // Set before the tool starts, since the platform answers according to it from the first
        // call.
        m_platform->setScenario(scenario);
        writeConfig(configFor(m_platform->endpointUrl()).bytes());
        run({u"--complet"_s, m_configPath});
        if (QTest::currentTestFailed())
            return;

        QCOMPARE(m_exitCode, exitCode);
        QCOMPARE(m_platform->callOperations(), calls);
        // The warning that a document is made comes before the first call that makes one.
        const qsizetype warning = indexOfLine(u"^Attention : --complet crée un devis d'essai sur la plateforme "
                                              u"\\(compte ACME\\)"_s);
        // `createDocument` succeeds in all the rows, so this line must be found each time.
        const qsizetype created = indexOfLine(u"^Création du document \\(createDocument\\) : OK"_s);
        // One comparison covers a missing creation line too: its index would be -1, which cannot
        // be greater than a warning found at 0 or later.
        QVERIFY2(warning >= 0 && created > warning, qPrintable(m_out));
        QVERIFY(m_lines.contains(u"Mode : création d'un devis (ModeInsert=1)"_s));
        // A row without a failed step must show that the retrieval gave some XML, by its length. A
        // row with one must show that very step as failed, which the last line alone would not
        // prove.
        if (!failedStep.isEmpty())
            QVERIFY2(hasLine(u"^"_s + QRegularExpression::escape(failedStep) + u" : ÉCHEC \\(\\d+ ms\\)$"_s),
                qPrintable(m_out));
        else
            QVERIFY2(hasLine(u"^Données du devis « DEV-\\d{6} » \\(getDataConfigurator\\) : OK \\(\\d+ ms\\) ; XML de "
                             u"\\d+ caractères reçu$"_s),
                qPrintable(m_out));
        // Here `lastLine` is a pattern and not plain text, because the reference of the trial
        // quote is part of it. That is why the rows escape their dots and parentheses.
        QVERIFY2(QRegularExpression(lastLine).match(m_lines.constLast()).hasMatch(), qPrintable(m_lines.constLast()));
    }

    // What the connector reads otherwise than the file's writer meant, said with how to fix it.
    void configurationFindings_data()
    {
        // The file is raw bytes and not a string because two rows turn on its encoding.
        QTest::addColumn<QByteArray>("config");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QStringList>("lines"); // lines that must be printed
        QTest::addColumn<QString>("absent"); // a text that must not be printed

        // These pieces are written by hand, without ModeInsert, so that a row can misspell a name
        // or choose the encoding of a value.
        const QByteArray head = "[General]\r\nVersion=1\r\nFnsCode=AF\r\n";
        const QByteArray service = "[Service]\r\nAdresse=http://live.invalid/\r\n";
        // The misspelt key is ignored, so the password counts as missing. Both lines are expected:
        // the warning gives the cause and the failure gives the effect.
        QTest::newRow("misspelt-key")
            << head + "[Utilisateur]\r\nCompte=ACME\r\nIdentifiant=jeanne\r\nMotDePase=Mot2Passe;Diag\r\n" + service
            << 1
            << QStringList {u"Attention : clé « MotDePase » inconnue : vouliez-vous dire « MotDePasse » ? (section "
                            u"[Utilisateur], le connecteur ignore cette clé)"_s,
                   u"Échec : la configuration est incomplète : la clé Utilisateur/MotDePasse est vide ou absente."_s}
            << QString();
        QTest::newRow("misspelt-section")
            << head + "[Utilisateurs]\r\nCompte=ACME\r\nIdentifiant=jeanne\r\nMotDePasse=Mot2Passe;Diag\r\n" + service
            << 1
            << QStringList {u"Attention : section « [Utilisateurs] » inconnue : vouliez-vous dire « [Utilisateur] » ? "
                            u"Le connecteur ignore ses clés."_s}
            << QString();
        // The reference sits in a section where the connector does not look for it, so it is read
        // as empty. Hence the two spaces between the quotes in the mode line, and an exit code of
        // 2 for a reopening that cannot succeed.
        QTest::newRow("key-in-another-section")
            << configFor(QUrl(u"http://live.invalid/"_s))
                   .modeInsert("0")
                   .set("General", "DevisRef", "DEV-000001")
                   .bytes()
            << 2
            << QStringList {u"Attention : la clé « DevisRef » est dans la section [General] : le connecteur la lit "
                            u"dans la section [Update] seulement."_s,
                   u"Mode : réouverture du devis «  » (ModeInsert=0)"_s}
            << QString();
        // "non" means neither: the reader's default creates a quote, and the line says so.
        QTest::newRow("mode-insert-non")
            << configFor(QUrl(u"http://live.invalid/"_s)).modeInsert("non").bytes() << 0
            << QStringList {u"Attention : General/ModeInsert vaut « non », qui ne veut dire ni création (1) ni "
                            u"réouverture (0) : le connecteur crée un nouveau devis, comme avec ModeInsert=1. Écrivez "
                            u"ModeInsert=1 pour créer un devis, ModeInsert=0 pour rouvrir celui de Update/DevisRef."_s,
                   u"Mode : création d'un devis (ModeInsert=non, lu comme 1) ; le diagnostic se connecte sans créer "
                   u"de document"_s}
            << QString();
        // "false" does have a meaning for the reader, so there is no warning. The mode line still
        // says how the value was read. No reference is given, so the reopening fails.
        QTest::newRow("mode-insert-false")
            << configFor(QUrl(u"http://live.invalid/"_s)).modeInsert("false").bytes() << 2
            << QStringList {u"Mode : réouverture du devis «  » (ModeInsert=false, lu comme 0)"_s} << u"Attention"_s;
        // An absent key is a normal case and takes the default, creation. It must not raise a
        // warning, unlike the value "non".
        QTest::newRow("mode-insert-absent")
            << configFor(QUrl(u"http://live.invalid/"_s)).remove("General", "ModeInsert").bytes() << 0
            << QStringList {u"Mode : création d'un devis (ModeInsert absent, lu comme "
                            u"1) ; le diagnostic se connecte sans créer de document"_s}
            << u"Attention"_s;
        // Notepad's UTF-8 without a byte-order mark: the keys are named, never their values.
        const QByteArray accented = "Mot2Passe;D\xc3\xa9j\xc3\xa0";
        // The run ends with 2 because this password is not the account's, so the login is refused
        // whatever the encoding. What the row checks is that the warning names the key, and that
        // the value appears nowhere.
        QTest::newRow("utf8-without-bom")
            << head + "[Utilisateur]\r\nCompte=ACME\r\nIdentifiant=jeanne\r\nMotDePasse=" + accented + "\r\n" + service
            << 2
            << QStringList {u"Attention : le fichier est enregistré en UTF-8 sans BOM et des valeurs y ont des "
                            u"caractères accentués (Utilisateur/MotDePasse) : sous Windows le connecteur le lit, "
                            u"comme Windows lit les fichiers INI, dans la page de codes ANSI (Windows-1252), où « é » "
                            u"devient « Ã© » ; un mot de passe accentué n'est alors plus le même. Enregistrez-le en "
                            u"ANSI, ou en UTF-16 avec BOM (« UTF-16 LE » dans le Bloc-notes)."_s}
            << QString::fromUtf8(accented);
        // The same text behind a byte-order mark, which settles the encoding, so the warning must
        // not appear. The login is refused here too, for the same reason.
        QTest::newRow("utf8-with-bom") << "\xef\xbb\xbf" + head
                + "[Utilisateur]\r\nCompte=ACME\r\nIdentifiant=jeanne\r\nMotDePasse=" + accented + "\r\n" + service
                                       << 2 << QStringList() << u"UTF-8 sans BOM"_s;
    }

    void configurationFindings()
    {
        QFETCH(QByteArray, config);
        QFETCH(int, exitCode);
        QFETCH(QStringList, lines);
        QFETCH(QString, absent);
        // The port changes with each row, so the address can be put in just before the run. It
        // must be in place before the file is written.
        config.replace("http://live.invalid/", m_platform->endpointUrl().toEncoded());
        writeConfig(config);
        run({m_configPath});
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(m_exitCode, exitCode);
        for (const QString &line : std::as_const(lines))
            QVERIFY2(m_lines.contains(line), qPrintable(m_out));
        // An empty string is contained in any text, so the rows with nothing to exclude have to
        // skip this check.
        if (!absent.isEmpty())
            QVERIFY2(!m_out.contains(absent), qPrintable(m_out));
    }

    // The help lists the options and the exit statuses, however Windows users ask for it.
    void helpListsOptionsAndExitStatuses_data()
    {
        // Three spellings of one request, with the same result expected for each.
        QTest::addColumn<QString>("argument");
        QTest::newRow("long") << u"--help"_s;
        QTest::newRow("short") << u"-h"_s;
        QTest::newRow("windows") << u"/?"_s;
    }

    void helpListsOptionsAndExitStatuses()
    {
        QFETCH(QString, argument);
        run({argument});
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(m_exitCode, 0);
        QCOMPARE(m_lines.constFirst(), u"Utilisation :"_s);
        // Each option and each exit status must begin a line of its own, two spaces in, so that
        // the help stays readable as a table. A new option or status needs its pattern here.
        for (const QString &pattern : {u"^  --complet "_s, u"^  --retour FICHIER "_s, u"^  --json "_s,
                 u"^  --version "_s, u"^  --help, -h, /\\? "_s, u"^Codes de sortie :$"_s, u"^  0  "_s, u"^  1  "_s,
                 u"^  2  "_s, u"^  3  "_s})
            QVERIFY2(hasLine(pattern), qPrintable(pattern + u'\n' + m_out));
        // "/?" could be mistaken for a path. This shows that the tool did not try to read its
        // argument as a configuration.
        QVERIFY(!m_out.contains(u"Configuration «"_s));
    }

    // The same lines as one JSON document, secrets masked there too.
    void jsonHoldsTheSameLines_data()
    {
        QTest::addColumn<QString>("password");
        QTest::addColumn<int>("exitCode");
        QTest::newRow("passed") << Password << 0;
        QTest::newRow("login-refused") << WrongPassword << 2;
    }

    // Runs the tool twice on the same file, as text and then as JSON, and compares the two reports
    // line by line.
    void jsonHoldsTheSameLines()
    {
        QFETCH(QString, password);
        QFETCH(int, exitCode);
        writeConfig(configFor(m_platform->endpointUrl(), password).bytes());
        run({m_configPath});
        if (QTest::currentTestFailed())
            return;
        // Copied before the second run, because `run` overwrites `m_lines`.
        const QStringList textLines = m_lines;
        run({u"--json"_s, m_configPath});
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(m_exitCode, exitCode);
        // The document takes a single line, so a script can read it as one record.
        QCOMPARE(m_lines.size(), 1);
        // ASCII only, so that no console code page can change it on its way to a file.
        QVERIFY2(std::all_of(m_rawOut.cbegin(), m_rawOut.cend(), [](QChar c) { return c.unicode() < 0x80; }),
            qPrintable(m_rawOut));
        QJsonParseError error;
        // `m_rawOut` is parsed rather than `m_out`, so that the check is made on what the tool
        // really wrote.
        const QJsonDocument document = QJsonDocument::fromJson(m_rawOut.toUtf8(), &error);
        QVERIFY2(error.error == QJsonParseError::NoError, qPrintable(error.errorString()));
        const QJsonObject root = document.object();
        QCOMPARE(root.value(u"outil"_s).toString(), u"zembrel-diag"_s);
        QCOMPARE(root.value(u"version"_s).toString(), QStringLiteral(ZEMBREL_VERSION));
        // The default of -1 keeps a missing key from reading as 0, which would look like a
        // success.
        QCOMPARE(root.value(u"codeRetour"_s).toInt(-1), exitCode);
        QCOMPARE(root.value(u"reussi"_s).toBool(), exitCode == 0);
        // The no-break spaces are still JSON escapes when `run` makes its replacement and become
        // characters when the document is parsed. They have to be replaced here, or no line would
        // equal its text version.
        QStringList jsonLines;
        for (const QJsonValue &line : root.value(u"lignes"_s).toArray())
            jsonLines.append(line.toObject().value(u"texte"_s).toString().replace(QChar(0x00a0), u' '));
        // Times differ from one run to the next.
        // Times and tokens differ from one run to the next.
        static const QRegularExpression varying(u"\\(\\d+ ms\\)|« [0-9a-f]{4}… »"_s);
        // Both lists are copied before the replacement, because `replaceInStrings` changes the
        // list it is called on. "(12 ms)" and "(3 ms)" both become "#", so two runs can be
        // compared.
        QCOMPARE(QStringList(jsonLines).replaceInStrings(varying, u"#"_s),
            QStringList(textLines).replaceInStrings(varying, u"#"_s));
        // The login is the seventh line of the report in both rows. A line added before it to the
        // report moves this index.
        const QJsonObject login = root.value(u"lignes"_s).toArray().at(6).toObject();
        QCOMPARE(login.value(u"etape"_s).toString().replace(QChar(0x00a0), u' '),
            u"Connexion (compte ACME, identifiant jeanne)"_s);
        QCOMPARE(login.value(u"resultat"_s).toString(), exitCode == 0 ? u"OK"_s : u"ÉCHEC"_s);
        // The duration must be a JSON number, so that a script can use it without taking a text
        // such as "12 ms" apart.
        QVERIFY(login.value(u"dureeMs"_s).isDouble());
        // For the refused login this is the wrong password, which `run` does not search for.
        QVERIFY2(!m_rawOut.contains(password), qPrintable(m_rawOut));
    }

    // The tool's own texts follow French typography: a no-break space before the colon and inside the quotes.
    void typography()
    {
        // Reads `m_rawOut` throughout, since `m_out` has already lost the difference between the
        // two kinds of space.
        writeConfig(configFor(m_platform->endpointUrl()).bytes());
        run({m_configPath});
        if (QTest::currentTestFailed())
            return;
        // Split in the same way as `m_lines`, but with the no-break spaces still in place.
        const QStringList raw = m_rawOut.split(u'\n', Qt::SkipEmptyParts);
        const QString nbsp(QChar(0x00a0));
        // "Configuration « path » : OK (n ms)", with a no-break space inside the quotes, before the colon and the unit.
        const QRegularExpression configLine(
            u"^Configuration «%1%2%1»%1: OK \\(\\d+%1ms\\)$"_s.arg(nbsp, QRegularExpression::escape(m_configPath)));
        QVERIFY2(std::any_of(
                     raw.cbegin(), raw.cend(), [&](const QString &line) { return configLine.match(line).hasMatch(); }),
            qPrintable(m_rawOut));
        QVERIFY(raw.contains(u"Proxy"_s + nbsp + u": aucun, connexion directe"_s));
        // A semicolon takes the no-break space before it as well, and a plain space after it.
        QVERIFY(raw.constLast().startsWith(u"Résultat"_s + nbsp + u": connexion réussie"_s + nbsp + u"; "_s));
        // Nowhere a plain space before a colon or inside the quotes in what the tool itself writes.
        for (const QString &line : raw) {
            // The search covers the report's every line, so a new text written with plain spaces
            // fails here even when no other test mentions it.
            QVERIFY2(!line.contains(u" : "_s) && !line.contains(u"« "_s) && !line.contains(u" »"_s), qPrintable(line));
        }
    }

    // A hand-off file checked as the host reads it.
    void handOffFile_data()
    {
        // With "@" the file is made from a quote that the platform itself produced. The other rows
        // are written out, to hold what that quote would not: another state, another encoding or
        // damage.
        QTest::addColumn<QByteArray>("bytes"); // empty: no file; "@" stands for the platform's quote
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QStringList>("patterns"); // lines that must be printed
        // A text that begins with ^ is used as a pattern, any other is compared whole. The row
        // with malformed XML needs the pattern because the parser's words and column are part of
        // the line.
        QTest::addColumn<QString>("lastLine"); // %1: the file's full path

        const QString passed = u"Résultat : le fichier est un devis entier, lisible comme l'hôte le lit."_s;
        QTest::newRow("as-the-connector-writes-it")
            << "@\r\n"_ba << 0
            << QStringList {u"^Fichier de retour « .* » : OK \\(\\d+ ms\\) ; \\d+ octets$"_s,
                   u"^Fin du fichier par CR LF : OK \\(\\d+ ms\\)$"_s, u"^XML une fois décodé : OK \\(\\d+ ms\\)$"_s,
                   u"^Devis « DEV-000001 » \\(type DEV, compte ACME\\)$"_s,
                   u"^Configuration : par défaut \\(etat=« par-defaut »\\) : l'utilisateur n'a pas enregistré de "
                   u"configuration ; le devis est celui que la plateforme crée par défaut\\.$"_s}
            << passed;
        // The state "enregistree" tells that the user saved a configuration. The report must say
        // so, as opposed to the default quote of the first row.
        QTest::newRow("configuration-saved")
            << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<devis reference=\"DEV-000042\" type=\"DEV\" "
               "compte=\"ACME\"><configuration etat=\"enregistree\"/></devis>\r\n"_ba
            << 0
            << QStringList {u"^Devis « DEV-000042 » \\(type DEV, compte ACME\\)$"_s,
                   u"^Configuration : enregistrée \\(etat=« enregistree »\\) : l'utilisateur a cliqué « Enregistrer "
                   u"la configuration » avant de récupérer le devis\\.$"_s}
            << passed;
        // No <configuration> element at all is a third state, and a valid one: the file passes
        // with status 0.
        QTest::newRow("no-configurator-asked")
            << "<devis reference=\"DEV-000003\" type=\"DEV\" compte=\"ACME\"></devis>\r\n"_ba << 0
            << QStringList {u"^Configuration : aucune \\(élément « configuration » absent\\) : le configurateur n'a "
                            u"pas été ouvert pour ce devis\\.$"_s}
            << passed;
        // The connector's own bytes on a French Windows: the declaration says UTF-8, the bytes are Windows-1252.
        QTest::newRow("windows-1252-bytes")
            << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<devis reference=\"DEV-000007\" type=\"DEV\" "
               "compte=\"ACME\"><remarque>D\xe9lai</remarque><configuration etat=\"par-defaut\"/></devis>\r\n"_ba
            << 0
            << QStringList {u"^Attention : sa déclaration XML annonce UTF-8 mais ses octets sont dans la page de codes "
                            u"ANSI : un parseur XML qui le charge tel quel échoue sur le premier caractère accentué, "
                            u"ligne 2, "
                            u"colonne 67 \\(.+\\)\\. "
                            u"Lisez-le d'abord en texte dans la page de codes ANSI \\(Windows-1252\\), puis analysez "
                            u"ce texte\\.$"_s,
                   u"^Devis « DEV-000007 » \\(type DEV, compte ACME\\)$"_s}
            << passed;
        // Status 3 is kept for a hand-off file that cannot be used. The message explains that a
        // missing file is how a cancelled dialog looks to the host.
        QTest::newRow("missing") << QByteArray() << 3
                                 << QStringList {u"^Fichier de retour « .* » : ÉCHEC \\(\\d+ ms\\)$"_s}
                                 << u"Échec : aucun fichier n'existe à « %1 » : le connecteur n'a rien récupéré "
                                    u"(annulation, fenêtre fermée, ou échec avant l'écriture)."_s;
        // The text is also malformed XML. The expected line is about the missing CR LF, so the end
        // of the file must be checked first: it gives the true cause, a file cut short.
        QTest::newRow("cut-short") << "<devis reference=\"DEV-000001\"><configuration etat=\"par"_ba << 3
                                   << QStringList {u"^Fin du fichier par CR LF : ÉCHEC \\(\\d+ ms\\)$"_s}
                                   << u"Échec : le fichier ne finit pas par CR LF (0D 0A) : le connecteur ne l'a pas "
                                      u"écrit entier, ou un autre programme l'a modifié."_s;
        // The end is correct here, so the run gets past the CR LF step and fails on the tag that
        // is not closed.
        QTest::newRow("not-well-formed") << "<devis reference=\"DEV-000001\"><configuration></devis>\r\n"_ba << 3
                                         << QStringList {u"^XML une fois décodé : ÉCHEC \\(\\d+ ms\\)$"_s}
                                         << u"^Échec : le XML n'est pas bien formé une fois décodé, ligne 1, colonne "
                                            u"\\d+ : .+\\.$"_s;
    }

    void handOffFile()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, exitCode);
        QFETCH(QStringList, patterns);
        QFETCH(QString, lastLine);
        const QString path = m_dir->filePath(u"retour.xml"_s);
        // Decided from the first byte. The rows written out begin with '<' and go to the file as
        // they are.
        if (bytes.startsWith('@')) {
            // A quote as a user who saves at once retrieves it: its configurator asked for, nothing configured.
            const NS_quorvane_plinthor::_di_QuorvanePortType service
                = NS_quorvane_plinthor::MakeQuorvaneProxy(false, m_platform->endpointUrl().toString());
            // Checked before use, as the calls below go through it.
            QVERIFY(service);
            const QString session = service->authenticatePlinthor(Compte, Identifiant, Password);
            service->createDocument(session);
            // Asking for the configurator's address is what makes the quote carry a configuration
            // in its default state. Without this call the row would match the
            // "no-configurator-asked" case instead.
            NS_quorvane_plinthor::getUrlProjectStruct project;
            project.refProd = u"PORTE_GAR"_s;
            project.refFourn = u"ZEMBREL44"_s;
            QVERIFY(!service->getUrlProject(session, &project).isEmpty());
            // The reference is DEV-000001, since this is the first quote saved on a platform made
            // for this row.
            const QString reference = service->save(session);
            QVERIFY(!reference.isEmpty());
            // The text is taken as UTF-8 and replaces the marker, and the CR LF that follows it in
            // the row stays at the end of the file.
            bytes.replace("@", service->getDataConfigurator(session, reference).toUtf8());
        }
        // An empty column leaves the path without a file, which is what "missing" checks.
        if (!bytes.isEmpty())
            QVERIFY(TestFiles::write(path, bytes));
        // No configuration file is given: the check is made on the hand-off file alone.
        run({u"--retour"_s, path});
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(m_exitCode, exitCode);
        QCOMPARE(
            m_lines.constFirst(), u"Vérification du fichier de retour du connecteur Quorvane " ZEMBREL_VERSION ""_s);
        for (const QString &pattern : std::as_const(patterns))
            QVERIFY2(hasLine(pattern), qPrintable(pattern + u'\n' + m_out));
        // The tool prints the path in the system's own form, so the expected one is converted too.
        // `arg` is called just when there is a marker, as it warns otherwise.
        const QString last = lastLine.contains(u"%1"_s) ? lastLine.arg(QDir::toNativeSeparators(path)) : lastLine;
        if (last.startsWith(u'^'))
            QVERIFY2(QRegularExpression(last).match(m_lines.constLast()).hasMatch(), qPrintable(m_lines.constLast()));
        else
            QCOMPARE(m_lines.constLast(), last);
    }

    // A proxy that asks for a password: named, with the transport's reason, and its own page not taken for the
    // service's.
    void proxyAskingForAPassword()
    {
        // Plays the proxy and refuses each request, so no service is ever reached.
        CapturingServer proxy;
        proxy.setHandler([](const CapturedRequest &) {
            return CannedReply::rawBytes("HTTP/1.1 407 Proxy Authentication Required\r\nProxy-Authenticate: Basic "
                                         "realm=\"mandataire\"\r\nContent-Type: text/html\r\nContent-Length: 28\r\n\r\n"
                                         "<html><p>Mot de passe</p></html>",
                false);
        });
        QProcessEnvironment environment = toolEnvironment();
        environment.insert(u"http_proxy"_s, proxy.url().toString());
        // Names under ".invalid" are reserved and never resolve. The request can therefore go
        // nowhere except to the proxy.
        writeConfig(configFor(QUrl(u"http://service.invalid/ws.php"_s)).bytes());
        run({m_configPath}, environment);
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(m_exitCode, 2);
        const QString proxyName = u"127.0.0.1:%1"_s.arg(proxy.url().port());
        QVERIFY2(m_lines.contains(u"Proxy : %1 (réglages du système)"_s.arg(proxyName)), qPrintable(m_out));
        QVERIFY2(m_lines.constLast().startsWith(u"Échec : erreur de transport : Le proxy « %1 » demande une "
                                                u"authentification (Basic)"_s.arg(proxyName)),
            qPrintable(m_out));
        // The page in the reply comes from the proxy. Showing it as the start of the service's
        // page would send the user looking in the wrong place.
        QVERIFY2(!m_out.contains(u"Début de la page"_s), qPrintable(m_out));
        // The exchange ends once, so Qt has nothing to say of it.
        QVERIFY2(m_err.isEmpty(), qPrintable(m_err.left(2000)));
    }

    // A web page where the service should be: the start of its text, and what to check.
    void htmlAnswerShowsThePage()
    {
        // Answers each request with the same page, as a login portal placed before the service
        // would do.
        CapturingServer server;
        server.setHandler([](const CapturedRequest &) {
            CannedReply reply;
            reply.headers = {{"Content-Type", "text/html; charset=utf-8"}};
            // The title, the heading and the paragraph must appear in the expected line, with the
            // entity decoded to "&". The content of the style and script elements must not, as it
            // is not text that a reader of the page would see.
            reply.body = "<!DOCTYPE html><html><head><title>Portail d'acc\xc3\xa8s</title><style>p{}</style></head>"
                         "<body><h1>Connexion requise</h1><script>var x = 1;</script><p>Veuillez vous identifier "
                         "&amp; accepter les conditions.</p></body></html>";
            return reply;
        });
        writeConfig(configFor(server.url(u"/ws.php"_s)).bytes());
        run({m_configPath});
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(m_exitCode, 2);
        QVERIFY2(m_lines.contains(u"Début de la page reçue (text/html; charset=utf-8) : « Portail d'accès — Connexion "
                                  u"requise Veuillez vous identifier & accepter les conditions. »"_s),
            qPrintable(m_out));
        QVERIFY2(hasLine(u"^À faire : cette adresse mène à un site web, pas au service SOAP du connecteur"_s),
            qPrintable(m_out));
        QVERIFY2(m_lines.constLast().startsWith(u"Échec : réponse du service illisible : "_s), qPrintable(m_out));
        // The look at the page carries nothing of the user.
        QCOMPARE(server.requests().size(), 2);
        // Index 1 is the second request, the one that fetches the page to show it. The first is
        // the login, which does carry the account.
        QVERIFY(!server.requests().at(1).body.contains(Password.toUtf8()));
        QVERIFY(!server.requests().at(1).body.contains("jeanne"));
    }

    // A certificate that the system does not trust: who it is for, who signed it, when it is valid, what to install
    // where, and Qt's part of the reason in French.
    void untrustedCertificateIsDescribed()
    {
        // The certificates are made by running this command, so without it the test is skipped and
        // not failed.
        if (TestCertificates::openssl().isEmpty())
            QSKIP("the openssl command is missing");
        // A folder apart from `m_dir`, for the certificates alone. It is removed when the test
        // returns.
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        TestCertificates certificates(folder.path());
        QVERIFY2(certificates.isValid(), qPrintable(certificates.error()));
        const std::optional<TestCertificates::Issued> issued
            = certificates.issue(u"serveur"_s, u"plateforme.test"_s, {u"DNS:localhost"_s, u"IP:127.0.0.1"_s});
        QVERIFY(issued.has_value());
        // Would answer the login correctly if a request got through, so the failure can come from
        // the certificate and from nothing behind it.
        CapturingServer behind;
        behind.setReply(CannedReply::xml(soapAnswer("authenticatePlinthor", "string", "jeton")));
        // Ends the TLS connection with the issued certificate and its key, in front of the plain
        // server.
        TlsFrontServer front(behind, issued->certificate, issued->key);
        QVERIFY(front.isListening());
        writeConfig(configFor(front.url(u"127.0.0.1"_s, u"/ws.php"_s)).bytes());
        run({m_configPath});
        if (QTest::currentTestFailed())
            return;

        QCOMPARE(m_exitCode, 2);
        // The authority's name is read back from the certificate, so the patterns follow whatever
        // name the helper gave it. It is escaped before use, for the same reason as a path.
        const QString authority = certificates.authority().subjectInfo(QSslCertificate::CommonName).join(u", "_s);
        const QString format = u"dd/MM/yyyy"_s;
        // The organisation is optional in the pattern, for the subject and for the issuer. The
        // dates are formatted day first, as the report writes them.
        QVERIFY2(hasLine(u"^Certificat du serveur : sujet « CN=plateforme\\.test(, O=[^»]+)? », émetteur « CN=%1(, "
                         u"O=[^»]+)? », valable du %2 au %3$"_s.arg(QRegularExpression::escape(authority),
                             issued->certificate.effectiveDate().toString(format),
                             issued->certificate.expiryDate().toString(format))),
            qPrintable(m_out));
        QVERIFY2(
            hasLine(
                u"^À faire : installer le certificat de l'autorité « CN=%1[^»]* » dans le magasin de certificats de "
                u"Windows du poste où tourne le connecteur, « Autorités de certification racines de confiance "
                u"» \\(certlm\\.msc pour l'ordinateur local\\)"_s.arg(QRegularExpression::escape(authority))),
            qPrintable(m_out));
        // Qt's own words, in French as in the dialog.
        for (const QString &line : std::as_const(m_lines))
            QVERIFY2(
                !line.contains(u"handshake failed"_s) && !line.contains(u"The "_s) && !line.contains(u" could not "_s),
                qPrintable(line));
        // Anything may follow: the wording of the reason depends on the TLS library, and the loop
        // above checks just that it is not in English.
        QVERIFY2(m_lines.constLast().startsWith(u"Échec : erreur de transport : "_s), qPrintable(m_out));
        // The tool gave up during the handshake, so the account and its password were not sent to
        // a server that it could not identify.
        QCOMPARE(behind.requests().size(), 0);
    }

    // The version alone, and the same version at the head of every report.
    void versionIsPrinted()
    {
        run({u"--version"_s});
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(m_exitCode, 0);
        QCOMPARE(m_lines, QStringList {u"zembrel-diag " ZEMBREL_VERSION ""_s});
        // The file does not exist. That is enough here, because the line with the version comes
        // before the first step and so appears in a report that fails.
        run({m_configPath + u".absent"_s});
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(m_lines.constFirst(), u"Diagnostic du connecteur Quorvane " ZEMBREL_VERSION ""_s);
    }

private:
    // A failure here ends this function and not the test that called it. The test still stops,
    // because `currentTestFailed`, asked after `run`, sees this failure too.
    void writeConfig(const QByteArray &text) { QVERIFY(TestFiles::write(m_configPath, text)); }

    // Runs the tool to its end, serving the in-process platform meanwhile.
    void run(const QStringList &arguments, const QProcessEnvironment &environment = toolEnvironment())
    {
        // A local object: leaving early through a failed check destroys it, and QProcess then ends
        // a child that is still running.
        QProcess process;
        process.setProcessEnvironment(environment);
        // Connected before the start, so that a tool that ends at once cannot finish unseen.
        QSignalSpy finished(&process, &QProcess::finished);
        process.start(QStringLiteral(ZEMBREL_DIAG_PATH), arguments);
        // Fails when the program is missing or cannot be run, with the system's reason, long
        // before the timeout below.
        QVERIFY2(process.waitForStarted(), qPrintable(process.errorString()));
        // This macro keeps the event loop turning while it waits, and the platform and the canned
        // servers answer the child from that loop. A blocking `waitForFinished` would leave the
        // child waiting for a reply that could not be sent. The limit is 60 seconds.
        QTRY_VERIFY_WITH_TIMEOUT(finished.count() == 1, 60000);
        // A crash also gives an exit code, so it is ruled out before the code is read.
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        // The fields are filled from here on. After an early failure they keep the values of the
        // previous run or of `init`, which is why the tests must not read them then.
        m_exitCode = process.exitCode();
        m_rawOut = QString::fromUtf8(process.readAllStandardOutput());
        m_err = QString::fromUtf8(process.readAllStandardError());
        // French typography puts no-break spaces where the expectations write plain ones; typography() checks them.
        m_out = QString(m_rawOut).replace(QChar(0x00a0), u' ');
        // Empty lines are dropped, so positions in `m_lines` count printed lines only, and the
        // last entry is the last line with text.
        m_lines = m_out.split(u'\n', Qt::SkipEmptyParts);
        // The tests call `constFirst` and `constLast` without a check of their own, and both need
        // a list that is not empty.
        QVERIFY2(!m_lines.isEmpty(), qPrintable(m_err));
        // Nothing from Qt on the error output: a warning there is a fault of the tool.
        for (const QString &source : {u"QIODevice"_s, u"QObject"_s})
            QVERIFY2(!m_err.contains(source), qPrintable(m_err.left(2000)));
        // Whatever the run, the password is never printed.
        QVERIFY2(!m_out.contains(Password) && !m_err.contains(Password), qPrintable(m_out));
    }

    // Gives the position and not just a yes or no, for `completeCreateSequence`, which compares
    // the order of two lines. The first match counts, and -1 means that there is none.
    qsizetype indexOfLine(const QString &pattern) const
    {
        // The expression is searched for anywhere in a line. Callers that want a whole line put ^
        // and $ around their pattern.
        const QRegularExpression expression(pattern);
        for (qsizetype i = 0; i < m_lines.size(); ++i) {
            if (expression.match(m_lines.at(i)).hasMatch())
                return i;
        }
        return -1;
    }

    // The usual check for lines with a duration, a port or a path in them, which cannot be
    // compared as plain text. Fixed lines are looked up with `m_lines.contains` instead.
    bool hasLine(const QString &pattern) const
    {
        const QRegularExpression expression(pattern);
        return std::any_of(m_lines.cbegin(), m_lines.cend(),
            [&expression](const QString &line) { return expression.match(line).hasMatch(); });
    }

    // The calls after the login carry the session as a parameter, so the token can be read from
    // what the platform recorded, without the tool printing it.
    static QString sessionOf(const RecordedCall &call) { return call.text(u"session"_s); }

    // A quote saved on the platform for the test account, made through the connector's own proxy.
    QString savedQuote()
    {
        // The client runs inside the test process, against the same platform as the tool. Its
        // calls are recorded like any others, hence the `clearCalls` in the test that uses this.
        const NS_quorvane_plinthor::_di_QuorvanePortType service
            = NS_quorvane_plinthor::MakeQuorvaneProxy(false, m_platform->endpointUrl().toString());
        // An empty result stands for any failure, and the caller checks for it. QVERIFY could not
        // be used here, as it returns no value.
        if (!service)
            return QString();
        const QString session = service->authenticatePlinthor(Compte, Identifiant, Password);
        service->createDocument(session);
        // The reference under which the platform keeps the quote. A later login of the same
        // account can open it again, which is what the tool is asked to do.
        return service->save(session);
    }

    // Held by pointer because a QTemporaryDir takes its path when it is built: a new folder for
    // each row needs a new object.
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<QuorvanePlatform> m_platform;
    // The path of the file for the current row. `init` sets it without creating anything, so a
    // test that never calls `writeConfig` works with a missing file.
    QString m_configPath;
    int m_exitCode = -1;
    // The output as the tool wrote it, no-break spaces included. The tests on typography and on
    // JSON read this one.
    QString m_rawOut;
    // The same text with plain spaces in place of the no-break ones, so that expectations can be
    // typed normally.
    QString m_out;
    QString m_err;
    // The lines of `m_out` without the empty ones, in the order printed.
    QStringList m_lines;
};

// A core application without a GUI is enough: the tests need an event loop for the servers and the
// child process, and show no window themselves.
QTEST_GUILESS_MAIN(TestDiag)
#include "tst_diag.moc"
