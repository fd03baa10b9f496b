#pragma once

#include <optional>
#include <string>
#include <string_view>

// The drive that holds the installation: its letter, any byte the command line
// gave, or no drive at all, when the DRIVE argument is empty. No path can be
// composed without a drive, so then no file is opened or created.
using DriveLetter = std::optional<char>;
constexpr DriveLetter noDrive = std::nullopt;

// The path of a configuration file or result file on `drive`, or none when
// there is no drive.
//
// `fixedText` is a Windows path without its drive letter, beginning with ":\".
std::optional<std::string> composePath(DriveLetter drive, std::string_view fixedText);

// A path that the command line gives, such as the log file's, as the folder
// that holds the file and the file's name in it: the folder is "." where the
// path names none. On Windows a slash or a backslash divides the path.
struct PathInFolder {
    std::string folder;
    std::string name;
};
PathInFolder folderAndNameOf(const std::string& path);
