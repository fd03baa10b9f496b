/*
 * A FileHandle passes reads, writes, flushes and closes on to the Disk it holds, together with its
 * file. Once it is moved from or closed it holds no disk: every call then fails, except close,
 * which returns none. removeIfThere counts a missing file as already removed.
 */
#include "disk/disk.h"

#include <utility>

FileHandle::FileHandle(FileHandle&& other) noexcept
    : disk_(std::exchange(other.disk_, nullptr)), file_(other.file_)
{
}

FileHandle& FileHandle::operator=(FileHandle&& other) noexcept
{
    if (this != &other) {
        // Closing first keeps this handle's own file from staying open once it takes over the
        // other's.
        close();
        disk_ = std::exchange(other.disk_, nullptr);
        file_ = other.file_;
    }
    return *this;
}

DiskError FileHandle::readAt(std::uint64_t offset, char* bytes, std::size_t size, std::size_t& got)
{
    got = 0;
    return disk_ != nullptr ? disk_->readAt(file_, offset, bytes, size, got) : DiskError::failed;
}

DiskError FileHandle::write(const char* bytes, std::size_t size)
{
    return disk_ != nullptr ? disk_->write(file_, bytes, size) : DiskError::failed;
}

DiskError FileHandle::flush() const
{
    return disk_ != nullptr ? disk_->flush(file_) : DiskError::failed;
}

DiskError FileHandle::close()
{
    // The disk is cleared before closing, so a second close finds none and returns none.
    Disk* disk = std::exchange(disk_, nullptr);
    return disk != nullptr ? disk->close(file_) : DiskError::none;
}

bool removeIfThere(Disk& disk, Folder parent, std::string_view name)
{
    // The file is opened first because remove needs its handle; any failure other than missing
    // counts as not removed.
    const Opened<FileHandle> found = disk.openExisting(parent, name);
    if (found.error == DiskError::missing) {
        return true;
    }
    return found.ok() && disk.remove(parent, found.handle.file(), name) == DiskError::none;
}
