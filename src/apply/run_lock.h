#pragma once

// One run at a time on an installation: every run locks a lock file in the
// portal's Inetpub folder before it opens any configuration file, and holds
// it until it ends. The lock goes with the run, however the run ends (the
// system releases it), so a lock file left by a stopped run holds nothing and
// the next run takes it. The file itself stays between runs, empty.

#include "disk/disk.h"
#include "disk/drive_path.h"
#include "pair/file_pair.h"
#include "report/failure.h"

#include <optional>
#include <string>

// The run's hold on an installation: its Inetpub folder, held open, and the
// lock file in it, locked.
struct RunLock {
    // The Inetpub folder, opened once from the drive's root. Without it (no
    // drive, or the folder could not be opened: missing, no folder, a link)
    // no lock is taken, and the pairs below it, which meet the same, tell it.
    FirstFolder first;
    FileHandle lock;
};

struct LockTaking {
    RunLock lock;
    // 75 when another run holds the lock; 73 when a link, a folder, a file
    // with other names or something else stands at the lock file's name, or
    // it can't be created.
    std::optional<Failure> failure;
};

// Opens the first folder on the way to `place` (the portal's Inetpub folder)
// from the drive's root, and locks the lock file in it: the one walk down from
// the root of the run.
LockTaking takeRunLock(Disk& disk, DriveLetter drive, const PairPlace& place);
