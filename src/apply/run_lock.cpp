/*
 * Opens the Inetpub folder from the drive's root and tries to lock the lock file in it. Each error
 * from opening the lock becomes a failure: held means another run; a link, folder, non-plain file
 * or file with other names means no file; anything else means it could not be opened.
 */
#include "apply/run_lock.h"

#include "apply/journal.h"
#include "report/messages.h"

LockTaking takeRunLock(Disk& disk, DriveLetter drive, const PairPlace& place)
{
    LockTaking taking;
    taking.lock.first = openFirstFolder(disk, drive, place);
    // Without the first folder, no lock is tried and no failure is set; the folder's own outcome
    // stays in taking.lock.first for the caller.
    if (!taking.lock.first.folder) {
        return taking;
    }
    const std::string folderPath = firstFolderOf(place);
    Opened<FileHandle> lock = disk.openLock(*taking.lock.first.folder, lockFileName);
    switch (lock.error) {
    case DiskError::none:
        taking.lock.lock = std::move(lock.handle);
        break;
    // This failure names the held folder, not the lock file.
    case DiskError::held:
        taking.failure = Failure{FailureKind::anotherRun, taking.lock.first.named, 0,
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
