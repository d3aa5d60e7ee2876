// ConfigurateurZembrel: a file written with the system's own calls, for the hand-off file (Windows).
// SPDX-License-Identifier: MIT
#include "platform/core/internal/SystemFile.h"

#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>

#include <qt_windows.h>

namespace Platform {

namespace {

const wchar_t *wide(const QString &text)
{
    return reinterpret_cast<const wchar_t *>(text.utf16());
}

// Windows takes at most a DWORD's worth of bytes per call.
constexpr qint64 LargestCall = 64LL * 1024 * 1024;

} // namespace

struct SystemFile::Private
{
    HANDLE handle = INVALID_HANDLE_VALUE;
    DWORD error = ERROR_SUCCESS;
    bool held = false; // the error came from another program's handle on the file
    QString finalPath; // of a replacement
    QString temporaryPath; // of a replacement until its commit

    bool failedWith(DWORD code)
    {
        error = code;
        held = code == ERROR_SHARING_VIOLATION || code == ERROR_LOCK_VIOLATION;
        return false;
    }

    bool failed() { return failedWith(GetLastError()); }

    bool seek(qint64 offset)
    {
        LARGE_INTEGER position;
        position.QuadPart = offset;
        return SetFilePointerEx(handle, position, nullptr, FILE_BEGIN) || failed();
    }

    bool close()
    {
        const bool closed = handle == INVALID_HANDLE_VALUE || CloseHandle(handle);
        handle = INVALID_HANDLE_VALUE;
        return closed || failed();
    }
};

SystemFile::SystemFile()
    : d(std::make_unique<Private>())
{
}

SystemFile::~SystemFile()
{
    d->close();
    if (!d->temporaryPath.isEmpty())
        DeleteFileW(wide(d->temporaryPath));
}

bool SystemFile::createReplacement(const QString &path)
{
    d->finalPath = QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath());
    const DWORD attributes = GetFileAttributesW(wide(d->finalPath));
    // Replacing a read-only file would go round its protection.
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY))
        return d->failedWith(ERROR_ACCESS_DENIED);
    const QString folder = QDir::toNativeSeparators(QFileInfo(path).absolutePath());
    const QString base = QFileInfo(path).fileName();
    // A name of its own beside the target (Windows has no nameless file), removed if it is not used.
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QString name = folder + u'\\' + u'.' + base + u'.'
            + QString::number(QRandomGenerator::global()->generate(), 36) + QStringLiteral(".tmp");
        d->handle = CreateFileW(
            wide(name), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (d->handle != INVALID_HANDLE_VALUE) {
            d->temporaryPath = name;
            return true;
        }
        if (GetLastError() != ERROR_FILE_EXISTS && GetLastError() != ERROR_ALREADY_EXISTS)
            break;
    }
    return d->failed();
}

bool SystemFile::openExisting(const QString &path)
{
    d->handle = CreateFileW(wide(QDir::toNativeSeparators(path)), GENERIC_READ | GENERIC_WRITE,
        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    return d->handle != INVALID_HANDLE_VALUE || d->failed();
}

bool SystemFile::readAll(QByteArray &bytes)
{
    LARGE_INTEGER size;
    if (!GetFileSizeEx(d->handle, &size))
        return d->failed();
    if (!d->seek(0))
        return false;
    bytes.resize(qsizetype(size.QuadPart));
    qint64 done = 0;
    while (done < bytes.size()) {
        DWORD got = 0;
        if (!ReadFile(d->handle, bytes.data() + done, DWORD(qMin(LargestCall, bytes.size() - done)), &got, nullptr))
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
    if (!d->seek(offset))
        return false;
    qint64 done = 0;
    while (done < size) {
        DWORD put = 0;
        if (!WriteFile(d->handle, data + done, DWORD(qMin(LargestCall, size - done)), &put, nullptr))
            return d->failed();
        if (put == 0)
            return d->failedWith(ERROR_DISK_FULL);
        done += put;
    }
    return true;
}

bool SystemFile::reserve(qint64 size)
{
    // An allocation below the file's size would cut the file: only growth is reserved.
    LARGE_INTEGER current;
    if (!GetFileSizeEx(d->handle, &current))
        return d->failed();
    if (current.QuadPart >= size)
        return true;
    FILE_ALLOCATION_INFO allocation;
    allocation.AllocationSize.QuadPart = size;
    if (SetFileInformationByHandle(d->handle, FileAllocationInfo, &allocation, sizeof allocation))
        return true;
    const DWORD error = GetLastError();
    if (error == ERROR_DISK_FULL || error == ERROR_HANDLE_DISK_FULL || error == ERROR_ACCESS_DENIED)
        return d->failedWith(error);
    // A volume that takes no allocation alone: the file extended to the new length with zeros at its end, which
    // takes the room as well and changes none of the bytes it holds.
    return resize(size);
}

bool SystemFile::resize(qint64 size)
{
    return d->seek(size) && (SetEndOfFile(d->handle) || d->failed());
}

bool SystemFile::sync()
{
    return FlushFileBuffers(d->handle) || d->failed();
}

bool SystemFile::commit()
{
    if (!d->close())
        return false;
    // The folder's entry cannot be flushed on its own: MOVEFILE_WRITE_THROUGH returns once the move is on the disk.
    if (!MoveFileExW(wide(d->temporaryPath), wide(d->finalPath), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        d->failed();
        // A file open in another program cannot be replaced, whatever it shares, and Windows mostly answers
        // "access denied" then: taken for a held file unless the file is read-only. A permission that refuses for
        // good tells itself again when the file is opened to be rewritten in place.
        if (d->error == ERROR_ACCESS_DENIED) {
            const DWORD attributes = GetFileAttributesW(wide(d->finalPath));
            d->held = attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_READONLY);
        }
        return false;
    }
    d->temporaryPath.clear();
    return true;
}

QString SystemFile::errorString() const
{
    return qt_error_string(int(d->error));
}

bool SystemFile::heldElsewhere() const
{
    return d->held;
}

int linkCount(const QString &path)
{
    const HANDLE handle = CreateFileW(wide(QDir::toNativeSeparators(path)), FILE_READ_ATTRIBUTES,
        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS,
        nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return 0;
    BY_HANDLE_FILE_INFORMATION information;
    const bool known = GetFileInformationByHandle(handle, &information);
    CloseHandle(handle);
    return known ? int(information.nNumberOfLinks) : 0;
}

} // namespace Platform
