// ConfigurateurZembrel tests: PHP's SoapClient, an independent SOAP stack, against the local platform.
// SPDX-License-Identifier: MIT
#include "QuorvaneContract.h"
#include "simulator/QuorvanePlatform.h"
#include "tests/support/MissingTool.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QProcess>
#include <QtCore/QStandardPaths>
#include <QtCore/QUrlQuery>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

using namespace Qt::Literals::StringLiterals;

// Runs PHP's SoapClient in a child process against a platform that lives in the test's own process
// and thread. The PHP script receives the WSDL address, works through the operations and prints
// one JSON object with what it decoded. The test checks that object first, which covers the
// platform's answers, then the platform's journal, which covers how PHP's requests were read. Both
// halves depend on the event loop turning while PHP runs.
class TestPlatformPhp : public QObject
{
    Q_OBJECT

private:
    // Full path of the interpreter, set by initTestCase and used to start both the module query
    // and the script.
    QString m_php;

private Q_SLOTS:
    void initTestCase()
    {
        m_php = QStandardPaths::findExecutable(u"php"_s);
        if (m_php.isEmpty())
            ZEMBREL_SKIP_UNLESS_CI("php is not on PATH (Debian packages php-cli and php-soap)");
        QProcess modules;
        // "php -m" prints the loaded modules one to a line. Splitting on line ends makes
        // contains() compare whole names, so a module whose name merely includes "soap" does not
        // pass.
        modules.start(m_php, {u"-m"_s});
        QVERIFY(modules.waitForFinished(30000));
        if (!modules.readAllStandardOutput().split('\n').contains("soap"))
            ZEMBREL_SKIP_UNLESS_CI("php has no soap extension (Debian package php-soap)");
    }

    void bothSequencesThroughTheWsdl()
    {
        QuorvanePlatform platform;
        QVERIFY(platform.listen() != 0);

        QProcess php;
        php.setProgram(m_php);
        php.setArguments({QStringLiteral(SIMULATOR_PHP_DIR "/sequences.php"), platform.wsdlUrl().toString()});
        // Connected before the start so that a quick exit is not missed. waitForFinished would not
        // do here: it blocks without turning the event loop, PHP would get no answer and both
        // sides would wait.
        QSignalSpy finished(&php, &QProcess::finished);
        php.start();
        // The platform answers from this thread's event loop while the spy waits.
        QVERIFY(finished.wait(120000));
        const QByteArray errors = php.readAllStandardError();
        QVERIFY2(php.exitStatus() == QProcess::NormalExit && php.exitCode() == 0, errors.constData());
        // Text on standard error fails the test even when the exit code is 0, so a warning from
        // PHP does not pass unseen.
        QVERIFY2(errors.isEmpty(), errors.constData());
        QJsonParseError parseError;
        // The whole of standard output must be one JSON document; a notice printed before it would
        // already show up as a parse error.
        const QJsonObject out = QJsonDocument::fromJson(php.readAllStandardOutput(), &parseError).object();
        QVERIFY2(parseError.error == QJsonParseError::NoError, qPrintable(parseError.errorString()));

        const QJsonObject create = out.value(u"create"_s).toObject();
        QCOMPARE(create.value(u"session"_s).toString().size(), 32);
        // QJsonValue compares type as well as value: the string "true", the number 1 or a missing
        // key would all fail, so PHP must have decoded a real boolean.
        QCOMPARE(create.value(u"createDocument"_s), QJsonValue(true));
        QCOMPARE(create.value(u"setInfoDocument"_s), QJsonValue(true));
        QCOMPARE(create.value(u"setInfoClient"_s), QJsonValue(true));
        const QUrl url(create.value(u"getUrlProject"_s).toString());
        QCOMPARE(url.host(), u"127.0.0.1"_s);
        QCOMPARE(QUrlQuery(url).queryItemValue(u"idPos"_s), u"12"_s);
        const QString reference = create.value(u"save"_s).toString();
        QVERIFY(reference.startsWith(u"DEV-"_s));
        const QString xml = create.value(u"getDataConfigurator"_s).toString();
        QVERIFY(xml.contains(u"reference=\"%1\""_s.arg(reference)));
        // The accented letter has crossed the platform's XML, PHP's decoder and the JSON output,
        // so a wrong encoding at one step would show here.
        QVERIFY(xml.contains(u"Crème"_s));

        const QJsonObject reopen = out.value(u"reopen"_s).toObject();
        QCOMPARE(reopen.value(u"open"_s), QJsonValue(true));
        // Saving the reopened quote must answer the reference it already had, not a new number.
        QCOMPARE(reopen.value(u"save"_s).toString(), reference);
        QVERIFY(reopen.value(u"getDataConfigurator"_s).toString().contains(u"reference=\"%1\""_s.arg(reference)));
        QCOMPARE(reopen.value(u"openUnknown"_s), QJsonValue(false));

        const QJsonArray assistants = out.value(u"getListAssistant"_s).toArray();
        // toArray() gives an empty array for anything that is not a list, so a size of 1 also
        // proves that the single item did not arrive as a bare object.
        QCOMPARE(assistants.size(), 1);
        QCOMPARE(assistants.at(0).toObject().value(u"libFourn"_s).toString(), u"Zembrel"_s);
        QVERIFY(out.value(u"getUrlConfigurators"_s).toString().contains(u"/configurateurs?"_s));
        const QJsonArray pdfs = out.value(u"generateUrlPdf"_s).toArray();
        QCOMPARE(pdfs.size(), 1);
        QVERIFY(pdfs.at(0).toString().contains(u"ref="_s + reference));

        const QString typeNs = QString::fromUtf16(QuorvaneContract::TypeNamespace);
        const QJsonObject wrong = out.value(u"wrongPassword"_s).toObject();
        // The fault carries two codes: the SOAP one, a string, and the platform's own number
        // inside the FailureType detail, here 12.
        QCOMPARE(wrong.value(u"faultcode"_s).toString(), u"SOAP-ENV:Server"_s);
        const QJsonObject failure = wrong.value(u"FailureType"_s).toObject();
        QCOMPARE(failure.value(u"faultcode"_s), QJsonValue(12));
        QCOMPARE(failure.value(u"faultstring"_s).toString(), wrong.value(u"faultstring"_s).toString());
        QCOMPARE(failure.value(u"type"_s).toString(), u"{%1}FailureType"_s.arg(typeNs));
        QCOMPARE(out.value(u"unknownSession"_s).toObject().value(u"FailureType"_s).toObject().value(u"faultcode"_s),
            QJsonValue(QuorvanePlatform::UnknownSessionCode));

        // What the platform decoded of PHP's requests.
        const QList<RecordedCall> calls = platform.calls();
        QStringList operations = platform.callOperations();
        // Seven calls create the quote and five reopen it, 12 in all; the calls the script makes
        // after those are not compared by order.
        QCOMPARE(operations.mid(0, 12),
            QStringList({u"authenticatePlinthor"_s, u"createDocument"_s, u"setInfoDocument"_s, u"setInfoClient"_s,
                u"getUrlProject"_s, u"save"_s, u"getDataConfigurator"_s, u"authenticatePlinthor"_s, u"open"_s,
                u"getUrlProject"_s, u"save"_s, u"getDataConfigurator"_s}));
        // Index 3 is the fourth call of the sequence just checked, so the order has to hold before
        // these positions mean anything.
        const RecordedCall &setInfoClient = calls.at(3);
        QCOMPARE(setInfoClient.soapAction, u"\"urn:xmethods-delayed-quotes#setInfoClient\""_s);
        QCOMPARE(setInfoClient.parameterNames(), QStringList({u"session"_s, u"data"_s}));
        const RecordedParameter *client = setInfoClient.parameter(u"data"_s);
        // The type name is recorded without its prefix and the namespace separately, so the prefix
        // that PHP happens to choose does not matter.
        QCOMPARE(client->typeName, u"infoClientStruct"_s);
        QCOMPARE(client->typeNamespace, typeNs);
        QCOMPARE(client->memberNames(),
            QStringList({u"codeclient"_s, u"categorie"_s, u"civilite"_s, u"nom"_s, u"prenom"_s, u"adresse1"_s, u"cp"_s,
                u"ville"_s}));
        QCOMPARE(client->memberValue(u"nom"_s), u"plinthor"_s);
        QCOMPARE(calls.at(2).parameter(u"data"_s)->memberValue(u"type"_s), u"DEV"_s);
        QCOMPARE(calls.at(0).parameterNames(), QStringList({u"loginR"_s, u"loginU"_s, u"passU"_s}));
    }
};

QTEST_GUILESS_MAIN(TestPlatformPhp)
#include "tst_platform_php.moc"
