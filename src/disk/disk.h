#pragma once

// The file system as the program uses it: folders walked down one name at a
// time and held open, and files opened, created, read, written, copied,
// renamed and removed relative to a held folder. Nothing is ever reached
// through a link, a junction, a mount point or a second name of a file, so an
// elevated run in folders that others may write can't be led elsewhere.
//
// The program runs on the platform's disk (`disk_posix.cpp`,
// `disk_windows.cpp`); the tests run on a disk in memory that fails any step
// on demand.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

// Why a step on the disk failed. `none` when it did not.
enum class DiskError {
    none,
    // Nothing stands at the name.
    missing,
    // A symbolic link, a junction, a mount point or another reparse point
    // stands at the name, or the name leads somewhere other than where it
    // stands.
    link,
    // Something other than a folder stands where a folder is looked for.
    notFolder,
    // A folder stands where a file is looked for.
    folder,
    // A FIFO, a device or a socket stands where a file is looked for.
    notPlainFile,
    // The file has other names too (hard links).
    otherNames,
    // Something stands at a name where a new file was to be created.
    exists,
    // The file can't be opened as asked: no permission, read-only, locked.
    denied,
    // A read, write, flush, copy, rename or remove failed.
    failed,
    // Another program holds the lock that was asked for.
    held,
};

// An open folder or file of a disk, as the disk numbers them.
//
// Who owns what: a folder is held by the disk that opened it until the disk
// is destroyed, at the end of the run; a `Folder` is only its number. On
// Windows a held folder is opened without sharing its removal, so it can't be
// renamed or removed meanwhile, nor can any folder on the way, which the run
// holds too. On POSIX a held folder can still be renamed, or another
// one put at its name: what holding it makes sure of there is that every
// name opened from it is in that very folder, wherever it now stands. So a
// run opens its first folder from the drive's root once, with its lock, and
// every other folder and file from that one down.
//
// A file is owned by the `FileHandle` that an open gives, which closes it
// when it goes out of scope.
struct Folder {
    int id = -1;
};
struct File {
    int id = -1;
};

class Disk;

// An open file, closed when its handle goes out of scope. It can be moved,
// not copied, so one handle alone closes a file. `close` closes it earlier,
// where what closing reports matters (a file system may report then that
// bytes did not reach the disk) or where a file must be closed before it is
// renamed.
class FileHandle {
public:
    FileHandle() = default;
    FileHandle(Disk& disk, File file) : disk_(&disk), file_(file) {}
    FileHandle(FileHandle&& other) noexcept;
    FileHandle& operator=(FileHandle&& other) noexcept;
    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;
    ~FileHandle() { close(); }

    bool isOpen() const { return disk_ != nullptr; }
    // The file as the disk numbers it, for the steps that take it.
    File file() const { return file_; }

    // Reads up to `size` bytes from the file's byte `offset` into `bytes`;
    // `got` tells how many, 0 at the end. Each reader keeps its own offset,
    // so any number of them can read one file at their own pace.
    DiskError readAt(std::uint64_t offset, char* bytes, std::size_t size, std::size_t& got);
    // Writes all `size` bytes at the file's position, and moves it past
    // them; a short write is a failed write.
    DiskError write(const char* bytes, std::size_t size);
    // Forces what was written to the disk itself.
    DiskError flush() const;
    // Closes the file now; closing a closed handle does nothing.
    DiskError close();

private:
    Disk* disk_ = nullptr;
    File file_;
};

template <typename Handle> struct Opened {
    Handle handle;
    DiskError error = DiskError::none;
    bool ok() const { return error == DiskError::none; }
};

// Bytes that a disk copies at a time, from one file into another: its copy
// reads this many and writes them before it reads on.
constexpr std::size_t copyChunkSize = std::size_t{64} * 1024;

// Every step reports by a `DiskError`, `none` when it succeeded; a step that
// opens something gives it in an `Opened`.
class Disk {
public:
    virtual ~Disk() = default;

    // Opens the folder at the root of a drive, `path` as the platform names
    // it. The root itself may be reached through a link, as a drive letter may
    // be mapped anywhere.
    virtual Opened<Folder> openRoot(const std::string& path) = 0;

    // Opens the folder `name` in `parent`: a real folder, not a link to one.
    virtual Opened<Folder> openFolder(Folder parent, std::string_view name) = 0;

    // Opens the configuration file `name` in `parent` for reading, with write
    // access asked for too. It must be a regular file with one name, and the
    // open never waits (a FIFO, a pipe server).
    virtual Opened<FileHandle> openConfig(Folder parent, std::string_view name) = 0;

    // Opens the result file `name` in `parent` for writing (and reading
    // back), emptied. Where nothing stands, it is created exclusively, with
    // the permissions of `config` (when there is one: `config.id >= 0`), so
    // that a result is never readable by more than its configuration. Where a
    // file stands, it must be a regular file with one name, and it is given
    // those permissions too. A link, a folder or a file with other names is
    // left as it is.
    virtual Opened<FileHandle> openResult(Folder parent, std::string_view name, File config) = 0;

    // Opens the file `name` in `parent` as it is, to be copied, renamed or
    // removed: a regular file with one name, not a link.
    virtual Opened<FileHandle> openExisting(Folder parent, std::string_view name) = 0;

    // Opens the lock file `name` in `parent`, created empty where nothing
    // stands, and locks it for this program alone until the file is closed
    // (or the program ends, however it ends). It must be a regular file with
    // one name, not a link. `held` when another program holds the lock: on
    // POSIX an exclusive `flock`, on Windows the file opened without sharing.
    virtual Opened<FileHandle> openLock(Folder parent, std::string_view name) = 0;

    // Opens the file `name` in `parent` to append to it, created where
    // nothing stands, with the permissions that the platform gives a new file
    // there: the log of a run. It must be a regular file with one name, not a
    // link; whatever else stands at the name is left as it is. Others may
    // read and write it meanwhile.
    virtual Opened<FileHandle> openLog(Folder parent, std::string_view name) = 0;

    // Creates the new file `name` in `parent`, exclusively (`exists` where
    // anything stands), open for reading and writing, with the permissions
    // that the platform gives a new file there.
    virtual Opened<FileHandle> createFile(Folder parent, std::string_view name) = 0;

    // The steps on an open file; `FileHandle` is how the program calls them.
    // `readAt` reads at the offset it is given, whatever the file's position,
    // where `write` writes. POSIX leaves that position as it was; Windows
    // moves it past the bytes read. The program reads a file only once it is
    // done writing it, so the position never matters to a read.
    virtual DiskError readAt(File file, std::uint64_t offset, char* bytes, std::size_t size,
                             std::size_t& got) = 0;
    virtual DiskError write(File file, const char* bytes, std::size_t size) = 0;
    virtual DiskError flush(File file) = 0;
    // Closes the file; an error when the file system reports that closing
    // failed. The file is closed either way.
    virtual DiskError close(File file) = 0;

    // Copies the whole of `from`, from its first byte, into a new file `name`
    // in `parent`, created exclusively with the permissions of `from`, and
    // returns the new file, open for writing.
    virtual Opened<FileHandle> copy(File from, Folder parent, std::string_view name) = 0;

    // Makes the access to `file` that of `like`. On POSIX that is its owner
    // and mode. On Windows a file is given the access list of the file it
    // is made for when it is created or opened as a result, and Windows lets
    // no one give a file away to another owner without the privilege to
    // restore files, so there is nothing left to do there.
    virtual DiskError matchAccess(File file, File like) = 0;

    // Renames the open file `file`, which stands in `parent` as `from`, to
    // `to` in the same folder, replacing what stands there, in one step.
    virtual DiskError rename(Folder parent, File file, std::string_view from,
                             std::string_view to) = 0;

    // Removes the open file `file`, which stands in `parent` as `name`.
    virtual DiskError remove(Folder parent, File file, std::string_view name) = 0;

    // Forces the names in `folder` to the disk itself.
    virtual DiskError flushFolder(Folder folder) = 0;
};

// Removes the file at `name` in `parent`, if one stands there: what a stopped
// run left. True when nothing stands there now; false when something stands
// there that can't be removed, or that is no file of its own (a link, a
// folder), which is left as it is.
bool removeIfThere(Disk& disk, Folder parent, std::string_view name);

// The disk of the platform that the program runs on.
std::unique_ptr<Disk> platformDisk();
