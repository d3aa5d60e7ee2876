// ConfigurateurZembrel tests: a file system that takes writes it has no room for, and fails their sync.
// SPDX-License-Identifier: MIT
#include "tests/faults/ThinDisk.h"

#include <QFile>
#include <QProcess>

#include <cerrno>
#include <cstring>
#include <sys/mount.h>
#include <unistd.h>

using namespace Qt::Literals::StringLiterals;

namespace {

// Reads errno, so it must be called straight after the system call that failed, before another
// call can overwrite it.
QString systemReason(const char *what)
{
    return QString::fromLatin1(what) + u": "_s + QString::fromLocal8Bit(strerror(errno));
}

// Empty when the program ran and succeeded; its output otherwise. `output` takes what it printed.
QString run(const QString &program, const QStringList &arguments, QByteArray *output = nullptr)
{
    QProcess process;
    // Error output is merged in, so that a failing tool's own message ends up in the returned
    // text.
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    if (!process.waitForStarted(10000))
        return program + u": "_s + process.errorString();
    process.waitForFinished(60000);
    const QByteArray said = process.readAll();
    if (output)
        *output = said;
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return program + u": "_s + QString::fromLocal8Bit(said).trimmed();
    return {};
}

} // namespace

// Undone in the reverse order of mount(): the ext4 file system uses the loop device, whose image
// lies in the tmpfs. Each step is skipped if mount() never got that far.
ThinDisk::~ThinDisk()
{
    unmountDisk();
    if (!m_device.isEmpty())
        run(u"losetup"_s, {u"-d"_s, m_device});
    if (!m_work.isEmpty())
        ::umount2(QFile::encodeName(m_work).constData(), MNT_DETACH);
}

QString ThinDisk::mount(const QString &work, const QString &point)
{
    if (::geteuid() != 0)
        return u"mounting needs root"_s;
    if (::mount("tmpfs", QFile::encodeName(work).constData(), "tmpfs", MS_NOSUID | MS_NODEV, "size=2m,mode=0700") != 0)
        return systemReason("tmpfs");
    // Recorded only once the tmpfs is there, so the destructor never unmounts a folder this object
    // did not mount on.
    m_work = work;
    const QString image = work + u"/disque.img"_s;
    QFile file(image);
    // Resizing sets the length without writing data, so a 16 MiB image fits in a 2 MiB tmpfs.
    if (!file.open(QIODevice::WriteOnly) || !file.resize(16 * 1024 * 1024))
        return u"image: "_s + file.errorString();
    file.close();
    if (const QString problem = run(u"mkfs.ext4"_s, {u"-q"_s, u"-F"_s, image}); !problem.isEmpty())
        return problem;
    QByteArray device;
    if (const QString problem = run(u"losetup"_s, {u"-f"_s, u"--show"_s, image}, &device); !problem.isEmpty())
        return problem;
    // losetup prints the device it picked followed by a newline, hence the trim. Set before
    // remount(), so the device is detached even if mounting ext4 fails.
    m_device = QString::fromLocal8Bit(device.trimmed());
    m_point = point;
    return remount();
}

// Needs the device and point that mount() stores. On the first call nothing is mounted yet, so
// unmountDisk() returns at once.
QString ThinDisk::remount()
{
    unmountDisk();
    if (::mount(QFile::encodeName(m_device).constData(), QFile::encodeName(m_point).constData(), "ext4",
            MS_NOSUID | MS_NODEV, nullptr)
        != 0)
        return systemReason("mount ext4");
    m_mounted = true;
    return {};
}

void ThinDisk::unmountDisk()
{
    if (!m_mounted)
        return;
    // A plain unmount writes back what it can; one still busy is detached.
    if (::umount2(QFile::encodeName(m_point).constData(), 0) != 0)
        ::umount2(QFile::encodeName(m_point).constData(), MNT_DETACH);
    m_mounted = false;
}
