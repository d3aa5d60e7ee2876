// ConfigurateurZembrel tests: a body compressed as one gzip member, as a server sends it.
// SPDX-License-Identifier: MIT
#include "tests/support/GzipMember.h"

#include <array>

namespace {

quint32 crc32Of(QByteArrayView data)
{
    static const auto table = [] {
        std::array<quint32, 256> t {};
        for (quint32 i = 0; i < 256; ++i) {
            quint32 c = i;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[i] = c;
        }
        return t;
    }();
    quint32 crc = 0xFFFFFFFFu;
    for (char byte : data)
        crc = table[(crc ^ quint8(byte)) & 0xFF] ^ (crc >> 8);
    return crc ^ 0xFFFFFFFFu;
}

QByteArray littleEndian32(quint32 value)
{
    QByteArray out;
    for (int i = 0; i < 4; ++i)
        out += char((value >> (8 * i)) & 0xFF);
    return out;
}

} // namespace

namespace GzipMember {

QByteArray of(const QByteArray &data, int level, bool wrongCrc)
{
    // qCompress's zlib stream without its length, header and checksum is the raw deflate data that gzip wraps.
    const QByteArray zlib = qCompress(data, level);
    const QByteArray deflated = zlib.sliced(4 + 2, zlib.size() - 4 - 2 - 4);
    return QByteArray("\x1f\x8b\x08\x00\x00\x00\x00\x00\x00\xff", 10) + deflated
        + littleEndian32(crc32Of(data) ^ (wrongCrc ? 1u : 0u)) + littleEndian32(quint32(data.size()));
}

} // namespace GzipMember
