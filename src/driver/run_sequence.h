#pragma once

#include <string>
#include <vector>

// The release's version as the site shows it: the internal version cut before
// its last dot, or the whole internal version when it holds no dot.
std::string externalVersionOf(const std::string& internalVersion);

// The drive that holds the installation: the first byte of the drive argument
// (a zero byte when it is empty), or "C" when there is none.
std::string driveLetterOf(const std::vector<std::string>& arguments);

// Runs the patches in their fixed order on the arguments that follow the
// program name (edition word, supported languages, default language, internal
// version, optional drive; at least four) and returns the exit status, the sum
// of the patches' results.
int runSequence(const std::vector<std::string>& arguments);
