// How a patch treats its two files on disk, shown with the database patch:
// the files are composed from the drive letter, the result file is created or
// emptied, and a file that can't be opened is reported to nobody.

#include "patches/db_config.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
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
class PatchFiles : public ::testing::Test {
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

const std::string mysqlEntry =
    "<Database name=\"MYSQL\" enabled=\"true\">\r\n<user>\r\nroot\r\n</Database>";

TEST_F(PatchFiles, ResultIsWrittenBesideTheConfigurationWhichStaysAsItWas)
{
    const std::string original = mysqlEntry + "\r\n\x1A";
    writeFile(config, original);
    writeFile(result, "an old result that is much longer than the new one will be\r\n");

    EXPECT_EQ(patchDbConfig(drive), 0);

    EXPECT_EQ(contentOf(result),
              "<Database name=\"MYSQL\" enabled=\"true\">\r\n<user>\r\n\t\t\ttarvik\r\n"
              "</Database>\r\n\r\n");
    EXPECT_EQ(contentOf(config), original);
}

TEST_F(PatchFiles, MissingConfigurationLeavesAnEmptyResult)
{
    EXPECT_EQ(patchDbConfig(drive), 0);
    ASSERT_TRUE(fs::exists(result));
    EXPECT_EQ(fs::file_size(result), 0U);

    writeFile(result, "old\r\n");
    EXPECT_EQ(patchDbConfig(drive), 0);
    EXPECT_EQ(fs::file_size(result), 0U);
}

TEST_F(PatchFiles, ConfigurationThatIsAFolderLeavesAnEmptyResult)
{
    fs::create_directory(config);
    writeFile(result, "old\r\n");
    EXPECT_EQ(patchDbConfig(drive), 0);
    EXPECT_EQ(fs::file_size(result), 0U);
}

TEST_F(PatchFiles, ResultThatCantBeOpenedIsLeftAlone)
{
    writeFile(config, mysqlEntry);
    fs::create_directory(result);
    writeFile(result / "inside", "kept");

    EXPECT_EQ(patchDbConfig(drive), 0);

    EXPECT_TRUE(fs::is_directory(result));
    EXPECT_EQ(contentOf(result / "inside"), "kept");
    EXPECT_EQ(contentOf(config), mysqlEntry);
}

TEST_F(PatchFiles, MissingFolderCreatesNothing)
{
    fs::remove_all(folder);
    const auto before = everythingUnder(".");
    EXPECT_EQ(patchDbConfig(drive), 0);
    EXPECT_EQ(everythingUnder("."), before);
}

TEST_F(PatchFiles, FullDiskEndsTheWritingButNotThePatch)
{
    if (!fs::exists("/dev/full")) {
        GTEST_SKIP() << "no /dev/full here";
    }
    writeFile(config, mysqlEntry);
    fs::create_symlink("/dev/full", result);

    EXPECT_EQ(patchDbConfig(drive), 0);

    EXPECT_TRUE(fs::is_symlink(result));
    EXPECT_EQ(contentOf(config), mysqlEntry);
}

TEST_F(PatchFiles, ZeroDriveLetterOpensNothing)
{
    writeFile(config, mysqlEntry);
    const auto before = everythingUnder(".");
    EXPECT_EQ(patchDbConfig(std::string(1, '\0')), 0);
    EXPECT_EQ(everythingUnder("."), before);
}

}  // namespace
