// ConfigurateurZembrel tests: whole files written and read back in one call.
// SPDX-License-Identifier: MIT
#include "tests/support/TestFiles.h"

#include <QFile>

namespace TestFiles {

bool write(const QString &path, const QByteArray &bytes)
{
    // Flushed here, so that a full file system fails the write rather than the close.
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.flush();
}

QByteArray read(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : Absent;
}

} // namespace TestFiles
