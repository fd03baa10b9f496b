#pragma once

// A disk in memory for the tests: folders, files, links and other things laid
// out by path, and any step failing on demand, so that every way a file can
// fail is tried without a real disk.

#include "disk/disk.h"

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// A step of the disk that a test can make fail.
enum class DiskStep {
    openRoot,
    openFolder,
    openConfig,
    openResult,
    openExisting,
    read,
    write,
    flush,
    close,
    copy,
    matchAccess,
    rename,
    remove,
    flushFolder,
    openLock,
    openLog,
    createFile,
};

class FakeDisk : public Disk {
public:
    FakeDisk();

    // Lays out the disk. Paths use slashes, from a drive folder such as
    // "D:"; folders on the way are made as needed.
    void addFolder(std::string_view path);
    void addFile(std::string_view path, std::string_view bytes, unsigned mode = 0644);
    // A symbolic link, a FIFO, a second name of the file at `target`.
    void addLink(std::string_view path);
    void addFifo(std::string_view path);
    void addSecondName(std::string_view path, std::string_view target);
    // Takes whatever stands at `path` away, as a person deleting it would.
    void removeAt(std::string_view path);

    // What stands at `path` afterwards: a file's bytes, or nothing when no
    // file stands there.
    std::optional<std::string> fileAt(std::string_view path) const;
    unsigned modeAt(std::string_view path) const;
    bool linkAt(std::string_view path) const;
    // The names in the folder at `path`.
    std::vector<std::string> namesIn(std::string_view path) const;
    // Everything below the folder at `path`, by its path from there: each
    // file with its bytes, each folder with a "/" after its name and no
    // bytes, anything else with a "@" after it; for comparing two disks.
    std::map<std::string, std::string> everythingIn(std::string_view path) const;

    // Makes the `skip`-th next `step` (0: the next one) on the file or
    // folder named `name` fail with `error`; for read and write, steps on
    // any file named so. A write that fails writes nothing.
    void failStep(DiskStep step, std::string_view name, DiskError error = DiskError::failed,
                  int skip = 0);

    // Stops the run, as a kill would, by throwing `DiskStopped` at the
    // `count`-th next step of any kind (counted from 1), and at every step
    // after it: a stream that reads or writes through the disk takes what a
    // step throws for a failure and goes on, and a stopped program takes no
    // step at all. Where that step is a close, the run stops at the first
    // step after it that is no close: a `FileHandle` closes its file in its
    // destructor, which can't throw, and a close changes nothing on this
    // disk, so stopping at it or just after it leaves the same files. 0: the
    // run is not stopped (again).
    void stopAtStep(int count)
    {
        stopIn_ = count;
        stopped_ = false;
    }

    // Whether every file that was opened has been closed.
    bool allFilesClosed() const;

    // Every open of a folder or a file, in order, failed or not: the folder
    // that it was opened in (none for a drive's root) and the name.
    struct OpenedIn {
        std::optional<Folder> parent;
        std::string name;
    };
    const std::vector<OpenedIn>& opens() const { return opens_; }
    // Whether `folder` is `held`, or was opened below it, folder by folder:
    // the very folder, not another one opened at the same path.
    bool isBelow(Folder folder, Folder held) const;

    // A step on a file that is closed already fails, as on a real disk,
    // where its number may be another file's by then.
    Opened<Folder> openRoot(const std::string& path) override;
    Opened<Folder> openFolder(Folder parent, std::string_view name) override;
    Opened<FileHandle> openConfig(Folder parent, std::string_view name) override;
    Opened<FileHandle> openResult(Folder parent, std::string_view name, File config) override;
    Opened<FileHandle> openExisting(Folder parent, std::string_view name) override;
    // A lock is held by the handle that took it until it is closed; another
    // handle, of this run or of another one on the same disk, finds it held.
    Opened<FileHandle> openLock(Folder parent, std::string_view name) override;
    Opened<FileHandle> openLog(Folder parent, std::string_view name) override;
    Opened<FileHandle> createFile(Folder parent, std::string_view name) override;
    DiskError readAt(File file, std::uint64_t offset, char* bytes, std::size_t size,
                     std::size_t& got) override;
    DiskError write(File file, const char* bytes, std::size_t size) override;
    DiskError flush(File file) override;
    DiskError close(File file) override;
    Opened<FileHandle> copy(File from, Folder parent, std::string_view name) override;
    DiskError matchAccess(File file, File like) override;
    DiskError rename(Folder parent, File file, std::string_view from, std::string_view to) override;
    DiskError remove(Folder parent, File file, std::string_view name) override;
    DiskError flushFolder(Folder folder) override;

    struct Node;

private:
    struct OpenFile {
        std::shared_ptr<Node> node;
        std::string name;
        bool open = true;
        bool holdsLock = false;
    };
    struct Fault {
        DiskStep step;
        std::string name;
        DiskError error;
        int skip;
    };

    DiskError fault(DiskStep step, std::string_view name);
    std::shared_ptr<Node> nodeAt(std::string_view path) const;
    std::shared_ptr<Node> parentMade(std::string_view path, std::string& name);
    Opened<FileHandle> openPlain(Folder parent, std::string_view name, DiskStep step);
    // A regular file with one name at `name`, held open; no step of its own.
    Opened<FileHandle> openFound(Folder parent, std::string_view name);
    FileHandle hold(std::shared_ptr<Node> node, std::string_view name);
    // The file numbered `file`, open or closed since.
    OpenFile& entryOf(File file);
    const OpenFile& entryOf(File file) const;
    DiskError standsAt(Folder parent, File file, std::string_view name) const;

    std::shared_ptr<Node> top_;
    std::vector<std::shared_ptr<Node>> folders_;
    // The folder that each folder was opened in; -1 for a drive's root.
    std::vector<int> parents_;
    std::vector<OpenedIn> opens_;
    std::vector<OpenFile> files_;
    std::vector<Fault> faults_;
    int stopIn_ = 0;
    bool stopped_ = false;
};

// Thrown by a fake disk at the step where a test stops the run.
struct DiskStopped {};
