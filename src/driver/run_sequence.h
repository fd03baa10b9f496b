#pragma once

#include "io/file_failure.h"

#include <iosfwd>

#include <string>
#include <vector>

// The release's version as the site shows it: the internal version cut before
// its last dot, or the whole internal version when it holds no dot.
std::string externalVersionOf(const std::string& internalVersion);

// The drive that holds the installation: the first byte of the drive argument
// (a zero byte when it is empty), or "C" when there is none.
std::string driveLetterOf(const std::vector<std::string>& arguments);

// The exit status of a run: the sum of the patches' results when no file
// failed, else the status of the most serious failure (65 a configuration
// file whose result would be damaged, 66 a configuration file that can't be
// read or none found at all, 73 a result file that can't be created, 74 a
// failed write), so that an installer never takes a failed run for a good one.
int exitStatusOf(int resultSum, FileFailure worstFailure);

// Runs the patches in their fixed order on the arguments that follow the
// program name (edition word, supported languages, default language, internal
// version, optional drive; at least four) and returns the exit status. Each
// failure is told on `messages`, one line each; a good run tells nothing.
int runSequence(const std::vector<std::string>& arguments, std::ostream& messages);
