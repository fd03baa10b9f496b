#pragma once

#include "disk/disk.h"
#include "disk/drive_path.h"
#include "pair/file_failure.h"

#include <cstddef>
#include <iosfwd>
#include <string>
#include <vector>

// The positions of the arguments that follow the program name.
namespace argument {
constexpr std::size_t edition = 0;
constexpr std::size_t supportedLanguages = 1;
constexpr std::size_t defaultLanguage = 2;
constexpr std::size_t internalVersion = 3;
constexpr std::size_t drive = 4;
}  // namespace argument

// How many arguments a run needs: every one before the drive, which may be
// left out.
constexpr std::size_t requiredArguments = argument::drive;

// The release's version as the site shows it: the internal version cut before
// its last dot, or the whole internal version when it holds no dot.
std::string externalVersionOf(const std::string& internalVersion);

// Whether a release with this external version gets its server configuration
// patched: every one but 1.9.
bool serverPatchRuns(const std::string& externalVersion);

// The drive that holds the installation: the first byte of the drive argument,
// no drive when it is empty, or C when there is no drive argument.
DriveLetter driveLetterOf(const std::vector<std::string>& arguments);

// The exit status of a run: the sum of the patches' results when no file
// failed, else the status of the most serious failure (65 a result refused,
// by the line rules or by the XML check; 66 a configuration file that can't
// be read, or none found at all; 73 a result file that can't be created; 74 a
// failed write, or results that could not be put in place), so that an
// installer never takes a failed run for a good one.
int exitStatusOf(int resultSum, FileFailure worstFailure);

// Whether a run leaves its results beside the configuration files, or puts
// them in place of the configuration files itself.
enum class RunMode { resultsBeside, apply };

// Runs the patches in their fixed order on the arguments that follow the
// program name and its option (edition word, supported languages, default
// language, internal version, optional drive; at least `requiredArguments`)
// and returns the exit status. Every file is reached through `disk`. Each
// failure is told on `messages`, one line each; a good run tells nothing.
//
// A value that the web patch would write into an XML attribute, and that
// can't stand there, ends the run with 64 before any file is touched. Every
// result written without a failure is read as XML and held to what the
// release needs; one that falls short is refused.
//
// With `RunMode::apply`, a good run puts every result in place of its
// configuration file, keeping each configuration file as NAME.bak, and
// returns 0; a failed run takes away the results it wrote and changes no
// configuration file. A part that is not installed is left alone.
int runSequence(const std::vector<std::string>& arguments, Disk& disk, std::ostream& messages,
                RunMode mode = RunMode::resultsBeside);
