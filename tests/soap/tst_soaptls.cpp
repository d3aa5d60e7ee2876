// ConfigurateurZembrel tests: the name that a service's certificate must bear, over real TLS on 127.0.0.1.
// SPDX-License-Identifier: MIT
#include "QuorvaneContract.h"
#include "service/quorvane_plinthor.h"
#include "soap/SoapErrors.h"
#include "soap/internal/CertificateNames.h"
#include "tests/support/CapturingServer.h"
#include "tests/support/MissingTool.h"
#include "tests/support/SoapFixtures.h"
#include "tests/support/TestCertificates.h"
#include "tests/support/TlsFrontServer.h"

#include <QSslConfiguration>
#include <QSslSocket>
#include <QTemporaryDir>
#include <QTest>

using namespace NS_quorvane_plinthor;
using namespace Qt::Literals::StringLiterals;

namespace {

// The contract keeps its namespace as UTF-16 text, while the answers of the fixtures are built
// from bytes, so it is converted once here to UTF-8.
const QByteArray TypeNs = QString::fromUtf16(QuorvaneContract::TypeNamespace).toUtf8();

} // namespace

// Checks one set of name rules twice: certificateNames() puts lists of names straight to the
// matcher, and serverName() has a certificate issued for each row, serves it and watches what the
// proxy does with it. Qt Test runs initTestCase() first and starts no test when it skips or fails,
// so serverName() can count on m_certificates and on the test's authority being accepted.
class TestSoapTls : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        // A skip here skips the whole suite, the rows of certificateNames() included, though these
        // need no TLS.
        if (!QSslSocket::supportsSsl())
            QSKIP("this Qt has no TLS backend");
        QVERIFY(m_folder.isValid());
        m_certificates = std::make_unique<TestCertificates>(m_folder.path());
        if (!m_certificates->isValid()) {
            // The certificates are made at run time; without the command the suite cannot run at all.
            ZEMBREL_SKIP_UNLESS_CI(qPrintable(u"no test certificates: "_s + m_certificates->error()));
        }
        // The test's authority is trusted in this process only, as the system's store would trust a real one.
        m_systemDefault = QSslConfiguration::defaultConfiguration();
        // Work on a copy: the system's authorities stay in the list, and m_systemDefault keeps the
        // state that cleanupTestCase() puts back.
        QSslConfiguration trusting = m_systemDefault;
        trusting.addCaCertificate(m_certificates->authority());
        // New connections start from the default configuration. Without the authority in it the
        // chain itself would be refused, and no row of serverName() would get as far as the
        // question of the name.
        QSslConfiguration::setDefaultConfiguration(trusting);
    }

    void cleanupTestCase()
    {
        // Qt Test calls this even after a skip in initTestCase(). The pointer may then still be
        // null, or m_systemDefault never filled, and setting that one would replace the real
        // default with an empty configuration.
        if (m_certificates && m_certificates->isValid())
            QSslConfiguration::setDefaultConfiguration(m_systemDefault);
    }

    // The rules on their own, for the names that a test on this machine cannot serve.
    void certificateNames_data()
    {
        QTest::addColumn<QString>("host");
        // Three columns of the same type follow each other: a row that swaps two lists still
        // compiles and passes Qt's type check. The order is that of the members filled in
        // certificateNames().
        QTest::addColumn<QStringList>("dnsNames");
        QTest::addColumn<QStringList>("ipAddresses");
        QTest::addColumn<QStringList>("commonNames");
        QTest::addColumn<bool>("matches");

        const QStringList none;
        QTest::newRow("dns-name") << u"www.example.com"_s << QStringList {u"www.example.com"_s} << none << none << true;
        // Case is ignored on both sides, so neither the host nor the certificate is in lower case
        // here.
        QTest::newRow("dns-name-other-case")
            << u"WWW.Example.COM"_s << QStringList {u"www.EXAMPLE.com"_s} << none << none << true;
        QTest::newRow("dns-name-one-of-several")
            << u"b.example.com"_s << QStringList {u"a.example.com"_s, u"b.example.com"_s} << none << none << true;
        QTest::newRow("host-with-final-dot")
            << u"www.example.com."_s << QStringList {u"www.example.com"_s} << none << none << true;
        QTest::newRow("presented-with-final-dot")
            << u"www.example.com"_s << QStringList {u"www.example.com."_s} << none << none << true;
        // The host is given in Unicode and the certificate bears its ASCII form: the two must be
        // brought to one form before they are compared.
        QTest::newRow("international-name")
            << u"café.example"_s << QStringList {u"xn--caf-dma.example"_s} << none << none << true;
        // Once the certificate has a DNS name, the common name no longer counts: "vm" is refused
        // although the common name is exactly that.
        QTest::newRow("dns-name-other") << u"vm"_s << QStringList {u"other.example"_s} << QStringList {u"10.9.8.7"_s}
                                        << QStringList {u"vm"_s} << false;
        QTest::newRow("common-name-without-dns-names") << u"vm"_s << none << none << QStringList {u"vm"_s} << true;
        // An address among the alternative names is no DNS name: the common name still counts.
        QTest::newRow("common-name-beside-an-address")
            << u"vm"_s << none << QStringList {u"10.9.8.7"_s} << QStringList {u"vm"_s} << true;
        QTest::newRow("common-name-other") << u"vm"_s << none << none << QStringList {u"other"_s} << false;
        // A star stands for exactly one label: "www" here. Further down, "a.b" would need two and
        // "example.com" leaves it none.
        QTest::newRow("wildcard-one-label")
            << u"www.example.com"_s << QStringList {u"*.example.com"_s} << none << none << true;
        QTest::newRow("wildcard-in-the-common-name")
            << u"www.example.com"_s << none << none << QStringList {u"*.example.com"_s} << true;
        QTest::newRow("wildcard-not-two-labels")
            << u"a.b.example.com"_s << QStringList {u"*.example.com"_s} << none << none << false;
        QTest::newRow("wildcard-not-no-label")
            << u"example.com"_s << QStringList {u"*.example.com"_s} << none << none << false;
        // The star would fit "example" label for label. The row is refused because a single label,
        // "com", follows it.
        QTest::newRow("wildcard-not-beside-a-top-level-domain")
            << u"example.com"_s << QStringList {u"*.com"_s} << none << none << false;
        QTest::newRow("wildcard-alone") << u"localhost"_s << QStringList {u"*"_s} << none << none << false;
        QTest::newRow("wildcard-not-in-a-later-label")
            << u"www.example.com"_s << QStringList {u"www.*.com"_s} << none << none << false;
        QTest::newRow("wildcard-not-part-of-a-label")
            << u"www.example.com"_s << QStringList {u"w*.example.com"_s} << none << none << false;
        // Label by label both stars would fit "www" and "example"; one star, in the first label,
        // is all that is accepted.
        QTest::newRow("wildcard-not-two-stars")
            << u"www.example.com"_s << QStringList {u"*.*.com"_s} << none << none << false;
        QTest::newRow("wildcard-not-in-an-international-label")
            << u"xn--caf-dma.example.com"_s << QStringList {u"xn--*.example.com"_s} << none << none << false;
        QTest::newRow("ip-address") << u"10.9.8.7"_s << none << QStringList {u"10.9.8.7"_s} << none << true;
        // Addresses are compared by value, not as text: both spellings are the same sixteen bytes.
        QTest::newRow("ipv6-address") << u"::1"_s << none << QStringList {u"0:0:0:0:0:0:0:1"_s} << none << true;
        // A host that is an address is looked up among the IP entries only. The same text as a DNS
        // name, as a common name or under a wildcard does not count, as the next rows show.
        QTest::newRow("ip-address-not-as-dns-name")
            << u"10.9.8.7"_s << QStringList {u"10.9.8.7"_s} << none << none << false;
        QTest::newRow("ip-address-not-as-common-name")
            << u"10.9.8.7"_s << none << none << QStringList {u"10.9.8.7"_s} << false;
        QTest::newRow("ip-address-not-by-wildcard")
            << u"10.9.8.7"_s << QStringList {u"*.9.8.7"_s} << none << none << false;
        QTest::newRow("ip-address-other") << u"10.9.8.7"_s << none << QStringList {u"10.9.8.6"_s} << none << false;
        QTest::newRow("dns-name-not-as-ip-address")
            << u"localhost"_s << none << QStringList {u"127.0.0.1"_s} << none << false;
        // Empty names are presented too, so a plain comparison would find them equal; an empty
        // host must still match nothing.
        QTest::newRow("empty-host") << QString() << QStringList {QString()} << none << QStringList {QString()} << false;
    }

    void certificateNames()
    {
        QFETCH(QString, host);
        QFETCH(QStringList, dnsNames);
        QFETCH(QStringList, ipAddresses);
        QFETCH(QStringList, commonNames);
        const CertificateNames::Presented presented {dnsNames, ipAddresses, commonNames};
        // QTEST compares with the column of that name in the current row.
        QTEST(CertificateNames::matches(presented, host), "matches");
    }

    // The same rules on real certificates, served over TLS: a refused certificate ends the call before the
    // request goes.
    void serverName_data()
    {
        QTest::addColumn<QString>("host");
        QTest::addColumn<QString>("commonName");
        QTest::addColumn<QStringList>("alternativeNames");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<QStringList>("shownNames"); // what the refusal says the certificate is for
        QTest::addColumn<QStringList>("shownAddresses");

        const QString localhost = u"localhost"_s;
        const QString loopback = u"127.0.0.1"_s;
        const QStringList none;
        // The common name names another host, which does no harm beside a DNS name that fits.
        QTest::newRow("san-names-the-host")
            << localhost << u"other.example"_s << QStringList {u"DNS:localhost"_s} << true << none << none;
        QTest::newRow("san-names-the-host-in-capitals")
            << localhost << QString() << QStringList {u"DNS:LocalHost"_s} << true << none << none;
        // The refusal lists the DNS name only: the common name was not considered, so showing
        // "localhost" would puzzle the user.
        QTest::newRow("san-names-another-host-cn-the-host")
            << localhost << localhost << QStringList {u"DNS:other.example"_s} << false
            << QStringList {u"other.example"_s} << none;
        // The two kinds alternate in the certificate. The refusal sorts them into two lists, each
        // in the certificate's order.
        QTest::newRow("san-other-hosts-and-addresses-cn-the-host")
            << localhost << localhost
            << QStringList {u"DNS:other.example"_s, u"IP:10.9.8.7"_s, u"DNS:b.example"_s, u"IP:10.9.8.6"_s} << false
            << QStringList {u"other.example"_s, u"b.example"_s} << QStringList {u"10.9.8.7"_s, u"10.9.8.6"_s};
        QTest::newRow("no-san-cn-the-host") << localhost << localhost << none << true << none << none;
        // Without DNS names the common name is what was compared, so the refusal shows that one.
        QTest::newRow("no-san-cn-another-host")
            << localhost << u"other.example"_s << none << false << QStringList {u"other.example"_s} << none;
        QTest::newRow("san-address-only-cn-the-host")
            << localhost << localhost << QStringList {u"IP:10.9.8.7"_s} << true << none << none;
        QTest::newRow("san-address-of-the-host")
            << loopback << u"other.example"_s << QStringList {u"IP:127.0.0.1"_s} << true << none << none;
        QTest::newRow("san-address-as-a-name") << loopback << QString() << QStringList {u"DNS:127.0.0.1"_s} << false
                                               << QStringList {u"127.0.0.1"_s} << none;
        QTest::newRow("no-san-address-as-cn")
            << loopback << loopback << none << false << QStringList {loopback} << none;
        // An address entry is no DNS name, so the common name is still shown among the names,
        // equal to the host and yet refused: an address counts only as an IP entry.
        QTest::newRow("san-another-address-cn-the-address")
            << loopback << loopback << QStringList {u"IP:10.9.8.7"_s} << false << QStringList {loopback}
            << QStringList {u"10.9.8.7"_s};
        QTest::newRow("san-address-for-a-host-name")
            << localhost << u"other.example"_s << QStringList {u"IP:127.0.0.1"_s} << false
            << QStringList {u"other.example"_s} << QStringList {loopback};
        QTest::newRow("wildcard-needs-a-label") << localhost << QString() << QStringList {u"DNS:*.localhost"_s} << false
                                                << QStringList {u"*.localhost"_s} << none;
        QTest::newRow("wildcard-alone") << localhost << QString() << QStringList {u"DNS:*"_s} << false
                                        << QStringList {u"*"_s} << none;
        QTest::newRow("wildcard-part-of-the-label")
            << localhost << QString() << QStringList {u"DNS:local*"_s} << false << QStringList {u"local*"_s} << none;
        QTest::newRow("wildcard-cn-no-san")
            << localhost << u"*.localhost"_s << none << false << QStringList {u"*.localhost"_s} << none;
        QTest::newRow("wildcard-for-an-address")
            << loopback << QString() << QStringList {u"DNS:*.0.0.1"_s} << false << QStringList {u"*.0.0.1"_s} << none;
    }

    void serverName()
    {
        QFETCH(QString, host);
        QFETCH(QString, commonName);
        QFETCH(QStringList, alternativeNames);
        QFETCH(bool, accepted);
        QFETCH(QStringList, shownNames);
        QFETCH(QStringList, shownAddresses);

        // The row's tag goes along as the first argument; the tags differ from row to row.
        const std::optional<TestCertificates::Issued> issued
            = m_certificates->issue(QString::fromLatin1(QTest::currentDataTag()), commonName, alternativeNames);
        // Stops the row before the empty optional is dereferenced below.
        QVERIFY2(issued, qPrintable(m_certificates->error()));
        CapturingServer service;
        service.setHandler(
            [](const CapturedRequest &request) { return SoapFixtures::plausibleAnswer(request, TypeNs); });
        // Declared after the service it stands in front of, so it is destroyed first.
        TlsFrontServer front(service, issued->certificate, issued->key);
        QVERIFY(front.isListening());
        // The host in this address is the name the certificate is held against; the same text
        // returns in the expected message.
        const QString url = front.url(host, u"/ws"_s).toString();

        // With false the address is the endpoint itself, not that of a WSDL to read first.
        _di_QuorvanePortType proxy = MakeQuorvaneProxy(false, url);
        // A result, a transport error and any other error each get their own prefix, so that one
        // comparison tells both the kind and the text.
        QString outcome;
        try {
            outcome = u"value:"_s + proxy->save(u"S"_s);
        } catch (const HttpTransportError &error) {
            outcome = u"HttpTransportError:"_s + error.Message();
        } catch (const Exception &error) {
            outcome = u"other error:"_s + error.Message();
        }
        // Acceptance means the whole call went through: the fixture's "ok" came back, and the
        // service saw one request.
        if (accepted) {
            QCOMPARE(outcome, u"value:ok"_s);
            QCOMPARE(service.requests().size(), 1);
            return;
        }
        QCOMPARE(outcome,
            u"HttpTransportError:"_s
                + SoapErrors::tlsFailed(url, SoapErrors::certificateNameMismatch(host, shownNames, shownAddresses)));
        // Refused before a byte of the request went: the connection closes with nothing received.
        QTRY_COMPARE(front.openConnections(), 0);
        // Read only once the connections are closed, when nothing more can arrive; earlier, a zero
        // could just mean too soon.
        QCOMPARE(front.bytesReceived(), 0);
        QVERIFY(service.requests().isEmpty());
    }

private:
    // Declared before m_certificates, hence destroyed after it: the folder is removed only when
    // the object working in it is gone.
    QTemporaryDir m_folder;
    // Null until initTestCase() has found a TLS backend and a usable folder.
    std::unique_ptr<TestCertificates> m_certificates;
    QSslConfiguration m_systemDefault;
};

// Runs on a QCoreApplication, so the suite needs no display.
QTEST_GUILESS_MAIN(TestSoapTls)
#include "tst_soaptls.moc"
