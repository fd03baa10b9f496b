#include "disk/disk.h"

// The disk of a POSIX system: every folder and file is opened relative to the
// descriptor of the folder that holds it, never by a path, and never through
// a symbolic link, so nothing on the way can be swapped between a check and
// the work that follows it.

#include <cerrno>
#include <cstdint>
#include <fcntl.h>
#include <limits>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

// The permission bits that a result and a backup take from their
// configuration file; set-user-ID and the like are never passed on.
constexpr mode_t permissionBits = 0777;

// The permissions of a file created where there is no configuration file to
// take them from, as the umask leaves them.
constexpr mode_t defaultPermissions = 0666;

// Retries a call that a signal interrupted.
template <typename Call> auto retried(Call call)
{
    auto result = call();
    while (result == -1 && errno == EINTR) {
        result = call();
    }
    return result;
}

std::string zeroTerminated(std::string_view name)
{
    return std::string(name);
}

// A step that only succeeds or fails.
DiskError failedUnless(bool succeeded)
{
    return succeeded ? DiskError::none : DiskError::failed;
}

// An open descriptor, closed when it goes out of scope, so that a step that
// fails halfway lets go of what it opened by returning. It can be moved, not
// copied. A file's descriptor is handed over to its `FileHandle` once the
// open has succeeded; a folder's stays with the disk.
class Descriptor {
public:
    Descriptor() = default;
    explicit Descriptor(int fd) : fd_(fd) {}
    Descriptor(Descriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    Descriptor& operator=(Descriptor&& other) noexcept
    {
        if (this != &other) {
            close();
            fd_ = std::exchange(other.fd_, -1);
        }
        return *this;
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    ~Descriptor() { close(); }

    bool isOpen() const { return fd_ >= 0; }
    int get() const { return fd_; }

    // Gives the descriptor up, to be closed by whoever takes it.
    int release() { return std::exchange(fd_, -1); }

    // Closes it now; false when the file system reports that closing failed.
    // The descriptor is gone either way. Never retried: after an interrupted
    // close the descriptor is gone on Linux, and a retry could close a file
    // opened meanwhile.
    bool close()
    {
        const int fd = std::exchange(fd_, -1);
        return fd < 0 || ::close(fd) == 0;
    }

private:
    int fd_ = -1;
};

// Reads up to `size` bytes of `fd` from its byte `offset`, leaving its
// position as it is; `got` is 0 at the end.
bool readBytesAt(int fd, std::uint64_t offset, char* bytes, std::size_t size, std::size_t& got)
{
    got = 0;
    if (offset > static_cast<std::uint64_t>(std::numeric_limits<off_t>::max())) {
        return false;
    }
    const ssize_t count =
        retried([&] { return ::pread(fd, bytes, size, static_cast<off_t>(offset)); });
    got = count > 0 ? static_cast<std::size_t>(count) : 0;
    return count >= 0;
}

// Why an openat failed. With O_NOFOLLOW, ELOOP is a symbolic link at the
// name; some systems say EMLINK instead.
DiskError errorOfOpen(int error)
{
    switch (error) {
    case ENOENT:
        return DiskError::missing;
    case ELOOP:
    case EMLINK:
        return DiskError::link;
    case ENOTDIR:
        return DiskError::notFolder;
    case EISDIR:
        return DiskError::folder;
    case EEXIST:
        return DiskError::exists;
    case ENXIO:
    case ENODEV:
        return DiskError::notPlainFile;
    default:
        return DiskError::denied;
    }
}

// What an open file is, as a configuration or result file must be: a regular
// file with one name.
DiskError errorOfKind(const struct stat& status)
{
    if (S_ISDIR(status.st_mode)) {
        return DiskError::folder;
    }
    if (!S_ISREG(status.st_mode)) {
        return DiskError::notPlainFile;
    }
    if (status.st_nlink != 1) {
        return DiskError::otherNames;
    }
    return DiskError::none;
}

class PosixDisk : public Disk {
public:
    PosixDisk() = default;
    PosixDisk(const PosixDisk&) = delete;
    PosixDisk& operator=(const PosixDisk&) = delete;

    Opened<Folder> openRoot(const std::string& path) override
    {
        // The root may be a link: a drive letter may be mapped anywhere.
        Descriptor fd(
            retried([&] { return ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); }));
        if (!fd.isOpen()) {
            return {{}, errorOfOpen(errno)};
        }
        return {holdFolder(std::move(fd)), DiskError::none};
    }

    Opened<Folder> openFolder(Folder parent, std::string_view name) override
    {
        const std::string path = zeroTerminated(name);
        Descriptor fd(retried([&] {
            return ::openat(parent.id, path.c_str(),
                            O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        }));
        if (fd.isOpen()) {
            return {holdFolder(std::move(fd)), DiskError::none};
        }
        // O_DIRECTORY | O_NOFOLLOW on a link gives ENOTDIR on Linux: tell a
        // link from a file by what stands at the name.
        const int error = errno;
        struct stat status {};
        if (error == ENOTDIR &&
            ::fstatat(parent.id, path.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0 &&
            S_ISLNK(status.st_mode)) {
            return {{}, DiskError::link};
        }
        return {{}, errorOfOpen(error)};
    }

    Opened<FileHandle> openConfig(Folder parent, std::string_view name) override
    {
        // Write access is asked for, though nothing is written: a file that
        // may not be changed is not patched. O_NONBLOCK keeps a FIFO from
        // holding the run until a writer comes.
        return owned(openPlainFile(parent, name, O_RDWR | O_NONBLOCK));
    }

    Opened<FileHandle> openExisting(Folder parent, std::string_view name) override
    {
        return owned(openPlainFile(parent, name, O_RDONLY | O_NONBLOCK));
    }

    Opened<FileHandle> openLock(Folder parent, std::string_view name) override
    {
        const std::string path = zeroTerminated(name);
        Descriptor fd(retried([&] {
            return ::openat(parent.id, path.c_str(),
                            O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC,
                            defaultPermissions);
        }));
        if (!fd.isOpen()) {
            return {{}, errorOfOpen(errno)};
        }
        struct stat status {};
        DiskError error = ::fstat(fd.get(), &status) == 0 ? errorOfKind(status) : DiskError::denied;
        if (error == DiskError::none &&
            retried([&] { return ::flock(fd.get(), LOCK_EX | LOCK_NB); }) != 0) {
            error = errno == EWOULDBLOCK ? DiskError::held : DiskError::denied;
        }
        // The name must still lead to the file locked: a lock on a file that
        // was renamed or removed meanwhile keeps no other run out.
        if (error == DiskError::none) {
            error = standsAt(parent, File{fd.get()}, path);
        }
        if (error != DiskError::none) {
            return {{}, error};
        }
        return owned({std::move(fd), DiskError::none});
    }

    Opened<FileHandle> openLog(Folder parent, std::string_view name) override
    {
        const std::string path = zeroTerminated(name);
        Descriptor fd(retried([&] {
            return ::openat(parent.id, path.c_str(),
                            O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC,
                            defaultPermissions);
        }));
        if (!fd.isOpen()) {
            return {{}, errorOfOpen(errno)};
        }
        struct stat status {};
        const DiskError error =
            ::fstat(fd.get(), &status) == 0 ? errorOfKind(status) : DiskError::denied;
        if (error != DiskError::none) {
            return {{}, error};
        }
        return owned({std::move(fd), DiskError::none});
    }

    Opened<FileHandle> createFile(Folder parent, std::string_view name) override
    {
        const std::string path = zeroTerminated(name);
        Descriptor fd(retried([&] {
            return ::openat(parent.id, path.c_str(),
                            O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, defaultPermissions);
        }));
        if (!fd.isOpen()) {
            return {{}, errorOfOpen(errno)};
        }
        return owned({std::move(fd), DiskError::none});
    }

    Opened<FileHandle> openResult(Folder parent, std::string_view name, File config) override
    {
        const std::string path = zeroTerminated(name);
        const mode_t mode = config.id >= 0 ? permissionsOf(config) : defaultPermissions;
        Descriptor fd(retried([&] {
            return ::openat(parent.id, path.c_str(),
                            O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
        }));
        if (fd.isOpen()) {
            // The umask may have taken bits away; a result has its
            // configuration's permissions exactly.
            if (config.id >= 0 && ::fchmod(fd.get(), mode) != 0) {
                ::unlinkat(parent.id, path.c_str(), 0);
                return {{}, DiskError::denied};
            }
            return owned({std::move(fd), DiskError::none});
        }
        if (errno != EEXIST) {
            return {{}, errorOfOpen(errno)};
        }
        return owned(openEarlierResult(parent, path, config.id >= 0 ? mode : 0));
    }

    DiskError readAt(File file, std::uint64_t offset, char* bytes, std::size_t size,
                     std::size_t& got) override
    {
        return failedUnless(readBytesAt(file.id, offset, bytes, size, got));
    }

    DiskError write(File file, const char* bytes, std::size_t size) override
    {
        return failedUnless(writeAll(file.id, bytes, size));
    }

    DiskError flush(File file) override { return failedUnless(::fsync(file.id) == 0); }

    // The descriptor that the file's handle gave up, taken back to be closed.
    DiskError close(File file) override { return failedUnless(Descriptor(file.id).close()); }

    Opened<FileHandle> copy(File from, Folder parent, std::string_view name) override
    {
        const std::string path = zeroTerminated(name);
        const mode_t mode = permissionsOf(from);
        Descriptor fd(retried([&] {
            return ::openat(parent.id, path.c_str(),
                            O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
        }));
        if (!fd.isOpen()) {
            return {{}, errorOfOpen(errno)};
        }
        if (::fchmod(fd.get(), mode) != 0 || !copyBytes(from.id, fd.get())) {
            ::unlinkat(parent.id, path.c_str(), 0);
            return {{}, DiskError::failed};
        }
        return owned({std::move(fd), DiskError::none});
    }

    DiskError matchAccess(File file, File like) override
    {
        struct stat status {};
        if (::fstat(like.id, &status) != 0) {
            return DiskError::failed;
        }
        // The owner first: changing it may clear the set-ID bits, and the
        // mode is set last, so that it is the one that stays.
        if (::fchown(file.id, status.st_uid, status.st_gid) != 0 ||
            ::fchmod(file.id, status.st_mode & permissionBits) != 0) {
            return errno == EPERM ? DiskError::denied : DiskError::failed;
        }
        return DiskError::none;
    }

    DiskError rename(Folder parent, File file, std::string_view from, std::string_view to) override
    {
        const std::string fromPath = zeroTerminated(from);
        const std::string toPath = zeroTerminated(to);
        if (const DiskError error = standsAt(parent, file, fromPath); error != DiskError::none) {
            return error;
        }
        const int renamed = ::renameat(parent.id, fromPath.c_str(), parent.id, toPath.c_str());
        return failedUnless(renamed == 0);
    }

    DiskError remove(Folder parent, File file, std::string_view name) override
    {
        const std::string path = zeroTerminated(name);
        if (const DiskError error = standsAt(parent, file, path); error != DiskError::none) {
            return error;
        }
        return failedUnless(::unlinkat(parent.id, path.c_str(), 0) == 0);
    }

    DiskError flushFolder(Folder folder) override { return failedUnless(::fsync(folder.id) == 0); }

private:
    Folder holdFolder(Descriptor fd)
    {
        const Folder folder{fd.get()};
        folders_.push_back(std::move(fd));
        return folder;
    }

    // The file that an open gave, owned from here on by a handle that closes
    // it through this disk.
    Opened<FileHandle> owned(Opened<Descriptor> opened)
    {
        if (!opened.ok()) {
            return {{}, opened.error};
        }
        return {FileHandle(*this, File{opened.handle.release()}), DiskError::none};
    }

    static Opened<Descriptor> openPlainFile(Folder parent, std::string_view name, int access)
    {
        const std::string path = zeroTerminated(name);
        Descriptor fd(retried(
            [&] { return ::openat(parent.id, path.c_str(), access | O_NOFOLLOW | O_CLOEXEC); }));
        if (!fd.isOpen()) {
            return {{}, errorOfOpen(errno)};
        }
        struct stat status {};
        DiskError error = ::fstat(fd.get(), &status) == 0 ? errorOfKind(status) : DiskError::denied;
        // A regular file never makes a read wait, so O_NONBLOCK has done its
        // work; it is taken off all the same, so reads behave as usual.
        const int flags = error == DiskError::none ? ::fcntl(fd.get(), F_GETFL) : -1;
        if (error == DiskError::none &&
            (flags == -1 || ::fcntl(fd.get(), F_SETFL, flags & ~O_NONBLOCK) != 0)) {
            error = DiskError::denied;
        }
        if (error != DiskError::none) {
            return {{}, error};
        }
        return {std::move(fd), DiskError::none};
    }

    // An earlier result at the name: emptied and given `mode` (0: left as it
    // is) only when it is a regular file with one name.
    static Opened<Descriptor> openEarlierResult(Folder parent, const std::string& path, mode_t mode)
    {
        Opened<Descriptor> opened = openPlainFile(parent, path, O_RDWR | O_NONBLOCK);
        if (!opened.ok()) {
            return opened;
        }
        const int fd = opened.handle.get();
        if ((mode != 0 && ::fchmod(fd, mode) != 0) || ::ftruncate(fd, 0) != 0) {
            return {{}, DiskError::denied};
        }
        return opened;
    }

    static mode_t permissionsOf(File file)
    {
        struct stat status {};
        return ::fstat(file.id, &status) == 0 ? status.st_mode & permissionBits : mode_t{0600};
    }

    // Whether the open `file` is what stands at `path` in `parent`, so that a
    // rename or remove by name acts on it and on nothing put there since.
    static DiskError standsAt(Folder parent, File file, const std::string& path)
    {
        struct stat open {};
        struct stat named {};
        if (::fstat(file.id, &open) != 0) {
            return DiskError::failed;
        }
        if (::fstatat(parent.id, path.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0) {
            return errorOfOpen(errno);
        }
        if (S_ISLNK(named.st_mode)) {
            return DiskError::link;
        }
        return open.st_dev == named.st_dev && open.st_ino == named.st_ino ? DiskError::none
                                                                          : DiskError::link;
    }

    static bool copyBytes(int from, int to)
    {
        std::vector<char> buffer(copyChunkSize);
        std::uint64_t offset = 0;
        for (;;) {
            std::size_t got = 0;
            if (!readBytesAt(from, offset, buffer.data(), buffer.size(), got)) {
                return false;
            }
            if (got == 0) {
                return true;
            }
            offset += got;
            if (!writeAll(to, buffer.data(), got)) {
                return false;
            }
        }
    }

    // Writes every byte, or fails: a write that takes fewer bytes than it was
    // given (a full disk, a file size limit) is followed by one that fails.
    static bool writeAll(int fd, const char* bytes, std::size_t size)
    {
        while (size > 0) {
            const ssize_t written = retried([&] { return ::write(fd, bytes, size); });
            if (written <= 0) {
                return false;
            }
            bytes += written;
            size -= static_cast<std::size_t>(written);
        }
        return true;
    }

    // The held folders, closed when the disk is destroyed.
    std::vector<Descriptor> folders_;
};

}  // namespace

std::unique_ptr<Disk> platformDisk()
{
    return std::make_unique<PosixDisk>();
}
