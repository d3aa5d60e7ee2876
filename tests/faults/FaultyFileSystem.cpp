// ConfigurateurZembrel tests: a FUSE file system over a backing folder whose writes or syncs fail on demand.
// SPDX-License-Identifier: MIT
#include "tests/faults/FaultyFileSystem.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>

#include <sys/mount.h>
#include <unistd.h>

using namespace Qt::Literals::StringLiterals;

FaultyFileSystem::~FaultyFileSystem()
{
    if (!m_point.isEmpty())
        ::umount2(QFile::encodeName(m_point).constData(), MNT_DETACH);
    if (m_process.state() != QProcess::NotRunning) {
        // Unmounted, the file system ends by itself; one that hangs is ended.
        if (!m_process.waitForFinished(10000)) {
            m_process.kill();
            m_process.waitForFinished(10000);
        }
    }
}

QString FaultyFileSystem::mount(const QString &backing, const QString &point, const QStringList &faults)
{
    if (::geteuid() != 0)
        return u"mounting needs root"_s;
    if (!QFileInfo::exists(u"/dev/fuse"_s))
        return u"no /dev/fuse here"_s;
    const QString program = QCoreApplication::applicationDirPath() + u"/zembrel_faultyfs"_s;
    if (!QFileInfo(program).isExecutable())
        return u"zembrel_faultyfs was not built (libfuse3-dev missing when the build was configured)"_s;
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process.start(program, QStringList {backing, point} + faults);
    if (!m_process.waitForStarted(10000))
        return u"zembrel_faultyfs: "_s + m_process.errorString();
    // It says "ready" once the kernel has opened the mount.
    const QDeadlineTimer deadline(20000);
    QByteArray said;
    while (!said.contains("ready\n")) {
        if (m_process.state() == QProcess::NotRunning || deadline.hasExpired()
            || !m_process.waitForReadyRead(int(deadline.remainingTime())))
            break;
        said += m_process.readAllStandardOutput();
    }
    if (!said.contains("ready\n")) {
        m_process.kill();
        m_process.waitForFinished(10000);
        return u"zembrel_faultyfs did not mount (exit %1)"_s.arg(m_process.exitCode());
    }
    m_point = point;
    return {};
}
