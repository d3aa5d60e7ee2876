// ConfigurateurZembrel tests: a file system that passes everything through to a backing folder, except the faults
// its command line asks for: the Nth write, or every sync, answers an error, as a failing disk would.
// SPDX-License-Identifier: MIT
//
//   zembrel_faultyfs BACKING MOUNTPOINT [--write-fails=N:ERROR] [--writes-fail-from=N:ERROR] [--sync-fails=ERROR]
//
// --write-fails: the Nth write alone fails, as a bad sector the disk then moves; --writes-fail-from: every write
// from the Nth on, as a disk that broke. (The kernel hands a short count back for a call whose later part failed,
// and the caller writes the rest again: only a fault that stays is seen there.)
// ERROR is EIO, ENOSPC, EDQUOT or EFBIG. It runs in the foreground, single-threaded, prints "ready" once the kernel
// has opened the mount, and ends when the mount is unmounted.
#define FUSE_USE_VERSION 31

#include <fuse.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>
#include <vector>

namespace {

std::string backing;
long writeThatFails = 0; // 1 for the first write; 0: none
bool laterWritesFail = false;
int writeError = 0;
int syncError = 0;
long writes = 0;

std::string real(const char *path)
{
    return backing + path;
}

int fail()
{
    return -errno;
}

int errorNamed(const std::string &name)
{
    if (name == "EIO")
        return EIO;
    if (name == "ENOSPC")
        return ENOSPC;
    if (name == "EDQUOT")
        return EDQUOT;
    if (name == "EFBIG")
        return EFBIG;
    return 0;
}

void *whenMounted(fuse_conn_info *, fuse_config *config)
{
    // The backing folder's own inode numbers, so that two names of one file show one inode, and no caching of
    // attributes, so that a link count is the backing file's own.
    config->use_ino = 1;
    config->attr_timeout = 0;
    config->entry_timeout = 0;
    config->negative_timeout = 0;
    std::printf("ready\n");
    std::fflush(stdout);
    return nullptr;
}

int getAttributes(const char *path, struct stat *info, fuse_file_info *file)
{
    const int result = file ? ::fstat(static_cast<int>(file->fh), info) : ::lstat(real(path).c_str(), info);
    return result == 0 ? 0 : fail();
}

int checkAccess(const char *path, int mode)
{
    return ::access(real(path).c_str(), mode) == 0 ? 0 : fail();
}

int readLink(const char *path, char *buffer, size_t size)
{
    const ssize_t length = ::readlink(real(path).c_str(), buffer, size - 1);
    if (length < 0)
        return fail();
    buffer[length] = '\0';
    return 0;
}

int readFolder(const char *path, void *buffer, fuse_fill_dir_t fill, off_t, fuse_file_info *, fuse_readdir_flags)
{
    DIR *folder = ::opendir(real(path).c_str());
    if (!folder)
        return fail();
    while (const dirent *entry = ::readdir(folder)) {
        struct stat info
        {
        };
        info.st_ino = entry->d_ino;
        info.st_mode = static_cast<mode_t>(entry->d_type) << 12;
        if (fill(buffer, entry->d_name, &info, 0, fuse_fill_dir_flags()) != 0)
            break;
    }
    ::closedir(folder);
    return 0;
}

int makeFolder(const char *path, mode_t mode)
{
    return ::mkdir(real(path).c_str(), mode) == 0 ? 0 : fail();
}

int removeFile(const char *path)
{
    return ::unlink(real(path).c_str()) == 0 ? 0 : fail();
}

int removeFolder(const char *path)
{
    return ::rmdir(real(path).c_str()) == 0 ? 0 : fail();
}

int symbolicLink(const char *target, const char *path)
{
    return ::symlink(target, real(path).c_str()) == 0 ? 0 : fail();
}

int renameEntry(const char *from, const char *to, unsigned int flags)
{
    if (flags != 0)
        return -EINVAL;
    return ::rename(real(from).c_str(), real(to).c_str()) == 0 ? 0 : fail();
}

int hardLink(const char *from, const char *to)
{
    return ::link(real(from).c_str(), real(to).c_str()) == 0 ? 0 : fail();
}

int changeMode(const char *path, mode_t mode, fuse_file_info *file)
{
    const int result = file ? ::fchmod(static_cast<int>(file->fh), mode) : ::chmod(real(path).c_str(), mode);
    return result == 0 ? 0 : fail();
}

int changeOwner(const char *path, uid_t user, gid_t group, fuse_file_info *file)
{
    const int result
        = file ? ::fchown(static_cast<int>(file->fh), user, group) : ::lchown(real(path).c_str(), user, group);
    return result == 0 ? 0 : fail();
}

int truncateFile(const char *path, off_t size, fuse_file_info *file)
{
    const int result = file ? ::ftruncate(static_cast<int>(file->fh), size) : ::truncate(real(path).c_str(), size);
    return result == 0 ? 0 : fail();
}

int setTimes(const char *path, const timespec times[2], fuse_file_info *file)
{
    const int result = file ? ::futimens(static_cast<int>(file->fh), times)
                            : ::utimensat(AT_FDCWD, real(path).c_str(), times, AT_SYMLINK_NOFOLLOW);
    return result == 0 ? 0 : fail();
}

int createFile(const char *path, mode_t mode, fuse_file_info *file)
{
    const int fd = ::open(real(path).c_str(), file->flags, mode);
    if (fd < 0)
        return fail();
    file->fh = static_cast<uint64_t>(fd);
    return 0;
}

int openFile(const char *path, fuse_file_info *file)
{
    const int fd = ::open(real(path).c_str(), file->flags);
    if (fd < 0)
        return fail();
    file->fh = static_cast<uint64_t>(fd);
    return 0;
}

int readFile(const char *, char *buffer, size_t size, off_t offset, fuse_file_info *file)
{
    const ssize_t result = ::pread(static_cast<int>(file->fh), buffer, size, offset);
    return result < 0 ? fail() : static_cast<int>(result);
}

int writeFile(const char *, const char *buffer, size_t size, off_t offset, fuse_file_info *file)
{
    ++writes;
    if (writeThatFails > 0 && (writes == writeThatFails || (laterWritesFail && writes > writeThatFails)))
        return -writeError;
    const ssize_t result = ::pwrite(static_cast<int>(file->fh), buffer, size, offset);
    return result < 0 ? fail() : static_cast<int>(result);
}

int fileSystemFigures(const char *path, struct statvfs *figures)
{
    return ::statvfs(real(path).c_str(), figures) == 0 ? 0 : fail();
}

int flush(const char *, fuse_file_info *)
{
    return 0;
}

int release(const char *, fuse_file_info *file)
{
    ::close(static_cast<int>(file->fh));
    return 0;
}

int syncFile(const char *, int dataOnly, fuse_file_info *file)
{
    if (syncError != 0)
        return -syncError;
    const int fd = static_cast<int>(file->fh);
    return (dataOnly ? ::fdatasync(fd) : ::fsync(fd)) == 0 ? 0 : fail();
}

int allocate(const char *, int mode, off_t offset, off_t length, fuse_file_info *file)
{
    return ::fallocate(static_cast<int>(file->fh), mode, offset, length) == 0 ? 0 : fail();
}

bool startsWith(const std::string &text, const std::string &prefix)
{
    return text.compare(0, prefix.size(), prefix) == 0;
}

int usage(const char *program)
{
    std::fprintf(stderr,
        "usage: %s BACKING MOUNTPOINT [--write-fails=N:ERROR] [--writes-fail-from=N:ERROR] [--sync-fails=ERROR]\n",
        program);
    return 2;
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc < 3)
        return usage(argv[0]);
    char resolved[PATH_MAX];
    if (!::realpath(argv[1], resolved)) {
        std::perror(argv[1]);
        return 2;
    }
    backing = resolved;
    for (int i = 3; i < argc; ++i) {
        const std::string option = argv[i];
        const bool from = startsWith(option, "--writes-fail-from=");
        if (from || startsWith(option, "--write-fails=")) {
            laterWritesFail = from;
            const std::string value = option.substr(option.find('=') + 1);
            const size_t colon = value.find(':');
            if (colon == std::string::npos)
                return usage(argv[0]);
            writeThatFails = std::strtol(value.substr(0, colon).c_str(), nullptr, 10);
            writeError = errorNamed(value.substr(colon + 1));
            if (writeThatFails <= 0 || writeError == 0)
                return usage(argv[0]);
        } else if (startsWith(option, "--sync-fails=")) {
            syncError = errorNamed(option.substr(std::strlen("--sync-fails=")));
            if (syncError == 0)
                return usage(argv[0]);
        } else {
            return usage(argv[0]);
        }
    }

    fuse_operations operations {};
    operations.init = whenMounted;
    operations.getattr = getAttributes;
    operations.access = checkAccess;
    operations.readlink = readLink;
    operations.readdir = readFolder;
    operations.mkdir = makeFolder;
    operations.unlink = removeFile;
    operations.rmdir = removeFolder;
    operations.symlink = symbolicLink;
    operations.rename = renameEntry;
    operations.link = hardLink;
    operations.chmod = changeMode;
    operations.chown = changeOwner;
    operations.truncate = truncateFile;
    operations.utimens = setTimes;
    operations.create = createFile;
    operations.open = openFile;
    operations.read = readFile;
    operations.write = writeFile;
    operations.statfs = fileSystemFigures;
    operations.flush = flush;
    operations.release = release;
    operations.fsync = syncFile;
    operations.fallocate = allocate;

    // Foreground, one thread: the writes are counted in the order they come.
    std::vector<char *> fuseArguments = {argv[0], const_cast<char *>("-f"), const_cast<char *>("-s"), argv[2]};
    return fuse_main(static_cast<int>(fuseArguments.size()), fuseArguments.data(), &operations, nullptr);
}
