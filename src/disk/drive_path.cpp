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
