#pragma once

// A run's transaction on an installation: what makes the run's changes to the
// configuration files all or nothing, whenever and however it ends. The run
// calls its verbs in order:
//
//   begin      the lock taken, a stopped run recovered, and with --apply the
//              journal begun, naming the pairs whose results the run writes;
//   commit     the results put in place, each configuration file kept as
//              NAME.bak, and the journal removed;
//   roll back  the results that the run wrote taken away, and the journal
//              removed;
//   recover    what a run does first with the journal of a stopped run that
//              it finds: that run undone.
//
// Undoing a finished run, from the backups that commit leaves, would be a verb
// of its own here too, reading the same steps (put_in_place.h).

#include "apply/journal.h"
#include "apply/run_lock.h"
#include "disk/disk.h"
#include "disk/drive_path.h"
#include "pair/file_pair.h"
#include "report/failure.h"

#include <optional>
#include <vector>

class Transaction {
public:
    // `known` are the pairs that the program patches, the only ones that a
    // journal may name; the first of them leads to the Inetpub folder.
    Transaction(Disk& disk, DriveLetter drive, std::vector<PairPlace> known);

    // Takes the lock, then recovers a stopped run; when `journaled`, writes
    // the journal naming `written`, the pairs whose results the run will
    // write. The failures that end the run at once: another run holding the
    // lock (75), a lock file that can't be taken (73), a stopped run that
    // can't be undone, a journal that can't be written (74). Without a drive
    // nothing is done.
    Failures begin(const std::vector<PairPlace>& written, bool journaled);

    // The Inetpub folder that the lock holds, which every pair is opened
    // from; none when it could not be opened.
    const FirstFolder& firstFolder() const { return lock_.first; }

    // Puts each result in place of its configuration file, and takes the
    // pairs over (put_in_place.h).
    Failures commit(std::vector<FilePair>& pairs);

    // Removes the results that a failed run wrote, and takes the pairs over.
    Failures rollBack(std::vector<FilePair>& pairs);

    // Undoes the stopped run whose journal is in the held folder, if any
    // (stopped_run.h).
    Failures recover();

private:
    Disk& disk_;
    DriveLetter drive_;
    std::vector<PairPlace> known_;
    // Held until the transaction ends with the run.
    RunLock lock_;
    std::optional<Journal> journal_;
};
