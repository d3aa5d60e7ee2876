// ConfigurateurZembrel: the one conversion of a long UTF-8 text into UTF-16.
// SPDX-License-Identifier: MIT
#include "soap/internal/Utf8Text.h"

#include <QStringDecoder>

#include <vector>

namespace {

// Each piece costs one shrinking of the byte array: big enough that there are few, small enough that the memory
// held twice at once stays a few megabytes.
constexpr qsizetype PieceBytes = 4 * 1024 * 1024;

bool isContinuation(char byte)
{
    return (static_cast<unsigned char>(byte) & 0xC0) == 0x80;
}

// UTF-16 units of valid UTF-8: one per sequence, two for the four-byte ones.
qsizetype utf16Length(const char *bytes, qsizetype size)
{
    qsizetype units = 0;
    for (qsizetype i = 0; i < size; ++i) {
        const auto byte = static_cast<unsigned char>(bytes[i]);
        units += ((byte & 0xC0) != 0x80) + (byte >= 0xF0);
    }
    return units;
}

} // namespace

namespace Utf8Text {

QString toString(QByteArrayView utf8)
{
    QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::ConvertInitialBom);
    return decoder.decode(utf8);
}

QString take(QByteArray &utf8)
{
    // A shared array would be copied at every shrinking; invalid bytes make the counts unreliable.
    if (utf8.size() <= PieceBytes || !utf8.isDetached() || !utf8.isValidUtf8()) {
        QString text = toString(utf8);
        utf8 = QByteArray();
        return text;
    }
    struct Piece
    {
        qsizetype start;
        qsizetype size;
        qsizetype unitsBefore;
    };
    std::vector<Piece> pieces;
    qsizetype units = 0;
    const char *bytes = utf8.constData();
    for (qsizetype start = 0; start < utf8.size();) {
        qsizetype end = std::min(start + PieceBytes, utf8.size());
        while (end < utf8.size() && isContinuation(bytes[end]))
            --end; // a piece ends between two characters
        pieces.push_back({start, end - start, units});
        units += utf16Length(bytes + start, end - start);
        start = end;
    }
    QString text(units, Qt::Uninitialized);
    QChar *out = text.data();
    for (auto piece = pieces.crbegin(); piece != pieces.crend(); ++piece) {
        // A U+FEFF at the start of a piece is a character of the text, not a byte order mark.
        QStringDecoder decoder(
            QStringConverter::Utf8, QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom);
        decoder.appendToBuffer(out + piece->unitsBefore, QByteArrayView(utf8.constData() + piece->start, piece->size));
        utf8.truncate(piece->start);
        utf8.squeeze();
    }
    utf8 = QByteArray();
    return text;
}

} // namespace Utf8Text
