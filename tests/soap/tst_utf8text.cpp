// ConfigurateurZembrel tests: the conversion of a long UTF-8 text that gives its bytes back as it goes.
// SPDX-License-Identifier: MIT
#include "soap/internal/Utf8Text.h"

#include <QTest>

namespace {

constexpr qsizetype Piece = 4 * 1024 * 1024; // as the conversion cuts its pieces

// `count` ASCII bytes, then `middle`, then more ASCII: a character of `middle` can be made to straddle a cut.
QByteArray around(qsizetype count, const QByteArray &middle, qsizetype after = 100)
{
    return QByteArray(count, 'a') + middle + QByteArray(after, 'b');
}

} // namespace

class TestUtf8Text : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void takeMatchesToString_data()
    {
        QTest::addColumn<QByteArray>("utf8");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("short") << QByteArray("cr\xc3\xa8me \xf0\x9f\x9a\xaa");
        QTest::newRow("one-piece-exactly") << QByteArray(Piece, 'x');
        QTest::newRow("just-over-one-piece") << QByteArray(Piece + 1, 'x');
        QTest::newRow("several-pieces") << QByteArray("\xe2\x82\xac").repeated(3 * Piece / 3 + 7);
        for (int shift = 1; shift <= 3; ++shift) {
            QTest::addRow("two-byte-character-across-a-cut-%d", shift) << around(Piece - shift, "\xc3\xa8\xc3\xa8");
            QTest::addRow("three-byte-character-across-a-cut-%d", shift)
                << around(Piece - shift, "\xe2\x82\xac\xe2\x82\xac");
            QTest::addRow("four-byte-character-across-a-cut-%d", shift)
                << around(Piece - shift, "\xf0\x9f\x9a\xaa\xf0\x9f\x9a\xaa");
        }
        QTest::newRow("byte-order-mark-first") << around(0, "\xef\xbb\xbf", Piece + 10);
        QTest::newRow("byte-order-mark-at-a-cut") << around(Piece, "\xef\xbb\xbf");
        QTest::newRow("invalid-bytes") << around(Piece, "\xff\xc3(\x80");
        QTest::newRow("cut-sequence-at-the-end") << around(Piece + 5, "\xe2\x82", 0);
    }

    void takeMatchesToString()
    {
        QFETCH(QByteArray, utf8);
        const QString expected = Utf8Text::toString(utf8);
        // A text's own U+FEFF is kept; QString::fromUtf8 would take it for a byte order mark.
        if (utf8.startsWith("\xef\xbb\xbf"))
            QCOMPARE(expected.front(), QChar(0xFEFF));
        QByteArray bytes(utf8.constData(), utf8.size()); // not shared: converted in pieces
        QCOMPARE(Utf8Text::take(bytes), expected);
        QVERIFY(bytes.isEmpty());
    }

    void sharedBytesAreLeftToTheirOtherOwner()
    {
        QByteArray bytes = around(Piece + 3, "\xc3\xa8");
        const QByteArray other = bytes;
        QCOMPARE(Utf8Text::take(bytes), Utf8Text::toString(other));
        QVERIFY(bytes.isEmpty());
        QCOMPARE(other.size(), Piece + 3 + 2 + 100);
    }
};

QTEST_GUILESS_MAIN(TestUtf8Text)
#include "tst_utf8text.moc"
