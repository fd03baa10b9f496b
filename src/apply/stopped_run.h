#pragma once

// Undoing what a stopped run left, as its journal says (journal.h), before a
// run does anything else.

#include "apply/run_lock.h"
#include "disk/disk.h"
#include "pair/file_pair.h"
#include "report/failure.h"

#include <vector>

// Finds the journal of a stopped run in the folder that `lock` holds, and
// undoes that run, the lock held: for each pair that it names,
//
// 1. a configuration file that holds its result is brought back from
//    NAME.bak;
// 2. a NAME.bak that the run replaced is brought back from its old backup,
//    and a NAME.bak that the run made where there was none is removed;
// 3. what the run left (the new and old backups, the result file) is
//    removed;
//
// that is, the steps of `pairSteps` (steps.h) that it finds taken, undone the
// last first; and then the journal. Every file is read, and held to the journal's
// digests, before any step is taken: a file that holds neither what the
// journal says it held before the run nor what the run put there is left
// alone, nothing is undone, and the failure (74) names it and says what it
// holds; the journal stays. A step that fails is told too, the journal
// staying, and the next run tries again: every step can be taken again from
// wherever a stop left it. A journal that is not one of this program, or
// names other files than those of `known`, is never acted on. No journal:
// nothing to do.
Failures undoStoppedRun(Disk& disk, const RunLock& lock, char drive,
                        const std::vector<PairPlace>& known);
