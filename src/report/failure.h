#pragma once

// What can go wrong with the files of a run, and how it is told to whoever
// runs the program.

#include <cstddef>
#include <string>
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

// One failure, as it is told.
struct Failure {
    FailureKind kind = FailureKind::refused;
    // The file that failed, named as on Windows: drive letter and fixed path.
    // Empty for a failure that concerns no one file.
    std::string path;
    // The line of the file concerned, counted from 1; 0 when the failure
    // concerns the file as a whole.
    std::size_t lineNumber = 0;
    // What went wrong, in plain ASCII.
    std::string what;
};

using Failures = std::vector<Failure>;

// The failure as one line of text, without a line end: "PATH: what",
// "PATH:LINE: what", or "what" alone for a failure that names no file.
std::string messageOf(const Failure& failure);

// The exit status of the most serious of `failures`; 0 when there are none.
int worstStatusOf(const Failures& failures);
