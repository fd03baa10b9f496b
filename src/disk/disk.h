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
};

// An open folder or file of a disk, as the disk numbers them. A folder stays
// open until the disk is destroyed, so that nothing on the way can be
// renamed, removed or replaced while the run acts in it.
struct Folder {
    int id = -1;
};
struct File {
    int id = -1;
};

template <typename Handle> struct Opened {
    Handle handle;
    DiskError error = DiskError::none;
    bool ok() const { return error == DiskError::none; }
};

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
    virtual Opened<File> openConfig(Folder parent, std::string_view name) = 0;

    // Opens the result file `name` in `parent` for writing (and reading
    // back), emptied. Where
    // nothing stands, it is created exclusively, with the permissions of
    // `config` (when there is one: `config.id >= 0`), so that a result is
    // never readable by more than its configuration. Where a file stands, it
    // must be a regular file with one name, and it is given those permissions
    // too. A link, a folder or a file with other names is left as it is.
    virtual Opened<File> openResult(Folder parent, std::string_view name, File config) = 0;

    // Opens the file `name` in `parent` as it is, to be copied, renamed or
    // removed: a regular file with one name, not a link.
    virtual Opened<File> openExisting(Folder parent, std::string_view name) = 0;

    // Reads up to `size` bytes at the file's position; the count read, 0 at
    // the end, or -1 when the read failed.
    virtual std::ptrdiff_t read(File file, char* bytes, std::size_t size) = 0;

    // Moves the file's position back to its first byte, to read it again.
    virtual bool rewind(File file) = 0;

    // Writes all `size` bytes; a short write is a failed write.
    virtual bool write(File file, const char* bytes, std::size_t size) = 0;

    // Forces what was written to the disk itself.
    virtual bool flush(File file) = 0;

    // Closes the file; false when the file system reports that closing failed.
    virtual bool close(File file) = 0;

    // Copies the whole of `from`, from its first byte, into a new file `name`
    // in `parent`, created exclusively with the permissions of `from`, and
    // returns the new file, open for writing.
    virtual Opened<File> copy(File from, Folder parent, std::string_view name) = 0;

    // Gives `file` the owner and permissions of `like`.
    virtual DiskError giveOwnerAndMode(File file, File like) = 0;

    // Renames the open file `file`, which stands in `parent` as `from`, to
    // `to` in the same folder, replacing what stands there, in one step.
    virtual DiskError rename(Folder parent, File file, std::string_view from,
                             std::string_view to) = 0;

    // Removes the open file `file`, which stands in `parent` as `name`.
    virtual DiskError remove(Folder parent, File file, std::string_view name) = 0;

    // Forces the names in `folder` to the disk itself.
    virtual DiskError flushFolder(Folder folder) = 0;
};

// The disk of the platform that the program runs on.
std::unique_ptr<Disk> platformDisk();
