#pragma once

// A run's transaction on an installation: what makes the run's changes to the
// configuration files all or nothing, whenever and however it ends. The run
// calls its verbs in order:
//
//   begin      the lock taken, a stopped run recovered, and with --apply the
//              journal begun, naming the pairs whose results the run writes,
//              and an earlier receipt removed;
//   commit     the results put in place, each configuration file kept as
//              NAME.bak, the receipt of the run written, and the journal
//              removed;
//   roll back  the results that the run wrote taken away, and the journal
//              removed;
//   recover    what a run does first with the journal of a stopped run that
//              it finds: that run undone, or that undo finished;
//   undo       with --undo, after begin: the last good run with --apply
//              undone from its receipt and the backups it left.

#include "apply/journal.h"
#include "apply/receipt.h"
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
    // write, and removes an earlier receipt. The failures that end the run
    // at once: another run holding the lock (75), a lock file that can't be
    // taken or something other than a file at the receipt's name (73), a
    // stopped run that can't be undone, a journal that can't be written or a
    // receipt that can't be removed (74). Without a drive nothing is done.
    Failures begin(const std::vector<PairPlace>& written, bool journaled);

    // The Inetpub folder that the lock holds, which every pair is opened
    // from; none when it could not be opened.
    const FirstFolder& firstFolder() const { return lock_.first; }

    // Puts each result in place of its configuration file, with the receipt
    // of a run of `release`, and takes the pairs over (put_in_place.h).
    Failures commit(std::vector<FilePair>& pairs, const ReleaseWords& release);

    // Removes the results that a failed run wrote, and takes the pairs over.
    Failures rollBack(std::vector<FilePair>& pairs);

    // Undoes the stopped run whose journal is in the held folder, if any
    // (stopped_run.h).
    Failures recover();

    // Undoes the last good run with --apply, when it was a run of `release`
    // (undo_applied.h).
    Failures undo(const ReleaseWords& release);

private:
    Disk& disk_;
    DriveLetter drive_;
    std::vector<PairPlace> known_;
    // Held until the transaction ends with the run.
    RunLock lock_;
    std::optional<Journal> journal_;
};
