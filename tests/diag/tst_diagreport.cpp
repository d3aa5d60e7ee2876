// ConfigurateurZembrel tests: the diagnostics report in the process, its masking of secrets above all.
// SPDX-License-Identifier: MIT
#include "diag/DiagnosticReport.h"
#include "tests/support/PeakMemory.h"

#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QTest>
#include <QTextStream>
#include <QUrl>

#include <optional>

using namespace Qt::Literals::StringLiterals;

namespace {

// A text of `size` characters made of `alphabet`, each run different from the last, as a long secret would be.
QString longSecret(qsizetype size, QStringView alphabet)
{
    QString text;
    text.reserve(size);
    for (qsizetype i = 0; text.size() < size; ++i)
        text += alphabet[(i * 7 + i / alphabet.size()) % alphabet.size()];
    return text;
}

} // namespace

class TestDiagReport : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init()
    {
        m_printed.clear();
        m_stream = std::make_unique<QTextStream>(&m_printed);
        m_report = std::make_unique<DiagnosticReport>(*m_stream);
    }

    void cleanup()
    {
        m_report.reset();
        m_stream.reset();
    }

    // Each form of a secret that a line may carry, and what the line shows instead.
    void masksSecrets_data()
    {
        QTest::addColumn<QString>("password"); // added as a secret
        QTest::addColumn<QString>("token"); // the session token
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("printed");

        const QString token = u"5cc0a1b2c3d4e5f60718293a4b5c6d7e"_s;
        QTest::newRow("as-it-stands") << u"Mot2Passe;Diag"_s << QString() << u"Refus pour Mot2Passe;Diag."_s
                                      << u"Refus pour ********."_s;
        QTest::newRow("twice") << u"demo"_s << QString() << u"demo et demo"_s << u"******** et ********"_s;
        QTest::newRow("equal-to-the-login") << u"demo"_s << QString() << u"Connexion (compte DEMO, identifiant demo)"_s
                                            << u"Connexion (compte DEMO, identifiant ********)"_s;
        QTest::newRow("inside-a-longer-word-kept")
            << u"demo"_s << QString() << u"demonstration, demo, 2demo"_s << u"demonstration, ********, 2demo"_s;
        QTest::newRow("one-letter") << u"a"_s << QString() << u"a la carte"_s << u"******** la carte"_s;
        QTest::newRow("other-case-kept") << u"Demo"_s << QString() << u"demo DEMO"_s << u"demo DEMO"_s;
        QTest::newRow("percent-encoded") << u"Clé@Accès 1"_s << QString()
                                         << u"http://integrateur:Cl%C3%A9%40Acc%C3%A8s%201@127.0.0.1/ws"_s
                                         << u"http://integrateur:********@127.0.0.1/ws"_s;
        QTest::newRow("percent-encoded-in-lower-case")
            << u"Clé@Accès 1"_s << QString() << u"integrateur:Cl%c3%a9%40Acc%c3%a8s%201@h"_s
            << u"integrateur:********@h"_s;
        QTest::newRow("percent-encoded-every-character")
            << u"ab"_s << QString() << u"x=%61%62&y"_s << u"x=********&y"_s;
        QTest::newRow("xml-entities") << u"Mot<2>&\"Passe'"_s << QString()
                                      << u"<passU>Mot&lt;2&gt;&amp;&quot;Passe&apos;</passU>"_s
                                      << u"<passU>********</passU>"_s;
        QTest::newRow("character-references")
            << u"é1x"_s << QString() << u"a &#233;&#x31;&#X78; b"_s << u"a ******** b"_s;
        QTest::newRow("character-references-with-zeros")
            << u"é1"_s << QString() << u"a &#000233;&#x00031; b"_s << u"a ******** b"_s;
        QTest::newRow("outside-the-basic-plane")
            << u"🚪porte"_s << QString() << u"a 🚪porte b &#128682;porte c %F0%9F%9A%AAporte"_s
            << u"a ******** b ******** c ********"_s;
        QTest::newRow("blanks-collapsed")
            << u"Mot  de\tPasse"_s << QString() << u"Refus de Mot de Passe ici."_s << u"Refus de ******** ici."_s;
        QTest::newRow("blanks-encoded") << u"Mot de Passe"_s << QString()
                                        << u"a=Mot%20de%09Passe b=Mot&#32;de&#x9;Passe"_s << u"a=******** b=********"_s;
        QTest::newRow("blanks-at-the-ends-trimmed") << u" pass "_s << QString() << u"mot=pass."_s << u"mot=********."_s;
        // Blanks at the secret's ends take in those beside it in the line, however written; "%20" ends with a digit.
        QTest::newRow("blank-at-the-start-written-encoded") << u" ab"_s << QString() << u"x=%20ab"_s << u"x=********"_s;
        QTest::newRow("blanks-at-the-start-in-several-forms")
            << u" ''"_s << QString() << u"[ %20%20&apos;&#X27; ]"_s << u"[******** ]"_s;
        QTest::newRow("blanks-at-the-end-written-encoded")
            << u"ab "_s << QString() << u"x=ab%20%20;y"_s << u"x=********;y"_s;
        QTest::newRow("blank-at-the-end-left-before-a-word")
            << u"ab "_s << QString() << u"x=ab%20y"_s << u"x=********%20y"_s;
        QTest::newRow("blank-masks-nothing") << u"   "_s << QString() << u"a   b"_s << u"a   b"_s;
        // A secret that holds what reads as an encoded character, written as it is, encoded or escaped.
        QTest::newRow("percent-sequence-as-it-stands")
            << u"ab%41cd"_s << QString() << u"refus de ab%41cd"_s << u"refus de ********"_s;
        QTest::newRow("percent-sequence-encoded")
            << u"ab%41cd"_s << QString() << u"user:ab%2541cd@h"_s << u"user:********@h"_s;
        QTest::newRow("percent-sequence-as-it-stands-beside-an-encoded-blank")
            << u"a b%41"_s << QString() << u"x=a%20b%41;"_s << u"x=********;"_s;
        QTest::newRow("entity-escaped") << u"p%41&amp;"_s << QString() << u"<passU>p%41&amp;amp;</passU>"_s
                                        << u"<passU>********</passU>"_s;
        QTest::newRow("token-cut-to-its-start")
            << QString() << token << u"Page : http://h/c?session=%1&refProd=X"_s.arg(token)
            << u"Page : http://h/c?session=5cc0…&refProd=X"_s;
        QTest::newRow("short-token-by-its-length-only")
            << QString() << u"abc123"_s << u"?session=abc123&x"_s << u"?session=…&x"_s;
        QTest::newRow("token-and-password") << u"s3cret"_s << token << u"%1 s3cret"_s.arg(token) << u"5cc0… ********"_s;

        // Secrets longer than a pattern could hold.
        const QString longToken = longSecret(1200, u"0123456789abcdef");
        QTest::newRow("token-of-1200-characters")
            << QString() << longToken
            << u"Page du configurateur : http://127.0.0.1:4/configurateur?session=%1&refProd=PORTE_GAR"_s.arg(longToken)
            << u"Page du configurateur : http://127.0.0.1:4/configurateur?session=%1…&refProd=PORTE_GAR"_s.arg(
                   longToken.left(4));
        const QString longPassword = longSecret(1500, u"Mot2Passe;Diag&<>é");
        QTest::newRow("password-of-1500-characters")
            << longPassword << QString() << u"Échec : Le mot de passe %1 est refusé."_s.arg(longPassword)
            << u"Échec : Le mot de passe ******** est refusé."_s;
        QString escaped = longPassword;
        escaped.replace(u"&"_s, u"&amp;"_s).replace(u"<"_s, u"&lt;"_s).replace(u">"_s, u"&gt;"_s);
        QTest::newRow("password-of-1500-characters-escaped")
            << longPassword << QString() << u"<passU>%1</passU>"_s.arg(escaped) << u"<passU>********</passU>"_s;
        QTest::newRow("password-of-1500-characters-percent-encoded")
            << longPassword << QString()
            << u"http://u:%1@h/"_s.arg(QString::fromLatin1(QUrl::toPercentEncoding(longPassword)))
            << u"http://u:********@h/"_s;
    }

    void masksSecrets()
    {
        QFETCH(QString, password);
        QFETCH(QString, token);
        QFETCH(QString, text);
        // However long the secret, masking it costs no warning.
        QTest::failOnWarning(QRegularExpression(u".*"_s));
        m_report->addSecret(password);
        m_report->setSessionToken(token);
        m_report->line(text);
        QTEST(printedLine(), "printed");
    }

    // A secret of a megabyte costs a bounded time and memory, with a line that holds it and with one that does not.
    void largeSecretCostsLittle_data()
    {
        QTest::addColumn<bool>("isToken");
        QTest::addColumn<QString>("shown"); // instead of the secret
        QTest::newRow("token-of-1-mb") << true << u"%1…"_s;
        QTest::newRow("password-of-1-mb") << false << u"********"_s;
    }

    void largeSecretCostsLittle()
    {
        QFETCH(bool, isToken);
        QFETCH(QString, shown);
        const QString secret = longSecret(1024 * 1024, u"0123456789abcdef");
        const QString text = u"Page du configurateur : http://127.0.0.1:4/configurateur?session=%1&refProd=PORTE_GAR"_s;
        const QString withSecret = text.arg(secret);
        const QString without = text.arg(u"autre"_s);
        QTest::failOnWarning(QRegularExpression(u".*"_s));

        const bool measured = PeakMemory::reset();
        const std::optional<qint64> before = PeakMemory::peakBytes();
        QElapsedTimer clock;
        clock.start();
        if (isToken)
            m_report->setSessionToken(secret);
        else
            m_report->addSecret(secret);
        const QString masked = m_report->redacted(withSecret);
        const QString untouched = m_report->redacted(without);
        const qint64 elapsed = clock.elapsed();
        const std::optional<qint64> after = PeakMemory::peakBytes();

        QCOMPARE(masked, text.arg(isToken ? shown.arg(secret.left(4)) : shown));
        QCOMPARE(untouched, without);
        QVERIFY2(elapsed < 3000, qPrintable(u"%1 ms"_s.arg(elapsed)));
        if (!measured || !before || !after) {
            qInfo("the peak memory is not measured: the system does not say it");
            return;
        }
        // Its own 2 MB, the text's 2 MB, and a few times that for the search: far from the hundreds of megabytes a
        // pattern built from the secret would take.
        const qint64 grownKiB = (*after - *before) / 1024;
        qInfo("masking a secret of 1 MB: %lld ms, peak memory %lld kB above the start", elapsed, grownKiB);
        QVERIFY2(grownKiB < 32 * 1024, qPrintable(u"%1 kB"_s.arg(grownKiB)));
    }

private:
    // The one line printed, without its line end.
    QString printedLine()
    {
        m_stream->flush();
        QString line = m_printed;
        if (line.endsWith(u'\n'))
            line.chop(1);
        return line;
    }

    QString m_printed;
    std::unique_ptr<QTextStream> m_stream;
    std::unique_ptr<DiagnosticReport> m_report;
};

QTEST_GUILESS_MAIN(TestDiagReport)
#include "tst_diagreport.moc"
