#include "disk/drive_path.h"

#include <algorithm>

// Which platform the program runs on is known here, for how a path is
// written, and in the disks (disk_posix.cpp, disk_windows.cpp, of which the
// build takes one), for how files are opened.
//
// On Windows the drive letter names a drive and the composed text is a path as
// it stands. Elsewhere there are no drives, so drive D is the folder named "D:"
// in the working directory (as a Wine prefix's dosdevices folder holds its
// drives) and every backslash becomes a slash.
std::optional<std::string> composePath(DriveLetter drive, std::string_view fixedText)
{
    if (!drive) {
        return std::nullopt;
    }
    std::string path(1, *drive);
    path.append(fixedText);
#ifndef _WIN32
    std::replace(path.begin(), path.end(), '\\', '/');
#endif
    return path;
}

PathInFolder folderAndNameOf(const std::string& path)
{
#ifdef _WIN32
    const std::size_t divider = path.find_last_of("/\\");
#else
    const std::size_t divider = path.rfind('/');
#endif
    if (divider == std::string::npos) {
        return {".", path};
    }
    // The root's own divider stays with it: "/log" is "log" in "/".
    return {path.substr(0, divider == 0 ? 1 : divider), path.substr(divider + 1)};
}
