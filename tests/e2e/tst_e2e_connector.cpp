// ConfigurateurZembrel tests: the real connector in a real window under Xvfb, against the local platform. A recording
// xdg-open catches the configurator page, headless Chromium configures a door on it, xdotool presses a button of the
// dialog, and the hand-off file is compared byte for byte with the quote that the platform holds.
// SPDX-License-Identifier: MIT
#include "QuorvaneContract.h"
#include "simulator/QuorvanePlatform.h"
#include "tests/support/CapturingServer.h"
#include "tests/support/ConfigBuilder.h"
#include "tests/support/MissingTool.h"
#include "tests/support/SoapFixtures.h"
#include "tests/support/TestFiles.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QMap>
#include <QtCore/QProcess>
#include <QtCore/QRegularExpression>
#include <QtCore/QStandardPaths>
#include <QtCore/QTemporaryDir>
#include <QtCore/QTextStream>
#include <QtCore/QXmlStreamReader>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

#include <optional>

#ifdef Q_OS_LINUX
#include <csignal>
#include <sys/prctl.h>
#endif
#ifdef ZEMBREL_HAVE_XCB
#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#endif

using namespace Qt::Literals::StringLiterals;

namespace {

const QString SourceDir = QStringLiteral(ZEMBREL_SOURCE_DIR);
const QString ConnectorPath = QStringLiteral(ZEMBREL_CONNECTOR_PATH);
const QString PlaywrightPackage = SourceDir + u"/tests/simulator/browser/node_modules/playwright-core/package.json"_s;
const QString UserScript = SourceDir + u"/tools/demo-user.mjs"_s;
constexpr int SkipExitCode = 77;

// Every step has its own limit, so that a failing step fails with its name instead of running into CTest's timeout.
constexpr int StartLimitMs = 20000;
constexpr int SessionStartLimitMs = 30000;
constexpr int BrowserLimitMs = 50000;
constexpr int ToolLimitMs = 15000;
constexpr int RetrievalLimitMs = 30000;

enum class Button { Recuperer, Annuler };

// The centre of one of the two buttons in the dialog's client area, from the geometry the layout file gives it;
// a null point when the file has none.
QPoint buttonCentre(Button button)
{
    const QString name = button == Button::Recuperer ? u"btnDevisRecuperer"_s : u"btnAnnulerRecuperation"_s;
    QFile layout(QStringLiteral(ZEMBREL_SOURCE_DIR "/dialog/UnitFicheQuorvane.ui"));
    if (!layout.open(QIODevice::ReadOnly))
        return {};
    QXmlStreamReader xml(&layout);
    bool inButton = false;
    QMap<QString, int> rect;
    while (!xml.atEnd() && rect.size() < 4) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (xml.name() == u"widget"_s)
            inButton = xml.attributes().value(u"name"_s) == name;
        else if (inButton && QStringList {u"x"_s, u"y"_s, u"width"_s, u"height"_s}.contains(xml.name()))
            rect.insert(xml.name().toString(), xml.readElementText().toInt());
    }
    if (rect.size() < 4)
        return {};
    return QPoint(rect[u"x"_s] + rect[u"width"_s] / 2, rect[u"y"_s] + rect[u"height"_s] / 2);
}

QStringList missingTools()
{
    QStringList missing;
    for (const auto &[program, package] : {std::pair(u"Xvfb"_s, u"xvfb"_s), std::pair(u"xdotool"_s, u"xdotool"_s),
             std::pair(u"node"_s, u"nodejs"_s), std::pair(u"chromium"_s, u"chromium"_s)}) {
        if (QStandardPaths::findExecutable(program).isEmpty())
            missing.append(u"%1 is not on PATH (Debian package %2)"_s.arg(program, package));
    }
    if (!QFileInfo::exists(PlaywrightPackage))
        missing.append(u"playwright-core is not installed: run tools/setup-browser.sh"_s);
    return missing;
}

// A child that dies with this test, whatever ends it (a crash, CTest's timeout), so no Xvfb or connector is left.
void tieToThisProcess(QProcess &process)
{
#ifdef Q_OS_LINUX
    process.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
#else
    Q_UNUSED(process);
#endif
}

// Leaves a failed process's output in the failure message.
QByteArray describe(const QString &step, QProcess &process)
{
    const QString state = process.state() == QProcess::NotRunning
        ? u"exit status "_s + QString::number(process.exitCode())
        : u"still running"_s;
    QByteArray text = (step + u"; "_s + state + u"; output:\n"_s).toUtf8() + process.readAllStandardOutput();
    if (process.processChannelMode() != QProcess::MergedChannels)
        text += process.readAllStandardError();
    return text;
}

// What a window manager sends when the user clicks the close box or presses Alt+F4.
bool askWindowToClose(const QString &display, quint32 window)
{
#ifdef ZEMBREL_HAVE_XCB
    xcb_connection_t *connection = xcb_connect(display.toLocal8Bit().constData(), nullptr);
    if (xcb_connection_has_error(connection)) {
        xcb_disconnect(connection);
        return false;
    }
    auto atom = [connection](const char *name) {
        xcb_intern_atom_reply_t *reply = xcb_intern_atom_reply(
            connection, xcb_intern_atom(connection, 0, uint16_t(std::strlen(name)), name), nullptr);
        const xcb_atom_t value = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
        std::free(reply);
        return value;
    };
    xcb_client_message_event_t event {};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = window;
    event.type = atom("WM_PROTOCOLS");
    event.data.data32[0] = atom("WM_DELETE_WINDOW");
    event.data.data32[1] = XCB_CURRENT_TIME;
    const xcb_void_cookie_t sent = xcb_send_event_checked(
        connection, 0, window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char *>(&event));
    // Waiting for the server's verdict also makes sure it has handled the request before the connection goes.
    xcb_generic_error_t *error = xcb_request_check(connection, sent);
    const bool delivered = error == nullptr;
    std::free(error);
    xcb_disconnect(connection);
    return delivered;
#else
    Q_UNUSED(display);
    Q_UNUSED(window);
    return false;
#endif
}

} // namespace

Q_DECLARE_METATYPE(Button)
Q_DECLARE_METATYPE(std::optional<QByteArray>)

class TestConnectorEndToEnd : public QObject
{
    Q_OBJECT

private:
    QProcess m_xvfb;
    QString m_display;
    QProcessEnvironment m_toolEnvironment; // the system's, with DISPLAY naming the Xvfb display

    // Runs a short tool to its end; the event loop keeps turning, so the in-process platform goes on answering.
    void runTool(QProcess &process, const QString &program, const QStringList &arguments, int limitMs)
    {
        tieToThisProcess(process);
        process.setProcessEnvironment(m_toolEnvironment);
        process.setProgram(program);
        process.setArguments(arguments);
        process.start();
        QVERIFY2(process.waitForStarted(StartLimitMs), qPrintable(program + u" did not start"_s));
        QTRY_VERIFY2_WITH_TIMEOUT(process.state() == QProcess::NotRunning,
            qPrintable(u"%1 %2 did not end within %3 s"_s.arg(program, arguments.join(u' ')).arg(limitMs / 1000)),
            limitMs);
        if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
            QFAIL(describe(program + u" "_s + arguments.join(u' '), process).constData());
    }

    // The one window of the dialog on the Xvfb display, waited for until it is visible.
    void findDialogWindow(QString &window)
    {
        QProcess search;
        runTool(search, u"xdotool"_s,
            {u"search"_s, u"--sync"_s, u"--onlyvisible"_s, u"--name"_s, u"^Configurateur Zembrel$"_s}, ToolLimitMs);
        if (QTest::currentTestFailed())
            return;
        const QStringList windows
            = QString::fromLatin1(search.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
        QCOMPARE(windows.size(), 1);
        window = windows.constFirst();
    }

    // A click in the middle of one of the dialog's buttons, as the user makes it.
    void clickButton(const QString &window, Button button)
    {
        const QPoint centre = buttonCentre(button);
        QVERIFY2(!centre.isNull(), "the layout file gives the button no geometry");
        QProcess tool;
        runTool(tool, u"xdotool"_s,
            {u"mousemove"_s, u"--window"_s, window, QString::number(centre.x()), QString::number(centre.y()),
                u"click"_s, u"1"_s},
            ToolLimitMs);
    }

    // Starts the connector on the Xvfb display with a recording xdg-open (each address it is handed goes to `urls`)
    // and the sanitizer's leak check on; `dir` receives the recording script and the leak suppressions.
    void startConnector(QProcess &connector, const QTemporaryDir &dir, const QString &urls, const QString &handoff,
        const QString &config)
    {
        // Qt hands a web address to xdg-open from PATH when no desktop is running: this one writes it down.
        QVERIFY(QDir(dir.path()).mkpath(u"bin"_s));
        QVERIFY(QDir(dir.path()).mkpath(u"runtime"_s));
        QVERIFY(QFile::setPermissions(
            dir.filePath(u"runtime"_s), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
        const QString opener = dir.filePath(u"bin/xdg-open"_s);
        QVERIFY(TestFiles::write(opener, u"#!/bin/sh\nprintf '%s\\n' \"$1\" >>'%1'\n"_s.arg(urls).toUtf8()));
        QVERIFY(
            QFile::setPermissions(opener, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));

        tieToThisProcess(connector);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(u"DISPLAY"_s, m_display);
        environment.insert(u"QT_QPA_PLATFORM"_s, u"xcb"_s);
        environment.insert(u"XDG_RUNTIME_DIR"_s, dir.filePath(u"runtime"_s));
        environment.insert(u"PATH"_s, dir.filePath(u"bin"_s) + u':' + environment.value(u"PATH"_s));
        environment.remove(u"WAYLAND_DISPLAY"_s);
        // In a sanitizer build the connector's own leaks count (its exit status turns non-zero), but not the one
        // block that the system's D-Bus library, loaded by Qt's X11 platform, keeps until exit.
        QVERIFY(TestFiles::write(dir.filePath(u"lsan.supp"_s), "leak:libdbus-1.so\n"));
        environment.insert(u"ASAN_OPTIONS"_s, environment.value(u"ASAN_OPTIONS"_s) + u":detect_leaks=1"_s);
        environment.insert(u"LSAN_OPTIONS"_s, u"suppressions="_s + dir.filePath(u"lsan.supp"_s));
        connector.setProcessEnvironment(environment);
        connector.setProcessChannelMode(QProcess::MergedChannels);
        connector.start(ConnectorPath, {handoff, config});
        QVERIFY2(connector.waitForStarted(StartLimitMs), qPrintable(connector.errorString()));
    }

private Q_SLOTS:
    void initTestCase()
    {
        // A display of its own; Xvfb picks a free number and writes it on standard output.
        tieToThisProcess(m_xvfb);
        m_xvfb.setProgram(u"Xvfb"_s);
        m_xvfb.setArguments(
            {u"-displayfd"_s, u"1"_s, u"-screen"_s, u"0"_s, u"1024x768x24"_s, u"-nolisten"_s, u"tcp"_s});
        m_xvfb.start();
        QVERIFY2(m_xvfb.waitForStarted(StartLimitMs), "Xvfb did not start");
        QTRY_VERIFY2_WITH_TIMEOUT(m_xvfb.canReadLine() || m_xvfb.state() == QProcess::NotRunning,
            "Xvfb gave no display number", StartLimitMs);
        QVERIFY2(m_xvfb.state() == QProcess::Running, m_xvfb.readAllStandardError().constData());
        m_display = u":"_s + QString::fromLatin1(m_xvfb.readLine().trimmed());
        qInfo("Xvfb on display %s", qPrintable(m_display));
        m_toolEnvironment = QProcessEnvironment::systemEnvironment();
        m_toolEnvironment.insert(u"DISPLAY"_s, m_display);
        m_toolEnvironment.remove(u"WAYLAND_DISPLAY"_s);
    }

    void init()
    {
        // Without its display no run can pass: say so once per row rather than time out on every step.
        QVERIFY2(m_xvfb.state() == QProcess::Running, "Xvfb has ended");
    }

    void cleanupTestCase()
    {
        if (m_xvfb.state() != QProcess::NotRunning) {
            m_xvfb.terminate();
            if (!m_xvfb.waitForFinished(5000))
                m_xvfb.kill();
            m_xvfb.waitForFinished(5000);
        }
    }

    void userConfiguresADoorThenPressesAButton_data()
    {
        QTest::addColumn<Button>("button");
        QTest::addColumn<QStringList>("door"); // element id = value, on the configurator page
        QTest::addColumn<std::optional<QByteArray>>("earlierFile"); // the hand-off file before the run

        // Longer than the quote, so that a file not cut to its new length would show.
        const QByteArray longEarlier
            = QByteArray("<ancien-devis>").append(QByteArray(8000, 'x')).append("</ancien-devis>\r\n");
        const QByteArray earlier = QByteArray("<devis reference=\"DEV-ANCIEN\">Crème é\r\nsans fin de ligne");

        QTest::newRow("recuperer-sans-fichier-prealable")
            << Button::Recuperer << QStringList {u"largeur=3150"_s, u"coloris=anthracite"_s, u"hublots=2"_s}
            << std::optional<QByteArray>();
        QTest::newRow("recuperer-remplace-un-fichier-plus-long")
            << Button::Recuperer
            << QStringList {u"modele=basculante"_s, u"hauteur=2250"_s, u"motorisation=connectee"_s, u"quantite=2"_s}
            << std::optional<QByteArray>(longEarlier);
        QTest::newRow("annuler-laisse-le-fichier-intact")
            << Button::Annuler << QStringList {u"largeur=4000"_s, u"coloris=chene"_s}
            << std::optional<QByteArray>(earlier);
        QTest::newRow("annuler-sans-fichier-n-ecrit-rien")
            << Button::Annuler << QStringList {u"largeur=2800"_s} << std::optional<QByteArray>();
    }

    void userConfiguresADoorThenPressesAButton()
    {
        QFETCH(Button, button);
        QFETCH(QStringList, door);
        QFETCH(std::optional<QByteArray>, earlierFile);
        QElapsedTimer clock;
        clock.start();

        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString handoff = dir.filePath(u"retour.xml"_s);
        const QString config = dir.filePath(u"quorvane.ini"_s);
        const QString urls = dir.filePath(u"urls.txt"_s);
        if (earlierFile)
            QVERIFY(TestFiles::write(handoff, *earlierFile));

        QuorvanePlatform platform;
        QVERIFY(platform.listen() != 0);
        QSignalSpy saved(&platform, &QuorvanePlatform::configurationSaved);

        QVERIFY(TestFiles::write(config, ConfigBuilder().modeInsert("1").endpoint(platform.endpointUrl()).bytes()));

        QProcess connector;
        startConnector(connector, dir, urls, handoff, config);
        if (QTest::currentTestFailed())
            return;

        // The session start ends by handing the configurator page to the shell.
        const bool pageOpened
            = QTest::qWaitFor([&] { return QFileInfo(urls).size() > 0 || connector.state() == QProcess::NotRunning; },
                SessionStartLimitMs);
        if (!pageOpened || connector.state() != QProcess::Running)
            QFAIL(describe(pageOpened ? u"the connector ended early"_s
                                      : u"the connector opened no configurator page within 30 s"_s,
                connector)
                      .constData());
        const QStringList opened = QString::fromUtf8(TestFiles::read(urls)).split(u'\n', Qt::SkipEmptyParts);
        QCOMPARE(opened.size(), 1);
        const QString url = opened.constFirst();
        QVERIFY2(url.startsWith(platform.baseUrl().resolved(QUrl(u"/configurateur?"_s)).toString()), qPrintable(url));
        const qint64 sessionStarted = clock.elapsed();

        QProcess browser;
        QStringList browserArguments = {UserScript, url};
        browserArguments += door;
        const QString pictures = qEnvironmentVariable("ZEMBREL_E2E_SCREENSHOTS");
        const QString tag = QString::fromUtf8(QTest::currentDataTag());
        if (!pictures.isEmpty())
            browserArguments.append(u"--capture="_s + QDir(pictures).filePath(tag + u"-page.png"_s));
        runTool(browser, u"node"_s, browserArguments, BrowserLimitMs);
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(saved.size(), 1);
        const QJsonObject answer = QJsonDocument::fromJson(browser.readAllStandardOutput().trimmed()).object();
        QCOMPARE(answer.value(u"confirmation"_s).toString(), u"Configuration enregistrée dans le devis en cours."_s);
        const qint64 doorSaved = clock.elapsed();

        QString window;
        findDialogWindow(window);
        if (QTest::currentTestFailed())
            return;
        if (connector.state() != QProcess::Running)
            QFAIL(describe(u"the connector ended early"_s, connector).constData());

        if (!pictures.isEmpty() && !QStandardPaths::findExecutable(u"import"_s).isEmpty()) {
            QProcess picture;
            runTool(picture, u"import"_s, {u"-window"_s, u"root"_s, QDir(pictures).filePath(tag + u"-dialog.png"_s)},
                ToolLimitMs);
        }

        clickButton(window, button);
        if (QTest::currentTestFailed())
            return;

        if (!QTest::qWaitFor([&] { return connector.state() == QProcess::NotRunning; }, RetrievalLimitMs))
            QFAIL(describe(u"the connector did not end within 30 s of the click"_s, connector).constData());
        if (connector.exitStatus() != QProcess::NormalExit || connector.exitCode() != 0)
            QFAIL(describe(u"the connector"_s, connector).constData());
        qInfo("%s: session start %lld ms, door saved after %lld ms, connector ended after %lld ms", qPrintable(tag),
            sessionStarted, doorSaved, clock.elapsed());

        const QStringList sessionStart = {u"authenticatePlinthor"_s, u"createDocument"_s, u"setInfoDocument"_s,
            u"setInfoClient"_s, u"getUrlProject"_s};
        if (button == Button::Annuler) {
            QCOMPARE(platform.callOperations(), sessionStart);
            QCOMPARE(TestFiles::read(handoff), earlierFile.value_or(TestFiles::Absent));
            return;
        }

        const QStringList retrieval = sessionStart + QStringList({u"save"_s, u"getDataConfigurator"_s});
        QCOMPARE(platform.callOperations(), retrieval);
        const QString reference = platform.calls().constLast().text(u"refQuorvane"_s);
        const std::optional<PlatformQuote> quote = platform.quoteByReference(reference);
        QVERIFY2(quote, qPrintable(reference));
        QVERIFY(quote->configurationSaved);
        // The hand-off file is the quote's XML in the 8-bit code page, then the string list's CR LF, nothing else.
        const QByteArray expected = quote->toXml().toLocal8Bit() + "\r\n";
        const QByteArray written = TestFiles::read(handoff);
        QVERIFY2(written != TestFiles::Absent, "no hand-off file");
        QCOMPARE(written, expected);
        for (const QString &setting : door) {
            const QString name = setting.section(u'=', 0, 0);
            const QString value = setting.section(u'=', 1);
            if (name == u"quantite")
                QVERIFY(written.contains(u"<quantite>%1</quantite>"_s.arg(value).toUtf8()));
            else
                QVERIFY2(QString::fromUtf8(written).contains(
                             QRegularExpression(u"<option code=\"%1\"[^>]*valeur=\"%2\""_s.arg(name, value))),
                    qPrintable(setting));
        }
    }

    // The retrieval's save drips a byte a second, as a broken service can: « Annuler et ne rien récupérer » and the
    // close box still end the connector at once, with exit status 0 and nothing written.
    void userLeavesDuringADrippingCall_data()
    {
        QTest::addColumn<bool>("closeBox");
        QTest::newRow("annuler") << false;
        QTest::newRow("case-de-fermeture") << true;
    }

    void userLeavesDuringADrippingCall()
    {
        QFETCH(bool, closeBox);
#ifndef ZEMBREL_HAVE_XCB
        if (closeBox)
            QSKIP("built without the xcb headers (Debian package libxcb1-dev)");
#endif
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString handoff = dir.filePath(u"retour.xml"_s);
        const QByteArray earlier = "<devis>ancien</devis>\r\n";
        QVERIFY(TestFiles::write(handoff, earlier));
        const QString urls = dir.filePath(u"urls.txt"_s);

        const QByteArray typeNs = QString::fromUtf16(QuorvaneContract::TypeNamespace).toUtf8();
        CapturingServer server;
        server.setHandler([&](const CapturedRequest &request) {
            CannedReply reply = SoapFixtures::plausibleAnswer(request, typeNs);
            if (request.header("SOAPAction").contains("#save")) {
                reply.delivery = CannedReply::Delivery::ByteByByte;
                reply.byteInterval = std::chrono::seconds(1);
            }
            return reply;
        });
        server.closeConnectionsAfter(std::chrono::milliseconds(StartLimitMs + SessionStartLimitMs + RetrievalLimitMs));

        const QString config = dir.filePath(u"quorvane.ini"_s);
        QVERIFY(TestFiles::write(config, ConfigBuilder().endpoint(server.url(u"/ws"_s)).bytes()));

        QProcess connector;
        startConnector(connector, dir, urls, handoff, config);
        if (QTest::currentTestFailed())
            return;
        if (!QTest::qWaitFor([&] { return QFileInfo(urls).size() > 0 || connector.state() == QProcess::NotRunning; },
                SessionStartLimitMs))
            QFAIL(describe(u"the connector opened no configurator page within 30 s"_s, connector).constData());

        QString window;
        findDialogWindow(window);
        if (QTest::currentTestFailed())
            return;
        const auto click = [&](Button button) { clickButton(window, button); };
        click(Button::Recuperer);
        if (QTest::currentTestFailed())
            return;
        const auto saveAsked = [&] {
            return !server.requests().isEmpty() && server.requests().constLast().header("SOAPAction").contains("#save");
        };
        QTRY_VERIFY_WITH_TIMEOUT(saveAsked(), RetrievalLimitMs);

        QElapsedTimer clock;
        clock.start();
        if (closeBox)
            QVERIFY(askWindowToClose(m_display, window.toUInt()));
        else
            click(Button::Annuler);
        if (!QTest::qWaitFor([&] { return connector.state() == QProcess::NotRunning; }, ToolLimitMs))
            QFAIL(describe(u"the connector did not end within 15 s of leaving"_s, connector).constData());
        qInfo("%s: the connector ended %lld ms after the user left", QTest::currentDataTag(), clock.elapsed());
        if (connector.exitStatus() != QProcess::NormalExit || connector.exitCode() != 0)
            QFAIL(describe(u"the connector"_s, connector).constData());
        QCOMPARE(TestFiles::read(handoff), earlier);
        QCOMPARE(
            server.requests().constLast().header("SOAPAction"), QByteArray("\"urn:xmethods-delayed-quotes#save\""));
    }
};

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    if (const QStringList missing = missingTools(); !missing.isEmpty()) {
        // Under CI a missing tool is a broken machine; elsewhere the suite is skipped and says why.
        const bool ci = MissingTool::failsTheRun();
        QTextStream err(stderr);
        for (const QString &line : missing)
            err << (ci ? u"FAIL: "_s : u"SKIP: "_s) << line << Qt::endl;
        return ci ? 1 : SkipExitCode;
    }
    TestConnectorEndToEnd test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_e2e_connector.moc"
