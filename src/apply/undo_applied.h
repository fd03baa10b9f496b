#pragma once

// Undoing the last run with --apply that ended well, from its receipt
// (receipt.h): each configuration file that it replaced gets its original
// back from NAME.bak, all or nothing.

#include "apply/journal.h"
#include "apply/receipt.h"
#include "apply/run_lock.h"
#include "disk/disk.h"
#include "pair/file_pair.h"
#include "report/failure.h"

#include <string>
#include <string_view>
#include <vector>

// A failure of undoing, whether a stopped run or the last good one, at the
// file or folder `named`: a write that failed (74).
Failure undoFailure(const std::string& named, std::string what);

// Undoes the run whose receipt stands in the folder that `lock` holds, when
// it was a run of `release`; with no receipt, or one of another release,
// there is nothing to undo and nothing is touched. Else:
//
// 1. every file that the receipt names is read, and held to it: the
//    configuration file must hold the result, and its NAME.bak the
//    original. One that holds anything else, or is not there, is a failure
//    (74) that names it, with what it holds and what was expected; then
//    nothing is undone and the receipt stays;
// 2. the journal is written, naming each file and what it held (an undo's
//    journal, whose header tells it from a run's);
// 3. each NAME.bak is copied to NAME.bak.tmp, given the configuration
//    file's owner and mode, and forced to the disk;
// 4. once every copy is made, each is renamed over its configuration file,
//    and the folder forced to the disk;
// 5. the receipt is removed, and last the journal.
//
// NAME.bak stays, holding the original. A step of 3 that fails is undone
// (the copies go, the journal too) and told; one of 4 or 5 is told, and the
// journal stays: the next run finishes the undo first.
Failures undoApplied(Disk& disk, const RunLock& lock, char drive,
                     const std::vector<PairPlace>& known, const ReleaseWords& release,
                     Journal& journal);

// Whether a journal's text is that of an undo.
bool isUndoJournal(std::string_view text);

// Finishes the undo that a stop left, as its journal `text` says, in the
// folder that `lock` holds: steps 3 to 5 for each file that holds the result
// still; one that holds the original is done. A file that holds neither, or
// a NAME.bak that no longer holds the original, is left alone, nothing is
// done and the failure names it (74). The caller removes the journal once
// this succeeded.
Failures finishStoppedUndo(Disk& disk, const RunLock& lock, char drive,
                           const std::vector<PairPlace>& known, std::string_view text);
