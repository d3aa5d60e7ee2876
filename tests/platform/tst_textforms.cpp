// ConfigurateurZembrel tests: the 8-bit form of a text, whole and in slices; a path in the form files open.
// SPDX-License-Identifier: MIT
#include "platform/core/SystemPath.h"
#include "platform/core/TextForms.h"

#include <QOperatingSystemVersion>
#include <QTest>

using namespace Qt::Literals::StringLiterals;

class TestTextForms : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // The slices together are byte for byte the whole conversion, wherever the cuts fall.
    void slicesGiveTheWholeConversion_data()
    {
        QTest::addColumn<QString>("text");
        const QString clef = u"𝄞"_s; // a surrogate pair
        QTest::newRow("empty") << QString();
        QTest::newRow("ascii") << u"<devis ref=\"DEV-7\">porte</devis>"_s;
        QTest::newRow("accents") << u"crème brûlée, façade, œuvre, €"_s;
        QTest::newRow("pairs-everywhere") << clef.repeated(9);
        QTest::newRow("pairs-between-letters") << (u"a"_s + clef + u"bc"_s + clef + clef + u"d"_s).repeated(5);
        QTest::newRow("lone-high-surrogate") << u"ab"_s + QChar(0xD834) + u"cd"_s + clef;
        QTest::newRow("lone-low-surrogate") << u"a"_s + QChar(0xDD1E) + clef + u"b"_s;
        QTest::newRow("high-surrogate-last") << u"abc"_s + QChar(0xD834);
        QTest::newRow("reversed-pair") << u"x"_s + QChar(0xDD1E) + QChar(0xD834) + u"y"_s;
        QTest::newRow("line-breaks") << u"<a>\r\n<b/>\n</a>\r\n"_s;
    }

    void slicesGiveTheWholeConversion()
    {
        QFETCH(QString, text);
        const AnsiString whole = TextForms::toAnsi(text);
        for (qsizetype slice : {1, 2, 3, 4, 5, 7, 64}) {
            AnsiString joined;
            qsizetype largest = 0;
            QVERIFY(TextForms::toAnsiInSlices(text, slice, [&](const AnsiString &part) {
                joined += part;
                largest = std::max(largest, part.size());
                return true;
            }));
            QCOMPARE(joined, whole);
            // A slice holds at most its characters, each at most four bytes.
            QVERIFY(largest <= std::max<qsizetype>(slice, 2) * 4);
        }
    }

    // Windows' extended-length prefix goes; any other path stays exactly as the system gave it.
    void usablePath_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("onWindows");
        QTest::newRow("drive") << u"\\\\?\\C:\\Łódź\\東京\\retour.xml"_s << u"C:\\Łódź\\東京\\retour.xml"_s;
        QTest::newRow("unc") << u"\\\\?\\UNC\\serveur\\partage\\retour.xml"_s << u"\\\\serveur\\partage\\retour.xml"_s;
        QTest::newRow("volume-kept") << u"\\\\?\\Volume{1b3b}\\retour.xml"_s << u"\\\\?\\Volume{1b3b}\\retour.xml"_s;
        QTest::newRow("plain") << u"C:\\Αθήνα\\quorvane.ini"_s << u"C:\\Αθήνα\\quorvane.ini"_s;
        QTest::newRow("unc-plain") << u"\\\\serveur\\partage\\x.xml"_s << u"\\\\serveur\\partage\\x.xml"_s;
        QTest::newRow("posix") << u"/tmp/Łódź/retour.xml"_s << u"/tmp/Łódź/retour.xml"_s;
    }

    void usablePath()
    {
        QFETCH(QString, path);
        QFETCH(QString, onWindows);
        const bool windows = QOperatingSystemVersion::currentType() == QOperatingSystemVersion::Windows;
        QCOMPARE(Platform::usablePath(path), windows ? onWindows : path);
    }

    void aSinkThatFailsStopsTheSlices()
    {
        int calls = 0;
        QVERIFY(!TextForms::toAnsiInSlices(u"abcdefgh"_s, 2, [&](const AnsiString &) { return ++calls < 2; }));
        QCOMPARE(calls, 2);
    }
};

QTEST_GUILESS_MAIN(TestTextForms)
#include "tst_textforms.moc"
