// ConfigurateurZembrel: a file written with the system's own calls, for the hand-off file (POSIX).
// SPDX-License-Identifier: MIT
#include "platform/core/internal/SystemFile.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Platform {

struct SystemFile::Private
{
    int fd = -1;
    int error = 0;
    QByteArray finalPath; // of a replacement
    QByteArray folder; // of a replacement
    QByteArray temporaryPath; // of a replacement that has a name before its commit

    bool failed()
    {
        error = errno;
        return false;
    }

    QByteArray hiddenNameBeside() const
    {
        const QByteArray base = finalPath.mid(finalPath.lastIndexOf('/') + 1);
        return folder + "/." + base + '.' + QByteArray::number(QRandomGenerator::global()->generate(), 36);
    }

    // Gives the nameless file a name: through /proc, or, without it, by its descriptor (which needs privileges).
    bool name(const QByteArray &path)
    {
        const QByteArray self = "/proc/self/fd/" + QByteArray::number(fd);
        if (::linkat(AT_FDCWD, self.constData(), AT_FDCWD, path.constData(), AT_SYMLINK_FOLLOW) == 0)
            return true;
        if (errno == ENOENT && ::linkat(fd, "", AT_FDCWD, path.constData(), AT_EMPTY_PATH) == 0)
            return true;
        return failed();
    }
};

SystemFile::SystemFile()
    : d(std::make_unique<Private>())
{
}

SystemFile::~SystemFile()
{
    if (d->fd >= 0)
        ::close(d->fd);
    if (!d->temporaryPath.isEmpty())
        ::unlink(d->temporaryPath.constData());
}

bool SystemFile::createReplacement(const QString &path)
{
    d->finalPath = QFile::encodeName(QFileInfo(path).absoluteFilePath());
    d->folder = d->finalPath.left(qMax(qsizetype(1), d->finalPath.lastIndexOf('/')));
    struct stat existing
    {
    };
    const bool exists = ::stat(d->finalPath.constData(), &existing) == 0;
    // Replacing a file that may not be written would go round its protection.
    if (exists && ::faccessat(AT_FDCWD, d->finalPath.constData(), W_OK, AT_EACCESS) != 0)
        return d->failed();
    // Without a name until it is whole: a program killed meanwhile leaves nothing behind.
    d->fd = ::open(d->folder.constData(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0666);
    if (d->fd < 0) {
        // The file system has no nameless files: a hidden name beside the target, removed if it is not used.
        for (int attempt = 0; attempt < 100 && d->fd < 0; ++attempt) {
            const QByteArray name = d->hiddenNameBeside();
            d->fd = ::open(name.constData(), O_CREAT | O_EXCL | O_RDWR | O_CLOEXEC, 0666);
            if (d->fd >= 0)
                d->temporaryPath = name;
            else if (errno != EEXIST)
                break;
        }
        if (d->fd < 0)
            return d->failed();
    }
    if (exists) {
        if (::fchmod(d->fd, existing.st_mode & 07777) != 0)
            return d->failed();
        // Only root may give a file away; anyone else's new file is their own, as with any editor that saves so.
        if (existing.st_uid != ::geteuid() || existing.st_gid != ::getegid())
            (void)::fchown(d->fd, existing.st_uid, existing.st_gid);
    }
    return true;
}

bool SystemFile::openExisting(const QString &path)
{
    d->fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CLOEXEC);
    return d->fd >= 0 || d->failed();
}

bool SystemFile::readAll(QByteArray &bytes)
{
    struct stat info
    {
    };
    if (::fstat(d->fd, &info) != 0)
        return d->failed();
    bytes.resize(qsizetype(info.st_size));
    qint64 done = 0;
    while (done < bytes.size()) {
        const ssize_t got = ::pread(d->fd, bytes.data() + done, size_t(bytes.size() - done), off_t(done));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return d->failed();
        if (got == 0)
            break;
        done += got;
    }
    bytes.truncate(qsizetype(done));
    return true;
}

bool SystemFile::writeAt(qint64 offset, const char *data, qint64 size)
{
    qint64 done = 0;
    while (done < size) {
        const ssize_t put = ::pwrite(d->fd, data + done, size_t(size - done), off_t(offset + done));
        if (put < 0 && errno == EINTR)
            continue;
        if (put < 0)
            return d->failed();
        if (put == 0) {
            d->error = ENOSPC;
            return false;
        }
        done += put;
    }
    return true;
}

bool SystemFile::reserve(qint64 size)
{
    if (size == 0)
        return true;
    // The blocks taken beyond the end stay outside the file until the rewrite reaches them.
    if (::fallocate(d->fd, FALLOC_FL_KEEP_SIZE, 0, off_t(size)) == 0)
        return true;
    if (errno != EOPNOTSUPP && errno != ENOSYS)
        return d->failed();
    // No allocation without a change of size here: the C library's own way, which extends the file with zeros
    // and never changes a byte it holds; cut back to its length when it fails part-way.
    struct stat before
    {
    };
    if (::fstat(d->fd, &before) != 0)
        return d->failed();
    d->error = ::posix_fallocate(d->fd, 0, off_t(size));
    if (d->error == 0)
        return true;
    struct stat after
    {
    };
    if (::fstat(d->fd, &after) == 0 && after.st_size != before.st_size)
        (void)::ftruncate(d->fd, before.st_size);
    return false;
}

bool SystemFile::resize(qint64 size)
{
    return ::ftruncate(d->fd, off_t(size)) == 0 || d->failed();
}

bool SystemFile::sync()
{
    return ::fdatasync(d->fd) == 0 || d->failed();
}

bool SystemFile::commit()
{
    if (d->temporaryPath.isEmpty()) {
        // A nameless file goes straight to a target that does not exist; over one that does, through a hidden
        // name, since only a rename replaces a file in one step.
        if (!d->name(d->finalPath)) {
            if (d->error != EEXIST)
                return false;
            const QByteArray name = d->hiddenNameBeside();
            if (!d->name(name))
                return false;
            d->temporaryPath = name;
        }
    }
    if (!d->temporaryPath.isEmpty()) {
        if (::rename(d->temporaryPath.constData(), d->finalPath.constData()) != 0)
            return d->failed();
        d->temporaryPath.clear();
    }
    ::close(d->fd);
    d->fd = -1;
    // The new entry of the folder on the disk. The file there is whole already; were this to fail, a crash
    // could only bring back the old one.
    const int folder = ::open(d->folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        ::fsync(folder);
        ::close(folder);
    }
    return true;
}

QString SystemFile::errorString() const
{
    return qt_error_string(d->error);
}

bool SystemFile::heldElsewhere() const
{
    return false;
}

int linkCount(const QString &path)
{
    struct stat info
    {
    };
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? int(info.st_nlink) : 0;
}

} // namespace Platform
