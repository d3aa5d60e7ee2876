// ConfigurateurZembrel: a file written with the system's own calls, for the hand-off file.
// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QString>

#include <memory>

namespace Platform {

// Every call answers whether it succeeded; after a failure errorString() is the system's own reason (a full disk,
// an I/O error, a quota, a permission), which the message shows as it stands.
class SystemFile
{
public:
    SystemFile();
    // Closes the file; a replacement that was not committed disappears with it.
    ~SystemFile();
    SystemFile(const SystemFile &) = delete;
    SystemFile &operator=(const SystemFile &) = delete;

    // A new file in the folder of `path` (no link in it), to take its place at commit(). Nothing appears at `path`
    // until then. An existing file there must be writable; its permissions pass on to the new one.
    bool createReplacement(const QString &path);
    // The file that already stands at `path` (through its links), for reading and rewriting in place.
    bool openExisting(const QString &path);

    bool readAll(QByteArray &bytes);
    // The bytes written at `offset`, all of them, or a failure.
    bool writeAt(qint64 offset, const char *data, qint64 size);
    // Room for `size` bytes taken on the disk without changing what the file holds, so that a full disk fails
    // here rather than part-way through the rewrite.
    bool reserve(qint64 size);
    bool resize(qint64 size);
    // What was written is on the disk, not only in the system's cache.
    bool sync();
    // The replacement takes the place of the file at `path`, whole; then the folder's entry goes to the disk
    // where the system lets a program ask for it.
    bool commit();

    QString errorString() const;
    // The last failure came from another program that holds the file open and whose share mode or lock refuses
    // what was asked: it may let go soon, or say whether it shares writing (Windows). Never on POSIX, where an open
    // file keeps no other program from replacing or rewriting it.
    bool heldElsewhere() const;

private:
    struct Private;
    std::unique_ptr<Private> d;
};

// How many names the file at `path` (through its links) has; 0 when the system does not tell.
int linkCount(const QString &path);

} // namespace Platform
