#pragma once

// A configuration file and the result file beside it: how the two are named on
// a drive, opened, handed to a rewrite and closed, and what went wrong with
// them.

#include <functional>
#include <iosfwd>
#include <string>
#include <string_view>

// The two files of a rewrite, each named by its path after the drive letter.
struct FilePair {
    std::string_view config;
    std::string_view result;
};

// What can go wrong with a file pair, from the least to the most serious: a
// later one outranks an earlier one.
enum class FileFailure {
    none,
    // The configuration file exists but can't be opened for reading and
    // writing, or a read from it failed before its end.
    configUnreadable,
    // The result file can't be created or emptied.
    resultNotCreated,
    // A write to the result file failed; it holds what the file system took.
    resultNotWritten,
};

// What a rewrite of a file pair gave: the rewrite's own result, and the most
// serious failure met on the way.
struct RewriteOutcome {
    int result;
    FileFailure failure;
};

// Rewrites a configuration file into its result file, run on the two open
// files. Returns the rewrite's own result.
using RewriteLines = std::function<int(std::istream& config, std::ostream& result)>;

// Runs `rewrite` on two open streams, and tells whether a read from `config`
// failed before its end or a write to `result` failed.
RewriteOutcome rewriteStreams(std::istream& config, std::ostream& result,
                              const RewriteLines& rewrite);

// Opens the configuration file and its result file on `driveLetter`, runs
// `rewrite` over them, closes both and returns what `rewrite` returned.
//
// The result file is created or emptied even when the configuration file can't
// be opened; then nothing is read and the result is `resultWhenUnread`. When
// the result file can't be opened, the configuration file is still read
// through, so the rewrite's result still says what it found, but nothing is
// written. A configuration file that does not exist is no failure: that part
// of the installation is not there, and nothing about its result file counts
// as a failure either.
RewriteOutcome rewriteFilePair(const std::string& driveLetter, const FilePair& files,
                               int resultWhenUnread, const RewriteLines& rewrite);
