// ConfigurateurZembrel tests: the connector's client against PHP's own SOAP server, an independent peer.
// SPDX-License-Identifier: MIT
#include "QuorvaneContract.h"
#include "service/quorvane_plinthor.h"
#include "tests/support/LoopbackPort.h"
#include "tests/support/MissingTool.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

using namespace NS_quorvane_plinthor;
using namespace Qt::Literals::StringLiterals;

// Starts PHP's built-in web server on a loopback port and drives it through the service proxy, so
// that a second SOAP implementation reads the requests and writes the answers. initTestCase fills
// a temporary directory with the server script and a service description made for the chosen port,
// then waits until the port answers. The tests then make their own proxies and check what comes
// back; the two sequence tests also check what the server saw, which recordedCalls reads from
// calls.jsonl in the same directory. init removes that log before each test, so indexes into it
// count from the test's own first call.
class TestPhpInterop : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        const QString php = QStandardPaths::findExecutable(u"php"_s);
        if (php.isEmpty()) {
            ZEMBREL_SKIP_UNLESS_CI("php is not installed (packages php-cli and php-soap)");
        }
        QVERIFY(m_dir.isValid());
        // php -S takes the port itself.
        const quint16 port = LoopbackPort::unused();
        // The port goes into the endpoint, the service description and the server's arguments, so
        // a failed choice must stop here.
        QVERIFY(port != 0);
        m_endpoint = u"http://127.0.0.1:%1/soap_server.php"_s.arg(port);

        QFile wsdlTemplate(QStringLiteral(ZEMBREL_WSDL_TEMPLATE));
        QVERIFY(wsdlTemplate.open(QIODevice::ReadOnly));
        QString wsdl = QString::fromUtf8(wsdlTemplate.readAll());
        wsdl.replace(u"%QUORVANE_TYPE_NAMESPACE%"_s, QString::fromUtf16(QuorvaneContract::TypeNamespace));
        wsdl.replace(u"%QUORVANE_ENDPOINT_URL%"_s, m_endpoint);
        QFile wsdlFile(m_dir.filePath(u"service.wsdl"_s));
        QVERIFY(wsdlFile.open(QIODevice::WriteOnly));
        wsdlFile.write(wsdl.toUtf8());
        wsdlFile.close();
        // The copy's name must match the path in m_endpoint, since the server takes m_dir as its
        // document root.
        QVERIFY(QFile::copy(QStringLiteral(ZEMBREL_PHP_SERVER), m_dir.filePath(u"soap_server.php"_s)));

        m_php.setProgram(php);
        m_php.setArguments({u"-S"_s, u"127.0.0.1:%1"_s.arg(port), u"-t"_s, m_dir.path()});
        m_php.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_php.start();
        QVERIFY(m_php.waitForStarted());
        // waitForStarted tells that the process runs, not that it accepts connections yet, so the
        // port is tried for up to ten seconds.
        QTRY_VERIFY_WITH_TIMEOUT(isListening(port), 10000);
    }

    void cleanupTestCase()
    {
        m_php.terminate();
        m_php.waitForFinished();
    }

    // On the first test there may be no log yet; remove then returns false, which is ignored.
    void init() { QFile::remove(m_dir.filePath(u"calls.jsonl"_s)); }

    void createModeSequence()
    {
        _di_QuorvanePortType service = MakeQuorvaneProxy(false, m_endpoint);
        QCOMPARE(service->authenticatePlinthor(u"AC"_s, u"jean"_s, u"secret"_s), u"jeton-php"_s);
        QVERIFY(service->createDocument(u"jeton-php"_s));
        infoDocumentStruct document;
        document.setType(DEV);
        // The answer expected here is false, so both Boolean values are read back: createDocument
        // has just given true.
        QVERIFY(!service->setInfoDocument(u"jeton-php"_s, &document));
        infoClientStruct client;
        client.setCivilite(QString());
        client.nom = u"plinthor"_s;
        client.setPrenom(QString());
        QVERIFY(service->setInfoClient(u"jeton-php"_s, &client));
        getUrlProjectStruct project;
        project.refProd = u"PORTE_GAR"_s;
        project.refFourn = u"ZEMBREL44"_s;
        project.setIdPos(QString());
        // The ampersand must be escaped in the XML answer, so this also checks that the client
        // unescapes it and decodes the accented letter.
        QCOMPARE(service->getUrlProject(u"jeton-php"_s, &project),
            u"http://127.0.0.1/configurateur?produit=PORTE_GAR&é=1"_s);
        QCOMPARE(service->save(u"jeton-php"_s), u"DEV-000123"_s);
        // The result is XML carried as a string: one level of escaping is removed and the inner
        // &amp; stays. XML parsers turn a bare CR LF into LF, so the CR survives only when sent as
        // a character reference.
        QCOMPARE(service->getDataConfigurator(u"jeton-php"_s, u"DEV-000123"_s),
            u"<?xml version=\"1.0\"?>\r\n<devis ref=\"DEV-000123\"><porte>Crème &amp; gris</porte></devis>"_s);

        const QList<QJsonObject> calls = recordedCalls();
        QStringList operations;
        for (const QJsonObject &call : calls)
            operations.append(call.value(u"op"_s).toString());
        // Comparing the whole list also shows that no call was repeated, and it fixes the indexes
        // used below: 2 is setInfoDocument, 3 setInfoClient, 4 getUrlProject.
        QCOMPARE(operations,
            (QStringList {u"authenticatePlinthor"_s, u"createDocument"_s, u"setInfoDocument"_s, u"setInfoClient"_s,
                u"getUrlProject"_s, u"save"_s, u"getDataConfigurator"_s}));

        const QJsonObject login = calls.at(0).value(u"args"_s).toObject();
        QCOMPARE(login.value(u"loginR"_s).toString(), u"AC"_s);
        QCOMPARE(login.value(u"passU"_s).toString(), u"secret"_s);

        const QJsonObject documentSeen = members(calls.at(2));
        QCOMPARE(documentSeen.value(u"type"_s).toString(), u"DEV"_s);
        // Compared as a QJsonValue because toString() gives an empty string for a missing member
        // too; this way refDoc, never set above, must be present and empty.
        QCOMPARE(documentSeen.value(u"refDoc"_s), QJsonValue(u""_s));

        const QJsonObject clientSeen = members(calls.at(3));
        QCOMPARE(clientSeen.value(u"nom"_s).toString(), u"plinthor"_s);
        QCOMPARE(clientSeen.value(u"civilite"_s), QJsonValue(u""_s));
        QCOMPARE(clientSeen.value(u"prenom"_s), QJsonValue(u""_s));
        // codeclient was not set above, yet must arrive empty like civilite and prenom, while the
        // members in the loop below must be left out of the request.
        QCOMPARE(clientSeen.value(u"codeclient"_s), QJsonValue(u""_s));
        for (const QString &absent : {u"adresse2"_s, u"tel"_s, u"fax"_s, u"mail"_s, u"site"_s})
            QVERIFY2(!clientSeen.contains(absent), qPrintable(absent));

        const QJsonObject projectSeen = members(calls.at(4));
        QCOMPARE(projectSeen.value(u"refProd"_s).toString(), u"PORTE_GAR"_s);
        QVERIFY(projectSeen.contains(u"idPos"_s));
        QCOMPARE(projectSeen.value(u"idPos"_s), QJsonValue(u""_s));
    }

    void reopenModeSequence()
    {
        _di_QuorvanePortType service = MakeQuorvaneProxy(false, m_endpoint);
        const QString session = service->authenticatePlinthor(u"AC"_s, u"jean"_s, u"secret"_s);
        QVERIFY(service->open(session, u"DEV-000042"_s));
        getUrlProjectStruct project;
        project.setIdPos(u"7"_s);
        QVERIFY(!service->getUrlProject(session, &project).isEmpty());
        const QList<QJsonObject> calls = recordedCalls();
        // Checked before at(1), which needs the index to exist.
        QCOMPARE(calls.size(), 3);
        QCOMPARE(calls.at(1).value(u"args"_s).toObject().value(u"refQuorvane"_s).toString(), u"DEV-000042"_s);
    }

    void faultWithFailureType()
    {
        _di_QuorvanePortType service = MakeQuorvaneProxy(false, m_endpoint);
        try {
            service->authenticatePlinthor(u"AC"_s, u"jean"_s, u"faux"_s);
            QFAIL("no fault");
        } catch (const FailureType &e) {
            // Message() and the faultstring member hold different texts, so neither can stand in
            // for the other.
            QCOMPARE(e.Message(), u"Connexion refusée"_s);
            QCOMPARE(e.faultcode, 12);
            QCOMPARE(e.faultstring, u"Identifiants refusés"_s);
            QCOMPARE(e.faultdetail, u"compte AC"_s);
        }
    }

    void faultWithoutDetail()
    {
        _di_QuorvanePortType service = MakeQuorvaneProxy(false, m_endpoint);
        try {
            service->save(u"sans-detail"_s);
            QFAIL("no fault");
        } catch (const FailureType &) {
            // Handlers are tried in order, so this one comes first: an exception of the wrong type
            // ends here even if the next handler would accept it too.
            QFAIL("a fault without detail is no FailureType");
        } catch (const ERemotableException &e) {
            QCOMPARE(e.Message(), u"Erreur interne du serveur"_s);
        }
    }

    void wsdlModeAgainstPhp()
    {
        // The description that PHP serves names the endpoint; the proxy finds it there.
        const QString wsdl = QString(m_endpoint).replace(u"soap_server.php"_s, u"service.wsdl"_s);
        _di_QuorvanePortType service = MakeQuorvaneProxy(true, wsdl);
        QCOMPARE(service->save(u"x"_s), u"DEV-000123"_s);
    }

private:
    // Makes one real connection attempt of at most 200 ms; the socket closes on return, and
    // initTestCase repeats the call until it succeeds.
    static bool isListening(quint16 port)
    {
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, port);
        return socket.waitForConnected(200);
    }

    // Reads one JSON object per line. A log that cannot be opened gives an empty list, and the
    // empty piece after a final line break is skipped.
    QList<QJsonObject> recordedCalls() const
    {
        QList<QJsonObject> calls;
        QFile log(m_dir.filePath(u"calls.jsonl"_s));
        if (!log.open(QIODevice::ReadOnly))
            return calls;
        for (const QByteArray &line : log.readAll().split('\n'))
            if (!line.isEmpty())
                calls.append(QJsonDocument::fromJson(line).object());
        return calls;
    }

    // Each missing step on the way down gives an empty object, so an argument of another shape
    // appears as a record without members.
    static QJsonObject members(const QJsonObject &call)
    {
        return call.value(u"args"_s).toObject().value(u"data"_s).toObject().value(u"members"_s).toObject();
    }

    QTemporaryDir m_dir;
    // Declared after m_dir, so it is destroyed first, before the directory that the server works
    // in is removed.
    QProcess m_php;
    QString m_endpoint;
};

QTEST_GUILESS_MAIN(TestPhpInterop)
#include "tst_phpinterop.moc"
