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

std::string namedPath(const std::string& driveLetter, std::string_view fixedText)
{
    constexpr std::string_view hexDigits = "0123456789ABCDEF";
    std::string named;
    for (const char c : driveLetter + std::string(fixedText)) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x20 && byte < 0x7F) {
            named += c;
        } else {
            named += "\\x";
            named += hexDigits[byte >> 4];
            named += hexDigits[byte & 0xF];
        }
    }
    return named;
}
