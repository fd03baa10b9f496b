/*
 * Checks that composePath joins a drive letter with text that starts at the colon, following each
 * platform's rule, and that noDrive gives no path at all.
 */
#include "disk/drive_path.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

TEST(DrivePath, DriveLetterAndFixedTextMakeThePath)
{
    // Windows takes the path as it stands; without drive letters, the drive is
    // a folder of the working directory and backslashes become slashes.
    const struct {
        const char* name;
        DriveLetter drive;
        std::string fixedText;
        // Every row holds the expected result for both platforms, so one table serves either
        // build, and only the current platform's column is compared.
        std::optional<std::string> windowsPath;
        std::optional<std::string> posixPath;
    } cases[] = {
        {"drive D", 'D', R"(:\Inetpub\DbServices\DbConfig.xml)",
         R"(D:\Inetpub\DbServices\DbConfig.xml)", "D:/Inetpub/DbServices/DbConfig.xml"},
        {"a lower-case letter is kept", 'd', R"(:\Inetpub\a.txt)", R"(d:\Inetpub\a.txt)",
         "d:/Inetpub/a.txt"},
        {"any byte is a drive letter", '7', R"(:\Inetpub\a.txt)", R"(7:\Inetpub\a.txt)",
         "7:/Inetpub/a.txt"},
        {"nothing else is changed", 'C', R"(:\In et\.\..\A)", R"(C:\In et\.\..\A)",
         "C:/In et/./../A"},
        {"no drive names no file", noDrive, R"(:\Inetpub\a.txt)", std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
#ifdef _WIN32
        EXPECT_EQ(composePath(c.drive, c.fixedText), c.windowsPath);
#else
        // Trace: drive 'C' with ":\In et\.\..\A" gives "C:\In et\.\..\A", then each backslash
        // becomes a slash, while the space and the dot parts stay as they are.
        EXPECT_EQ(composePath(c.drive, c.fixedText), c.posixPath);
#endif
    }
}

}  // namespace
