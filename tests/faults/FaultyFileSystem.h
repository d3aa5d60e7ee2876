// ConfigurateurZembrel tests: a FUSE file system over a backing folder whose writes or syncs fail on demand.
// SPDX-License-Identifier: MIT
#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

/**
 * zembrel_faultyfs mounted on a folder for one case: everything reaches the backing folder, which holds the
 * truth, except the faults asked for ("--write-fails=3:EIO", "--sync-fails=ENOSPC"). Unmounted, and its process
 * ended, when it goes, even when the case failed.
 */
class FaultyFileSystem
{
public:
    FaultyFileSystem() = default;
    ~FaultyFileSystem();
    FaultyFileSystem(const FaultyFileSystem &) = delete;
    FaultyFileSystem &operator=(const FaultyFileSystem &) = delete;

    // Empty once the file system is mounted on `point`, else why it could not be.
    QString mount(const QString &backing, const QString &point, const QStringList &faults);

private:
    QProcess m_process;
    QString m_point;
};
