#pragma once

#include "pair/file_pair.h"

// What a patch gives the run: its own result, whose value is what it adds to
// the exit status of a run in which no file failed, and what became of its
// two files.
template <typename Result> struct PatchOutcome {
    Result result;
    FilePairOutcome files;
};
