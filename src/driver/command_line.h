#pragma once

// What the command line asks for: every word read here, and nowhere else.

#include "disk/drive_path.h"
#include "patches/release.h"

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

// Whether a run leaves its results beside the configuration files, puts them
// in place of the configuration files itself, or undoes the last run that
// put them in place.
enum class RunMode { resultsBeside, apply, undo };

// A run's values, as the command line gives them.
struct RunRequest {
    RunMode mode = RunMode::resultsBeside;
    // What the patches write, the external version derived.
    WebConfigParams release;
    // The release values as given: the edition, the supported languages, the
    // default language and the internal version, which a receipt names.
    std::vector<std::string> releaseValues;
    DriveLetter drive;
};

// What a command line is.
struct CommandLine {
    enum class Kind {
        // Enough values to run on: `request` holds them.
        run,
        // A sole help word or --version, answered on standard output.
        help,
        version,
        // Too few values: `valuesGiven` of the `requiredArguments` needed.
        tooShort,
        // A value that the web patch would write into an XML attribute, and
        // that can't stand there: `valueFaults` says what keeps each one
        // from it, naming the value.
        unusableValues,
    };
    Kind kind = Kind::tooShort;
    RunRequest request;
    // The file that --log names, to which the run's messages go too.
    std::optional<std::string> logPath;
    std::size_t valuesGiven = 0;
    std::vector<std::string> valueFaults;
};

// How many values a run needs: every one before the drive, which may be left
// out.
constexpr std::size_t requiredArguments = 4;

// Reads the words that follow the program name. The options stand first:
// `--log FILE`, then `--apply` or `--undo`; any other word is a value, whatever it looks
// like, since an installer passes values that it did not choose. The values
// are, in order, the edition word, the supported languages, the default
// language, the internal version and the optional drive.
CommandLine readCommandLine(const std::vector<std::string>& words);

// The release's version as the site shows it: the internal version cut before
// its last dot, or the whole internal version when it holds no dot.
std::string externalVersionOf(const std::string& internalVersion);

// Whether a release with this external version gets its server configuration
// patched: every one but 1.9.
bool serverPatchRuns(const std::string& externalVersion);

// The drive that holds the installation, from the values: the first byte of
// the drive value, no drive when it is empty, or C when there is none.
DriveLetter driveLetterOf(const std::vector<std::string>& values);
