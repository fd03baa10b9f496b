#pragma once

// What can go wrong with the files of a run, how serious each failure is, and
// how one is reported.

#include <cstddef>
#include <string>
#include <vector>

// The kinds of failure. Their order of seriousness is given by `rankOf`, not
// by the order in which they are declared here.
enum class FileFailure {
    none,
    // A configuration file whose result would damage the markup, or which is
    // in an encoding that can't be patched: its result must not be applied.
    refused,
    // The run found none of the configuration files that it looked for:
    // there is no portal on the drive.
    noConfigFound,
    // A configuration file is there but can't be read: it can't be opened for
    // reading and writing, it is a link or no plain file of its own, a folder
    // on its way is a link, or a read from it failed before its end.
    configUnreadable,
    // The result file can't be created or emptied.
    resultNotCreated,
    // A write to the result file failed; it holds what the file system took.
    resultNotWritten,
};

// How serious a failure is: a higher rank outranks a lower one, and the most
// serious failure of a run decides its exit status.
constexpr int rankOf(FileFailure failure)
{
    switch (failure) {
    case FileFailure::none:
        return 0;
    case FileFailure::refused:
        return 1;
    case FileFailure::noConfigFound:
        return 2;
    case FileFailure::configUnreadable:
        return 3;
    case FileFailure::resultNotCreated:
        return 4;
    case FileFailure::resultNotWritten:
        return 5;
    }
    return 5;
}

constexpr FileFailure moreSerious(FileFailure a, FileFailure b)
{
    return rankOf(b) > rankOf(a) ? b : a;
}

// One failure, as it is told to whoever runs the program.
struct FailureReport {
    FileFailure failure = FileFailure::none;
    // The file that failed, named as on Windows: drive letter and fixed path.
    // Empty for a failure that concerns no one file.
    std::string path;
    // The line of the configuration file that can't be patched soundly,
    // counted from 1; 0 when the failure concerns the file as a whole.
    std::size_t lineNumber = 0;
    // What went wrong, in plain ASCII.
    std::string what;
};

// The report as one line of text, without a line end: "PATH: what",
// "PATH:LINE: what", or "what" alone for a failure that names no file.
std::string messageOf(const FailureReport& report);

// The most serious failure among `reports`; `none` when there are none.
FileFailure worstOf(const std::vector<FailureReport>& reports);
