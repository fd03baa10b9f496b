// How a configuration file and its result file are treated on disk: both are
// named from the drive letter, the result file is created or emptied, and a
// file that can't be opened does not stop the rewrite.

#include "io/file_pair.h"
#include "io/line_reader.h"
#include "io/line_writer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <istream>
#include <iterator>
#include <set>
#include <string>

namespace fs = std::filesystem;

namespace {

std::string contentOf(const fs::path& path)
{
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

void writeFile(const fs::path& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

std::set<fs::path> everythingUnder(const fs::path& folder)
{
    std::set<fs::path> paths;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        paths.insert(entry.path());
    }
    return paths;
}

// Runs each test in a working directory that holds the drive `drive`, with an
// empty database folder on it.
//
// Without drive letters, drive D is the folder "D:" in the working directory,
// so each test makes its own drive in a fresh folder. Windows resolves drive
// letters itself: there the tests work in the root of the spare drive named by
// the environment variable CONFPATCH_TEST_DRIVE, mapped to a folder of their
// own (`subst T: C:\scratch`; the Wine test run maps one in its prefix), one
// test at a time.
class FilePairOnDisk : public ::testing::Test {
protected:
    void SetUp() override
    {
#ifdef _WIN32
        const char* spareDrive = std::getenv("CONFPATCH_TEST_DRIVE");
        if (spareDrive == nullptr || *spareDrive == '\0') {
            GTEST_SKIP() << "needs a spare drive: map one to an empty folder and name it in "
                            "CONFPATCH_TEST_DRIVE";
        }
        drive = std::string(1, *spareDrive);
        const fs::path driveRoot = drive + ":\\";
        ASSERT_TRUE(fs::is_directory(driveRoot)) << "drive " << drive << ": is not mapped";
        // The test removes the Inetpub folder afterwards, so it must not be
        // anybody else's.
        ASSERT_FALSE(fs::exists(driveRoot / "Inetpub"))
            << "drive " << drive << ": holds an Inetpub folder";
        const fs::path workDir = driveRoot;
        madeByTest_ = driveRoot / "Inetpub";
#else
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        const fs::path workDir =
            fs::temp_directory_path() / (std::string("confpatch-") + info->name());
        const fs::path driveRoot = workDir / (drive + ":");
        fs::remove_all(workDir);
        madeByTest_ = workDir;
#endif
        folder = driveRoot / "Inetpub" / "DbServices";
        fs::create_directories(folder);
        config = folder / "DbConfig.xml";
        result = folder / "output2.txt";
        previousDir_ = fs::current_path();
        fs::current_path(workDir);
    }

    void TearDown() override
    {
        if (!previousDir_.empty()) {
            fs::current_path(previousDir_);
        }
        if (!madeByTest_.empty()) {
            fs::remove_all(madeByTest_);
        }
    }

    std::string drive = "D";
    fs::path folder;
    fs::path config;
    fs::path result;

private:
    fs::path madeByTest_;
    fs::path previousDir_;
};

const FilePair dbFiles{R"(:\Inetpub\DbServices\DbConfig.xml)",
                       R"(:\Inetpub\DbServices\output2.txt)"};

// What the rewrite returns after copying a file, and what the pair returns when
// it could not read the file at all.
constexpr int copied = 5;
constexpr int unread = 7;

// Copies every line, the way a patch copies the lines it does not touch.
int copyLines(std::istream& config, std::ostream& result)
{
    LineWriter writer(result);
    forEachLine(config, [&](const std::string& line) { writer.writeLine(line); });
    return copied;
}

int rewriteOn(const std::string& drive)
{
    return rewriteFilePair(drive, dbFiles, unread, copyLines);
}

const std::string configBytes = "<user>\r\nroot";

TEST_F(FilePairOnDisk, ResultIsWrittenBesideTheConfigurationWhichStaysAsItWas)
{
    const std::string original = "<user>\nroot\r\n\x1A";
    writeFile(config, original);
    writeFile(result, "an old result that is much longer than the new one will be\r\n");

    EXPECT_EQ(rewriteOn(drive), copied);

    EXPECT_EQ(contentOf(result), "<user>\r\nroot\r\n\r\n");
    EXPECT_EQ(contentOf(config), original);
}

TEST_F(FilePairOnDisk, MissingConfigurationLeavesAnEmptyResult)
{
    EXPECT_EQ(rewriteOn(drive), unread);
    ASSERT_TRUE(fs::exists(result));
    EXPECT_EQ(fs::file_size(result), 0U);

    writeFile(result, "old\r\n");
    EXPECT_EQ(rewriteOn(drive), unread);
    EXPECT_EQ(fs::file_size(result), 0U);
}

TEST_F(FilePairOnDisk, ConfigurationThatIsAFolderLeavesAnEmptyResult)
{
    fs::create_directory(config);
    writeFile(result, "old\r\n");
    EXPECT_EQ(rewriteOn(drive), unread);
    EXPECT_EQ(fs::file_size(result), 0U);
}

TEST_F(FilePairOnDisk, ResultThatCantBeOpenedIsLeftAlone)
{
    writeFile(config, configBytes);
    fs::create_directory(result);
    writeFile(result / "inside", "kept");

    EXPECT_EQ(rewriteOn(drive), copied);

    EXPECT_TRUE(fs::is_directory(result));
    EXPECT_EQ(contentOf(result / "inside"), "kept");
    EXPECT_EQ(contentOf(config), configBytes);
}

TEST_F(FilePairOnDisk, MissingFolderCreatesNothing)
{
    fs::remove_all(folder);
    const auto before = everythingUnder(".");
    EXPECT_EQ(rewriteOn(drive), unread);
    EXPECT_EQ(everythingUnder("."), before);
}

TEST_F(FilePairOnDisk, FullDiskEndsTheWritingButNotThePatch)
{
    if (!fs::exists("/dev/full")) {
        GTEST_SKIP() << "no /dev/full here";
    }
    writeFile(config, configBytes);
    fs::create_symlink("/dev/full", result);

    EXPECT_EQ(rewriteOn(drive), copied);

    EXPECT_TRUE(fs::is_symlink(result));
    EXPECT_EQ(contentOf(config), configBytes);
}

TEST_F(FilePairOnDisk, ZeroDriveLetterOpensNothing)
{
    writeFile(config, configBytes);
    const auto before = everythingUnder(".");
    EXPECT_EQ(rewriteOn(std::string(1, '\0')), unread);
    EXPECT_EQ(everythingUnder("."), before);
}

}  // namespace
