// ConfigurateurZembrel tests: the bytes a console program's reader gets through a pipe, as zembrel-diag writes them.
// SPDX-License-Identifier: MIT
#include <QCoreApplication>
#include <QProcess>
#include <QtTest>

#if defined(Q_OS_WIN)
#include <qt_windows.h>
#endif

using namespace Qt::Literals::StringLiterals;

namespace {

// What console_printer prints, in each code page a reader may decode it with, lines ended as on that system.
QByteArray printed(int codePage)
{
    const char *const eol = codePage == 0 ? "\n" : "\r\n";
    switch (codePage) {
    case 850:
        return QByteArray("Connexion : \x90"
                          "CHEC \xae d\x82lai d\x82pass\x82 \xaf")
            + eol + QByteArray("R\x82sultat : \x85 revoir.") + eol;
    case 1252:
        return QByteArray("Connexion : \xc9"
                          "CHEC \xab d\xe9lai d\xe9pass\xe9 \xbb")
            + eol + QByteArray("R\xe9sultat : \xe0 revoir.") + eol;
    default:
        // UTF-8: code page 65001, or Linux (0).
        return u"Connexion : ÉCHEC « délai dépassé »"_s.toUtf8() + eol + u"Résultat : à revoir."_s.toUtf8() + eol;
    }
}

} // namespace

class TestConsoleOutput : public QObject
{
    Q_OBJECT

private slots:
    void pipeGetsTheReadersCodePage_data();
    void pipeGetsTheReadersCodePage();
};

void TestConsoleOutput::pipeGetsTheReadersCodePage_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("codePage");
#if defined(Q_OS_WIN)
    // A French cmd.exe or PowerShell: the console's code page, 850, as `find`, `findstr`, `type` and PowerShell
    // decode a pipe.
    QTest::newRow("console at 850") << QStringList {u"--console"_s, u"850"_s} << 850;
    // After `chcp 1252`, and after `chcp 65001`: the reader follows the console, and so does the text.
    QTest::newRow("console at 1252") << QStringList {u"--console"_s, u"1252"_s} << 1252;
    QTest::newRow("console at 65001") << QStringList {u"--console"_s, u"65001"_s} << 65001;
    // Started without a console (by a service, by a window program reading the output): the system's OEM code
    // page, which a console would start with.
    QTest::newRow("no console") << QStringList {u"--no-console"_s} << int(GetOEMCP());
#else
    QTest::newRow("Linux") << QStringList() << 0;
#endif
}

void TestConsoleOutput::pipeGetsTheReadersCodePage()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, codePage);
    if (codePage != 0 && codePage != 850 && codePage != 1252 && codePage != 65001)
        QSKIP(qPrintable(u"this system's OEM code page is %1; the expected bytes are written for 850"_s.arg(codePage)));
    QProcess printer;
    printer.start(QCoreApplication::applicationDirPath() + u"/console_printer"_s, arguments);
    QVERIFY2(printer.waitForFinished(60000), qPrintable(printer.errorString()));
    QCOMPARE(printer.exitStatus(), QProcess::NormalExit);
    QCOMPARE(printer.exitCode(), 0);
    QCOMPARE(printer.readAllStandardOutput(), printed(codePage));
}

QTEST_GUILESS_MAIN(TestConsoleOutput)

#include "tst_consoleoutput.moc"
