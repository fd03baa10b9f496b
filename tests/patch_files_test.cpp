// How a patch treats its two files on disk, shown with the database patch:
// the files are composed from the drive letter, the result file is created or
// emptied, and a file that can't be opened is reported to nobody.

#include "patches/db_config.h"

#include <gtest/gtest.h>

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

// Runs each test in a fresh working directory holding drive D.
class PatchFiles : public ::testing::Test {
protected:
    void SetUp() override
    {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        workDir_ = fs::temp_directory_path() / (std::string("confpatch-") + info->name());
        fs::remove_all(workDir_);
        fs::create_directories(workDir_);
        previousDir_ = fs::current_path();
        fs::current_path(workDir_);
        fs::create_directories(folder);
        folder = fs::absolute(folder);
        config = folder / "DbConfig.xml";
        result = folder / "output2.txt";
    }

    void TearDown() override
    {
        fs::current_path(previousDir_);
        fs::remove_all(workDir_);
    }

    fs::path folder = "D:/Inetpub/DbServices";
    fs::path config;
    fs::path result;

private:
    fs::path workDir_;
    fs::path previousDir_;
};

const std::string mysqlEntry =
    "<Database name=\"MYSQL\" enabled=\"true\">\r\n<user>\r\nroot\r\n</Database>";

TEST_F(PatchFiles, ResultIsWrittenBesideTheConfigurationWhichStaysAsItWas)
{
    const std::string original = mysqlEntry + "\r\n\x1A";
    writeFile(config, original);
    writeFile(result, "an old result that is much longer than the new one will be\r\n");

    EXPECT_EQ(patchDbConfig("D"), 0);

    EXPECT_EQ(contentOf(result),
              "<Database name=\"MYSQL\" enabled=\"true\">\r\n<user>\r\n\t\t\ttarvik\r\n"
              "</Database>\r\n\r\n");
    EXPECT_EQ(contentOf(config), original);
}

TEST_F(PatchFiles, MissingConfigurationLeavesAnEmptyResult)
{
    EXPECT_EQ(patchDbConfig("D"), 0);
    ASSERT_TRUE(fs::exists(result));
    EXPECT_EQ(fs::file_size(result), 0U);

    writeFile(result, "old\r\n");
    EXPECT_EQ(patchDbConfig("D"), 0);
    EXPECT_EQ(fs::file_size(result), 0U);
}

TEST_F(PatchFiles, ConfigurationThatIsAFolderLeavesAnEmptyResult)
{
    fs::create_directory(config);
    writeFile(result, "old\r\n");
    EXPECT_EQ(patchDbConfig("D"), 0);
    EXPECT_EQ(fs::file_size(result), 0U);
}

TEST_F(PatchFiles, ResultThatCantBeOpenedIsLeftAlone)
{
    writeFile(config, mysqlEntry);
    fs::create_directory(result);
    writeFile(result / "inside", "kept");

    EXPECT_EQ(patchDbConfig("D"), 0);

    EXPECT_TRUE(fs::is_directory(result));
    EXPECT_EQ(contentOf(result / "inside"), "kept");
    EXPECT_EQ(contentOf(config), mysqlEntry);
}

TEST_F(PatchFiles, MissingFolderCreatesNothing)
{
    const auto before = everythingUnder(".");
    EXPECT_EQ(patchDbConfig("E"), 0);
    EXPECT_EQ(everythingUnder("."), before);
}

TEST_F(PatchFiles, FullDiskEndsTheWritingButNotThePatch)
{
    if (!fs::exists("/dev/full")) {
        GTEST_SKIP() << "no /dev/full here";
    }
    writeFile(config, mysqlEntry);
    fs::create_symlink("/dev/full", result);

    EXPECT_EQ(patchDbConfig("D"), 0);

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
