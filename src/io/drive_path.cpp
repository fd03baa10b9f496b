#include "drive_path.h"

#include <algorithm>

// This is the one place that knows which platform the program runs on.
//
// On Windows the drive letter names a drive and the composed text is a path as
// it stands. Elsewhere there are no drives, so drive D is the folder named "D:"
// in the working directory (as a Wine prefix's dosdevices folder holds its
// drives) and every backslash becomes a slash.
std::string composePath(const std::string& driveLetter, std::string_view fixedText)
{
    std::string path = driveLetter;
    path.append(fixedText);
    path.erase(std::find(path.begin(), path.end(), '\0'), path.end());
#ifndef _WIN32
    std::replace(path.begin(), path.end(), '\\', '/');
#endif
    return path;
}
