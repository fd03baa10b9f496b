#pragma once

// Putting the results of a run in place of their configuration files, with a
// backup of each, all or nothing; or, after a failed run, taking away the
// results that it wrote.

#include "apply/journal.h"
#include "apply/receipt.h"
#include "disk/disk.h"
#include "pair/file_pair.h"
#include "report/failure.h"

#include <vector>

// Puts each result in place of its configuration file, in the folders that
// the run holds, and takes the pairs over: they are closed and gone when it
// returns. First `journal` is written, naming each pair with the digests of
// its configuration file, its result and its earlier NAME.bak; then the
// steps of `pairSteps` (steps.h), stage by stage, each stage on every pair in
// turn:
//
// 1. the configuration file is copied to a new backup, with its owner and
//    permissions (a copy, not a second name of the file);
// 2. the result is given the configuration file's owner and permissions;
//    both are forced to the disk;
// 3. an earlier NAME.bak is copied to an old backup, kept until every file is
//    in place, and the new backup is renamed over NAME.bak;
// then, once every pair got that far,
// 4. each result is renamed over its configuration file, in one step, and
//    the folder is forced to the disk;
// 5. the receipt of the run is written: `release`, and what each
//    configuration file held before and holds now;
// 6. the old backups are removed;
// and last the journal, once every step held or was undone.
//
// A stop at any moment leaves each configuration file whole, either as it was
// or as its result, and its NAME.bak either as it was or holding the old
// configuration; and the journal, which the next run undoes the run by
// (stopped_run.h). A new or old backup left by a stopped run is removed
// first.
//
// When a step fails, every step taken is undone, so that each configuration
// file and its NAME.bak are as they were, the results are removed, and the
// failure is told (a failed write, naming the file and the step). When undoing
// fails too, one failure for each file says which name now holds what, and
// the journal stays.
Failures putResultsInPlace(Disk& disk, std::vector<FilePair>& pairs, Journal& journal,
                           ReceiptPlace& receipt, const ReleaseWords& release);

// Removes the results that a failed run wrote, by their handles, and takes
// the pairs over, as above; then the journal. A failure to remove one is
// told, and the journal stays.
Failures takeResultsAway(Disk& disk, std::vector<FilePair>& pairs, Journal& journal);
