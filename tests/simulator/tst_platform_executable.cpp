// ConfigurateurZembrel tests: the quorvane-plateforme executable, as scripts and people start it.
// SPDX-License-Identifier: MIT
#include "tests/support/SoapTestClient.h"
#include "tests/support/TestFiles.h"

#include <QtCore/QProcess>
#include <QtCore/QTemporaryDir>
#include <QtNetwork/QTcpSocket>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

using namespace Qt::Literals::StringLiterals;

// Starts the built program as a child process and judges it as a script would: by the first line
// of standard output, the exit code, the error text and the HTTP answers on the port it names.
// Tests that need a running platform go through start(), take the endpoint from its answer and end
// the process themselves; the refusal, version and help tests start the program directly and wait
// for it to exit. Each QProcess is local to its test, so its destructor kills a child still
// running when a failed check returns early.
class TestPlatformExecutable : public QObject
{
    Q_OBJECT

private:
    const QString m_program = QStringLiteral(QUORVANE_PLATEFORME_PATH);

    // Starts the program and answers its first line, the endpoint.
    QString start(QProcess &process, const QStringList &arguments)
    {
        process.setProgram(m_program);
        process.setArguments(arguments);
        process.start();
        if (!process.waitForStarted(30000))
            return QString();
        // qWaitFor turns the event loop while it polls, and canReadLine() is true once a whole
        // line has come, so a half-written URL is not taken. A timeout gives an empty string,
        // which callers see as a URL with no host.
        if (!QTest::qWaitFor([&] { return process.canReadLine(); }, 30000))
            return QString();
        return QString::fromUtf8(process.readLine()).trimmed();
    }

private Q_SLOTS:
    void firstLineIsTheEndpointAndSigtermStops_data()
    {
        QTest::addColumn<bool>("sigint");
        QTest::newRow("sigterm") << false;
        QTest::newRow("sigint") << true;
    }
    void firstLineIsTheEndpointAndSigtermStops()
    {
        QFETCH(bool, sigint);
        QProcess process;
        // Port 0 lets the system choose a free port, so runs side by side do not collide; the
        // number is then read back from the printed endpoint.
        const QString endpoint = start(process, {u"--port"_s, u"0"_s});
        const QUrl url(endpoint);
        QCOMPARE(url.host(), u"127.0.0.1"_s);
        QVERIFY(url.port() > 0);
        QCOMPARE(url.path(), u"/classesQV/core/modules/webservice/wsquorvane_plinthor.php"_s);

        SoapTestClient client(url);
        QVERIFY(!client.login().isEmpty());

        // The spy is in place before the signal is sent, so an exit that follows at once is still
        // counted.
        QSignalSpy finished(&process, &QProcess::finished);
        if (sigint)
            QCOMPARE(QProcess::execute(u"kill"_s, {u"-INT"_s, QString::number(process.processId())}), 0);
        else
            process.terminate();
        QVERIFY(finished.wait(30000));
        // A process that the signal itself had killed would report CrashExit, so this proves that
        // the program caught the signal and left by its own path.
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(process.exitCode(), 0);
        QVERIFY(process.readAllStandardOutput().contains("Plateforme arrêtée."));
    }

    void accountsAndScenarioFromTheCommandLine()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(u"comptes.ini"_s);
        // The password holds a space and a semicolon: a reader that took the semicolon for the
        // start of a comment would cut the value and the login below would fail.
        QVERIFY(TestFiles::write(path, "[essai]\ncompte=ACME\nidentifiant=jeanne\nmotdepasse=s3cret ; x\n"));

        QProcess process;
        const QString endpoint = start(process, {u"--comptes"_s, path, u"--scenario"_s, u"info-client-refusee"_s});
        SoapTestClient client((QUrl(endpoint)));
        // A login without arguments is refused here, as the accounts from the file have taken
        // over.
        QVERIFY(client.login().isEmpty());
        const QString session = client.login(u"ACME"_s, u"jeanne"_s, u"s3cret ; x"_s);
        QVERIFY(!session.isEmpty());
        // setInfoClient also answers false when the session has no quote, so the quote is made
        // first; the false below then comes from the scenario.
        client.call(u"createDocument"_s, {{u"session"_s, session}});
        QCOMPARE(client.call(u"setInfoClient"_s, {{u"session"_s, session}}).resultText, u"false"_s);
        process.terminate();
        QVERIFY(process.waitForFinished(30000));
        QCOMPARE(process.exitCode(), 0);
    }

    void refusals_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("message");
        QTest::newRow("unknown-scenario")
            << QStringList({u"--scenario"_s, u"rapide"_s}) << u"scénario « rapide » inconnu"_s;
        // 70000 is a whole number but above 65535, the highest TCP port.
        QTest::newRow("bad-port") << QStringList({u"--port"_s, u"70000"_s}) << u"port « 70000 » invalide"_s;
        QTest::newRow("missing-accounts-file") << QStringList({u"--comptes"_s, u"absent/comptes.ini"_s})
                                               << u"Impossible de lire le fichier de comptes « absent/comptes.ini »"_s;
        QTest::newRow("stray-argument") << QStringList({u"en-trop"_s}) << u"argument inattendu « en-trop »"_s;
        QTest::newRow("unknown-option") << QStringList({u"--prot"_s, u"0"_s}) << u"option inconnue « --prot »"_s;
        QTest::newRow("unknown-short-option") << QStringList({u"-x"_s}) << u"option inconnue « -x »"_s;
        QTest::newRow("missing-value") << QStringList({u"--port"_s}) << u"une option attend une valeur"_s;
    }

    void versionAndHelp_data()
    {
        QTest::addColumn<QString>("option");
        QTest::addColumn<QString>("firstLine");
        // Adjacent literals are joined before the suffix applies, so the version macro becomes
        // part of one QString literal.
        QTest::newRow("version") << u"--version"_s << u"quorvane-plateforme " ZEMBREL_VERSION ""_s;
        QTest::newRow("help") << u"--help"_s << u"Utilisation : quorvane-plateforme [options]\n"_s;
    }

    void versionAndHelp()
    {
        QFETCH(QString, option);
        QFETCH(QString, firstLine);
        QProcess process;
        process.start(m_program, {option});
        QVERIFY(process.waitForFinished(30000));
        QCOMPARE(process.exitCode(), 0);
        const QString output = QString::fromUtf8(process.readAllStandardOutput());
        QVERIFY2(output.startsWith(firstLine), qPrintable(output));
        QVERIFY(process.readAllStandardError().isEmpty());
    }
    void helpIsInFrench()
    {
        QProcess process;
        process.start(m_program, {u"--help"_s});
        QVERIFY(process.waitForFinished(30000));
        const QString output = QString::fromUtf8(process.readAllStandardOutput());
        QVERIFY2(output.contains(u"\nOptions :\n"_s), qPrintable(output));
        // An option must open its line after two spaces and be followed by at least two more, as
        // in "  --port <N>  ", so a mention inside a sentence does not count.
        for (const QString &option : {u"-h, --help"_s, u"--port <N>"_s, u"--comptes <FICHIER>"_s, u"--scenario <NOM>"_s,
                 u"--delai-ms <MS>"_s, u"--taille-xml <OCTETS>"_s, u"--version"_s})
            QVERIFY2(output.contains(u"\n  "_s + option + u"  "_s), qPrintable(option));
        // "Usage" and "Displays" are words of the English help that QCommandLineParser builds in;
        // finding them would mean that untranslated text got through.
        QVERIFY2(!output.contains(u"Usage"_s) && !output.contains(u"Displays"_s), qPrintable(output));
    }

    void refusals()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, message);
        QProcess process;
        process.start(m_program, arguments);
        QVERIFY(process.waitForFinished(30000));
        QCOMPARE(process.exitCode(), 2);
        // Callers take the first line of standard output for the endpoint, so a refusal must write
        // to standard error alone.
        QVERIFY(process.readAllStandardOutput().isEmpty());
        const QString errors = QString::fromUtf8(process.readAllStandardError());
        QVERIFY2(errors.contains(message), qPrintable(errors));
    }

    void busyPortIsReported()
    {
        QProcess first;
        const QUrl url(start(first, {}));
        QProcess second;
        // The port comes from the line that the first process printed, so the second asks for one
        // that is certainly taken.
        second.start(m_program, {u"--port"_s, QString::number(url.port())});
        QVERIFY(second.waitForFinished(30000));
        QCOMPARE(second.exitCode(), 2);
        QVERIFY(second.readAllStandardError().contains("impossible d'écouter sur 127.0.0.1:"));
        first.terminate();
        QVERIFY(first.waitForFinished(30000));
    }

    void connectionCloseIsHonoured()
    {
        QProcess process;
        const QUrl url(start(process, {}));
        QTcpSocket socket;
        socket.connectToHost(u"127.0.0.1"_s, quint16(url.port()));
        QVERIFY(socket.waitForConnected(30000));
        QSignalSpy disconnected(&socket, &QTcpSocket::disconnected);
        socket.write("GET /classesQV/core/modules/webservice/quorvane_plinthor.wsdl HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                     "Connection: close\r\n\r\n");
        // Waiting for the disconnect and not for data is the test itself: a server that kept the
        // connection open would run into the timeout. The bytes received stay readable afterwards,
        // so readAll() then gives the whole answer.
        QVERIFY(disconnected.wait(30000));
        const QByteArray answer = socket.readAll();
        QVERIFY(answer.startsWith("HTTP/1.1 200"));
        QVERIFY(answer.contains("\r\nConnection: close\r\n"));
        QVERIFY(answer.trimmed().endsWith("</definitions>"));
        process.terminate();
        QVERIFY(process.waitForFinished(30000));
    }
};

QTEST_GUILESS_MAIN(TestPlatformExecutable)
#include "tst_platform_executable.moc"
