#pragma once

// What can go wrong with the files of a run, and how it is told to whoever
// runs the program.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// The kinds of failure, named by what the user is told, each with the exit
// status that it gives (as other programs use these statuses). A higher
// status is the more serious failure: the most serious one of a run decides
// its exit status.
enum class FailureKind {
    // A result that must not be applied: its configuration file can't be
    // patched soundly (its layout, its encoding, a line too long), or the
    // result, read as XML, does not hold what the release needs.
    refused = 65,
    // A configuration file is there but can't be read (it can't be opened,
    // it is a link or no plain file of its own, a folder on its way is a
    // link, a read from it failed), or none was found at all.
    unreadable = 66,
    // A result file can't be created, or something that must not be written
    // through stands at its name.
    notCreated = 73,
    // A write to a result file failed, or putting the results in place did,
    // or what a stopped run left could not be undone.
    writeFailed = 74,
    // Another run is patching the same installation: nothing was done.
    anotherRun = 75,
};

constexpr int exitStatusOf(FailureKind kind)
{
    return static_cast<int>(kind);
}

// What became of the result of the file that failed, as the failure tells
// it. A run without --apply leaves its results beside their configuration
// files, and says what to do with them; a run with it writes no result for a
// file it can't read, and when it fails, puts no result in place and takes
// away those it wrote, so it says what became of them instead.
enum class ResultFate {
    // The failure says nothing of a result.
    nothing,
    // "... must not be applied", or with --apply "... is not put in place".
    notPutInPlace,
    // "its result file is left empty", or with --apply "no result is written
    // for it".
    leftEmpty,
    // "its result file is empty", or with --apply "no result is written for
    // it".
    empty,
    // "it holds only part of its result", or with --apply "it is not put in
    // place".
    holdsPart,
};

// How a run tells what became of its results.
enum class Telling {
    // Without --apply: the results stand beside their configuration files.
    resultsBeside,
    // With --apply: the results are put in place, or taken away.
    resultsApplied,
};

// The words of one failure: what it says up to what became of its result,
// that, and what it says after it.
struct Wording {
    std::string_view what;
    ResultFate fate = ResultFate::nothing;
    std::string_view after = {};
};

// One failure, as it is told.
struct Failure {
    FailureKind kind = FailureKind::refused;
    // The file that failed, named as on Windows: drive letter and fixed path.
    // Empty for a failure that concerns no one file.
    std::string path;
    // The line of the file concerned, counted from 1; 0 when the failure
    // concerns the file as a whole.
    std::size_t lineNumber = 0;
    // What went wrong, in plain ASCII, up to what became of its result.
    std::string what;
    // What became of its result, worded for the run when it is told.
    ResultFate fate = ResultFate::nothing;
    // What it says after what became of its result.
    std::string after = {};
};

using Failures = std::vector<Failure>;

// A failure of `kind` at `lineNumber` of the file named `path`, in `words`.
Failure failureOf(FailureKind kind, std::string path, std::size_t lineNumber, const Wording& words);

// The failure as one line of text, without a line end: "PATH: what",
// "PATH:LINE: what", or "what" alone for a failure that names no file; what
// became of its result worded as `telling` tells it.
std::string messageOf(const Failure& failure, Telling telling = Telling::resultsBeside);

// The exit status of the most serious of `failures`; 0 when there are none.
int worstStatusOf(const Failures& failures);
