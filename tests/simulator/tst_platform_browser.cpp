// ConfigurateurZembrel tests: the configurator page in headless Chromium, from the URL that getUrlProject answers
// to the XML that getDataConfigurator answers.
// SPDX-License-Identifier: MIT
#include "simulator/QuorvanePlatform.h"
#include "tests/support/MissingTool.h"
#include "tests/support/SoapTestClient.h"

#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QProcess>
#include <QtCore/QStandardPaths>
#include <QtCore/QXmlStreamReader>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

using namespace Qt::Literals::StringLiterals;

namespace {

// Gives the "valeur" of the first option element with this code, at whatever depth it stands. The
// result is empty when none matches; malformed XML ends the loop as well, since the reader counts
// an error as its end.
QString optionValue(const QString &xml, const QString &code)
{
    QXmlStreamReader reader(xml);
    while (!reader.atEnd()) {
        if (reader.readNext() == QXmlStreamReader::StartElement && reader.name() == u"option"
            && reader.attributes().value(u"code"_s) == code)
            return reader.attributes().value(u"valeur"_s).toString();
    }
    return QString();
}

} // namespace

// Drives one session from two sides: a SOAP client opens and saves the quote, and a Node script
// operates the page in between. Both talk to a platform inside the test, so the price and the XML
// can be compared with the program's own figures.
class TestPlatformBrowser : public QObject
{
    Q_OBJECT

private:
    QString m_node;
    // Folder of the browser script, fixed at build time. It is also the script's working
    // directory, where its node_modules lies.
    const QString m_browserDir = QStringLiteral(SIMULATOR_BROWSER_DIR);

private Q_SLOTS:
    void initTestCase()
    {
        // The full path found here is the program started later.
        m_node = QStandardPaths::findExecutable(u"node"_s);
        if (m_node.isEmpty())
            ZEMBREL_SKIP_UNLESS_CI("node is not on PATH (Debian package nodejs)");
        if (QStandardPaths::findExecutable(u"chromium"_s).isEmpty())
            ZEMBREL_SKIP_UNLESS_CI("chromium is not on PATH (Debian package chromium)");
        // Looks for the package's own file, so a missing module is noticed here and not as a
        // script error after the platform has started.
        if (!QFileInfo::exists(m_browserDir + u"/node_modules/playwright-core/package.json"_s))
            ZEMBREL_SKIP_UNLESS_CI("playwright-core is not installed: run tools/setup-browser.sh");
    }

    // The width is the only thing that changes between rows. It is typed into the script's
    // arguments, priced, and looked for again in the final XML.
    void buildQuoteInChromium_data()
    {
        QTest::addColumn<int>("width");
        QTest::newRow("width-3333-mm") << 3333;
        QTest::newRow("maximum-width") << 5500;
    }
    void buildQuoteInChromium()
    {
        QFETCH(int, width);
        // Lives in this thread and answers from its event loop, so nothing below may block that
        // loop while the browser is loading the page.
        QuorvanePlatform platform;
        QVERIFY(platform.listen() != 0);
        SoapTestClient client(platform.endpointUrl());
        const QString session = client.login();
        QVERIFY(!session.isEmpty());
        // These steps must succeed before the project's URL is asked for in the same session.
        for (const QString &op : {u"createDocument"_s, u"setInfoDocument"_s, u"setInfoClient"_s})
            QCOMPARE(client.call(op, {{u"session"_s, session}}).resultText, u"true"_s);
        const QString url = client
                                .call(u"getUrlProject"_s,
                                    {{u"session"_s, session}, {u"refProd"_s, u"PORTE_GAR"_s}, {u"idPos"_s, u"1"_s}})
                                .resultText;
        QVERIFY(url.startsWith(u"http://127.0.0.1:"_s));

        QProcess node;
        node.setWorkingDirectory(m_browserDir);
        node.setProgram(m_node);
        QStringList arguments = {u"configurateur.mjs"_s, url, QString::number(width)};
        // A place for screenshots, for a person who wants to look at the page.
        if (const QString dir = qEnvironmentVariable("ZEMBREL_BROWSER_SCREENSHOTS"); !dir.isEmpty())
            arguments.append(QDir(dir).filePath(u"configurateur-%1.png"_s.arg(width)));
        node.setArguments(arguments);
        // Connected before the start, so that even a process that ends at once is noticed.
        QSignalSpy finished(&node, &QProcess::finished);
        node.start();
        // The spy waits in an event loop, which lets the platform serve the page meanwhile.
        // QProcess::waitForFinished() would block this thread and leave the browser without
        // answers.
        QVERIFY2(finished.wait(180000), "Chromium did not finish within 3 minutes");
        // Read before the verdict, so that the script's own messages become the failure text.
        const QByteArray errors = node.readAllStandardError();
        QVERIFY2(node.exitStatus() == QProcess::NormalExit && node.exitCode() == 0, errors.constData());
        QJsonParseError parseError;
        // The script's standard output must be a single JSON document. On a parse error the object
        // is merely empty, which is why the error is checked before any value is read.
        const QJsonObject out = QJsonDocument::fromJson(node.readAllStandardOutput().trimmed(), &parseError).object();
        QVERIFY2(parseError.error == QJsonParseError::NoError, qPrintable(parseError.errorString()));

        // The expected prices come from the platform's own calculation: one door with its
        // defaults, and one where only the width differs.
        DoorConfiguration before;
        DoorConfiguration after;
        after.width = width;
        QCOMPARE(out.value(u"before"_s).toString(), formatEuros(before.totalCents()));
        QCOMPARE(out.value(u"after"_s).toString(), formatEuros(after.totalCents()));
        // Without this, a width that leaves the price unchanged would let the two comparisons
        // above pass even if the page never recalculated.
        QVERIFY(out.value(u"before"_s) != out.value(u"after"_s));
        QCOMPARE(out.value(u"confirmation"_s).toString(), u"Configuration enregistrée dans le devis en cours."_s);
        QCOMPARE(out.value(u"foreign"_s).toArray().size(), 0);
        QVERIFY2(out.value(u"consoleErrors"_s).toArray().isEmpty(),
            QJsonDocument(out.value(u"consoleErrors"_s).toArray()).toJson().constData());

        // Saved only after the browser has finished and through the same session, so the quote
        // contains what the page stored.
        const QString reference = client.call(u"save"_s, {{u"session"_s, session}}).resultText;
        QVERIFY(!reference.isEmpty());
        const QString xml
            = client.call(u"getDataConfigurator"_s, {{u"session"_s, session}, {u"ref"_s, reference}}).resultText;
        // Closes the circle: the width given to the script, 3333 for instance, must come back as
        // text in the option "largeur".
        QCOMPARE(optionValue(xml, u"largeur"_s), QString::number(width));
        QVERIFY(xml.contains(u"<configuration etat=\"enregistree\">"_s));
    }
};

QTEST_GUILESS_MAIN(TestPlatformBrowser)
#include "tst_platform_browser.moc"
