// ConfigurateurZembrel tests: a body compressed as one gzip member, as a server sends it.
// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>

namespace GzipMember {

// One gzip member (RFC 1952) of `data` at zlib's `level`; with `wrongCrc`, its checksum is off by one bit.
QByteArray of(const QByteArray &data, int level = 9, bool wrongCrc = false);

} // namespace GzipMember
