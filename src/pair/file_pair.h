#pragma once

// A configuration file and the result file beside it: how the two are found
// on a drive, folder by folder, opened in the configuration file's encoding,
// handed to a rewrite, and what went wrong with them.

#include "disk/disk.h"
#include "disk/drive_path.h"
#include "pair/file_failure.h"
#include "text/file_encoding.h"
#include "text/refusals.h"

#include <functional>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The two files of a rewrite, each named by its path after the drive letter.
// Both stand in the same folder.
struct FilePair {
    std::string_view config;
    std::string_view result;
};

// The files of a pair that a rewrite ran on, still open, and the folder that
// holds them, for the steps that follow the rewrite.
struct OpenPair {
    Folder folder;
    File config;
    File result;
    // The configuration file's encoding, which its result has too.
    FileEncoding encoding = FileEncoding::bytes;
    // The names of the two files in their folder.
    std::string configName;
    std::string resultName;
    // The two files, as messages name them.
    std::string namedConfig;
    std::string namedResult;
};

// What became of a file pair.
struct FilePairOutcome {
    // Whether the configuration file is there, whether or not it could be
    // read. One that is not there is no failure: that part of the
    // installation is not installed.
    bool configFound = false;
    // Every failure met, in the order of the lines and files concerned.
    std::vector<FailureReport> failures;
    // Both files, when the configuration file was read and its result
    // written; `closeFilePair` closes them.
    std::optional<OpenPair> open;
};

// The first folder on the way to the files of `files` on a drive, as its fixed
// text: ":\Inetpub" for the portal's files.
std::string firstFolderOf(const FilePair& files);

// Where the pairs of a run are: the disk, the drive on it, and whether a
// configuration file that is not there, or can't be read, still gets an empty
// result file.
struct Installation {
    Disk& disk;
    DriveLetter drive;
    // An empty result beside a configuration file that is not there or can't
    // be read, as installers that rename the results themselves expect. A run
    // that puts its results in place writes no result that it can't use.
    bool resultsWithoutConfig = true;
};

// Rewrites a configuration file into its result file, run on the two open
// files, and refuses the lines that it can't patch soundly. A line machine
// that returns its patch's result fits as it is: the result is not looked at.
using RewriteLines =
    std::function<void(std::istream& config, std::ostream& result, Refusals& refusals)>;

// What failed while a rewrite ran on two open streams.
struct StreamFailures {
    // A read from the configuration failed before its end.
    bool readFailed = false;
    // A write to the result failed.
    bool writeFailed = false;
};

// Runs `rewrite` on two open streams, and tells whether a read from `config`
// or a write to `result` failed.
StreamFailures rewriteStreams(std::istream& config, std::ostream& result, Refusals& refusals,
                              const RewriteLines& rewrite);

// Opens the configuration file and its result file on `drive`, and runs
// `rewrite` over them in the configuration file's encoding.
//
// The way down from the drive is walked one folder at a time; a folder on it
// that is a link fails the pair, and nothing below it is read or written. The
// configuration file must be a regular file with one name. The result file
// is created exclusively with the configuration file's permissions, or, where
// an earlier result stands, emptied and given them, but only when it is a
// regular file with one name: a link, a folder or a file with other names at
// its name is left as it is.
//
// A byte file (UTF-8, ANSI) is rewritten as bytes. A UTF-16 file is rewritten
// as UTF-8 and its result written back in UTF-16, in its byte order and with
// its mark. A file in an encoding that can't be patched is refused, and its
// result file is left empty. A line longer than `lineLimit` ends the input
// there, and is refused.
//
// The result file is created or emptied even when the configuration file can't
// be opened, or is not there (unless `resultsWithoutConfig` is off); then
// nothing is read. When the result file can't be opened, the
// configuration file is still read through, so the rewrite still sees every
// line, but nothing is written. A configuration file that is not there is no
// failure, and nothing about its result file counts as a failure either.
// Without a drive, nothing is opened or created and nothing is found.
FilePairOutcome rewriteFilePair(const Installation& installation, const FilePair& files,
                                const RewriteLines& rewrite);

// Closes the files that `outcome` holds open, and adds a failure when the file
// system reports that the result did not reach it whole.
void closeFilePair(Disk& disk, FilePairOutcome& outcome);
