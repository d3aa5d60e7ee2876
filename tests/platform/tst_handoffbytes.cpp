// ConfigurateurZembrel tests: the bytes of the hand-off file in the system's 8-bit code page: Windows-1252 on a
// French Windows (the suite runs under Wine with fr-FR), UTF-8 on Linux; CR LF after every line.
// SPDX-License-Identifier: MIT
#include "StringList.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#if defined(Q_OS_WIN)
#include <qt_windows.h>
#endif

using namespace Qt::Literals::StringLiterals;

namespace {

QByteArray savedBytes(const QStringList &lines)
{
    QTemporaryDir folder;
    TStringList list;
    for (const QString &line : lines)
        list.Add(line);
    const QString path = folder.filePath(u"retour.xml"_s);
    list.SaveToFile(path);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

#if defined(Q_OS_WIN)
// The system's own conversion into its ANSI code page, replacement and best-fit characters included.
QByteArray systemAnsi(const QString &text)
{
    const auto *wide = reinterpret_cast<const wchar_t *>(text.utf16());
    const int size = WideCharToMultiByte(CP_ACP, 0, wide, int(text.size()), nullptr, 0, nullptr, nullptr);
    QByteArray bytes(size, Qt::Uninitialized);
    WideCharToMultiByte(CP_ACP, 0, wide, int(text.size()), bytes.data(), size, nullptr, nullptr);
    return bytes;
}
#endif

} // namespace

class TestHandOffBytes : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void charactersOfTheCodePage_data();
    void charactersOfTheCodePage();
    void charactersOutsideTheCodePage_data();
    void charactersOutsideTheCodePage();
};

void TestHandOffBytes::initTestCase()
{
#if defined(Q_OS_WIN)
    if (GetACP() != 1252)
        QSKIP("the rows are written for code page 1252 (a French, or Western European, Windows)");
#else
    if (QString::fromLocal8Bit("\xc3\xa9") != u"é"_s)
        QSKIP("the rows are written for a UTF-8 locale");
#endif
}

void TestHandOffBytes::charactersOfTheCodePage_data()
{
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QByteArray>("windows1252");
    QTest::newRow("declaration kept as it stands") << QStringList {u"<?xml version=\"1.0\" encoding=\"UTF-8\"?>"_s}
                                                   << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"_ba;
    QTest::newRow("accents") << QStringList {u"Délai indicatif : à réception"_s}
                             << "D\xe9lai indicatif : \xe0 r\xe9"
                                "ception\r\n"_ba;
    QTest::newRow("euro, oe, guillemets") << QStringList {u"« Cœur » 12 €"_s} << "\xab C\x9cur \xbb 12 \x80\r\n"_ba;
    QTest::newRow("every line ends with CR LF")
        << QStringList {u"<devis>"_s, u""_s, u"</devis>"_s} << "<devis>\r\n\r\n</devis>\r\n"_ba;
}

void TestHandOffBytes::charactersOfTheCodePage()
{
    QFETCH(QStringList, lines);
    QFETCH(QByteArray, windows1252);
#if defined(Q_OS_WIN)
    QCOMPARE(savedBytes(lines), windows1252);
#else
    QCOMPARE(savedBytes(lines), (lines.join(u"\r\n"_s) + u"\r\n"_s).toUtf8());
    Q_UNUSED(windows1252);
#endif
}

void TestHandOffBytes::charactersOutsideTheCodePage_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("Polish letters") << u"Łódź"_s;
    QTest::newRow("arrow") << u"A → B"_s;
    QTest::newRow("Greek") << u"Ωmega"_s;
    QTest::newRow("outside the BMP") << u"porte \U0001F6AA"_s;
}

void TestHandOffBytes::charactersOutsideTheCodePage()
{
    QFETCH(QString, text);
    const QByteArray saved = savedBytes({text});
#if defined(Q_OS_WIN)
    // Converted as the system converts it: a best-fit letter or "?", one byte for each UTF-16 unit, never UTF-8.
    QCOMPARE(saved, systemAnsi(text) + "\r\n");
    QVERIFY(!saved.contains("\xc5") && !saved.contains("\xe2\x86"));
    qInfo("%s -> %s", qPrintable(text), saved.chopped(2).toHex(' ').constData());
#else
    QCOMPARE(saved, text.toUtf8() + "\r\n");
#endif
}

QTEST_GUILESS_MAIN(TestHandOffBytes)
#include "tst_handoffbytes.moc"
