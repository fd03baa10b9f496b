#include "apply/run_lock.h"

#include "apply/journal.h"
#include "pair/messages.h"

LockTaking takeRunLock(Disk& disk, DriveLetter drive, const PairPlace& place)
{
    LockTaking taking;
    if (!drive) {
        return taking;
    }
    const std::string folderPath = firstFolderOf(place);
    taking.lock.namedFolder = namedPath(*drive, folderPath);
    const Opened<Folder> root = disk.openRoot(*composePath(*drive, ":\\"));
    if (!root.ok()) {
        return taking;
    }
    // ":\Inetpub": the folder's name after ":\".
    const Opened<Folder> folder = disk.openFolder(root.handle, folderPath.substr(2));
    if (!folder.ok()) {
        return taking;
    }
    taking.lock.folder = folder.handle;
    Opened<FileHandle> lock = disk.openLock(folder.handle, lockFileName);
    switch (lock.error) {
    case DiskError::none:
        taking.lock.lock = std::move(lock.handle);
        break;
    case DiskError::held:
        taking.failure = Failure{FailureKind::anotherRun, taking.lock.namedFolder, 0,
                                 std::string(message::anotherRun)};
        break;
    case DiskError::link:
    case DiskError::folder:
    case DiskError::notPlainFile:
    case DiskError::otherNames:
        taking.failure = Failure{FailureKind::notCreated,
                                 namedPath(*drive, folderPath + "\\" + std::string(lockFileName)),
                                 0, std::string(message::lockIsNoFile)};
        break;
    default:
        taking.failure = Failure{FailureKind::notCreated,
                                 namedPath(*drive, folderPath + "\\" + std::string(lockFileName)),
                                 0, std::string(message::lockNotOpened)};
        break;
    }
    return taking;
}
