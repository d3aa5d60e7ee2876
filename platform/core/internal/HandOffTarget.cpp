// ConfigurateurZembrel: what the hand-off file's path names before the program writes there.
// SPDX-License-Identifier: MIT
#include "platform/core/internal/HandOffTarget.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#ifdef Q_OS_WIN
#include <QTemporaryFile>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

using namespace Qt::Literals::StringLiterals;

namespace Platform {

FileTarget fileTarget(const UnicodeString &path)
{
    QFileInfo info(path);
    info.setCaching(false);
    // exists() and isFile() follow a link; isSymbolicLink() looks at the path itself.
    if (info.isSymbolicLink()) {
        if (!info.exists())
            return FileTarget::DanglingLink;
        return info.isFile() ? FileTarget::LinkToRegularFile : FileTarget::NotRegularFile;
    }
    if (!info.exists())
        return FileTarget::Absent;
    return info.isFile() ? FileTarget::RegularFile : FileTarget::NotRegularFile;
}

bool folderTakesNewFiles(const UnicodeString &path)
{
    const QString folder = QFileInfo(path).absolutePath();
#ifdef Q_OS_WIN
    // Folder permissions are access lists that no mode bit tells: making a file is the one sure test.
    QTemporaryFile probe(folder + u"/.zembrel-XXXXXX"_s);
    return probe.open();
#else
    // The effective identity, as the open of the temporary file will use it; a read-only mount answers EROFS.
    return ::faccessat(AT_FDCWD, QFile::encodeName(folder).constData(), W_OK | X_OK, AT_EACCESS) == 0;
#endif
}

} // namespace Platform
