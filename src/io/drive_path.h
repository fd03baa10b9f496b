#pragma once

#include <string>
#include <string_view>

// The path of a configuration file or result file on the given drive.
//
// `fixedText` is a Windows path without its drive letter, beginning with ":\".
// The composed path ends at its first zero character, as the file system would
// read it: a zero drive letter therefore yields an empty path, which names no
// file at all.
std::string composePath(const std::string& driveLetter, std::string_view fixedText);

// The path of a file on the given drive as it is named to the user, the same
// on every platform: the drive letter followed by `fixedText`, as on Windows.
// It is plain ASCII: a byte that is no printable ASCII character, as a drive
// letter may be, is shown as \xNN.
std::string namedPath(const std::string& driveLetter, std::string_view fixedText);
