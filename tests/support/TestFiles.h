// ConfigurateurZembrel tests: whole files written and read back in one call.
// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QString>

namespace TestFiles {

/** What read() gives for a file that is not there. */
inline const QByteArray Absent = QByteArrayLiteral("<absent>");

/** Writes `bytes` as the whole file; false when any of it did not reach the file. */
bool write(const QString &path, const QByteArray &bytes);
/** The whole file, or Absent when it cannot be read, so that a comparison names the case. */
QByteArray read(const QString &path);

} // namespace TestFiles
