// ConfigurateurZembrel tests: a file system that takes writes it has no room for, and fails their sync.
// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

/**
 * A 16 MiB ext4 image kept sparse in a tmpfs of 2 MiB, attached to a loop device and mounted: the ext4 file
 * system believes it has room, so a write of a few megabytes succeeds into the cache, and the loop device fails
 * when the data goes to the image: the sync answers ENOSPC, as a thinly provisioned disk does. The mount, the
 * loop device and the tmpfs all go with the fixture, even when the case failed.
 */
class ThinDisk
{
public:
    ThinDisk() = default;
    ~ThinDisk();
    ThinDisk(const ThinDisk &) = delete;
    ThinDisk &operator=(const ThinDisk &) = delete;

    // `work`: an empty folder for the tmpfs that holds the image; `point`: where the ext4 file system appears.
    // Empty on success, else why not.
    QString mount(const QString &work, const QString &point);
    // Unmounted and mounted again: what the disk holds, beyond anything the cache kept.
    QString remount();

private:
    void unmountDisk();

    QString m_work;
    QString m_device;
    QString m_point;
    bool m_mounted = false;
};
