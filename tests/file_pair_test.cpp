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
#include <sstream>
#include <stdexcept>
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

RewriteOutcome rewriteOn(const std::string& drive)
{
    return rewriteFilePair(drive, dbFiles, unread, copyLines);
}

// Compares outcomes field by field, so that a failure names the field.
void expectOutcome(const RewriteOutcome& outcome, int result, FileFailure failure)
{
    EXPECT_EQ(outcome.result, result);
    EXPECT_EQ(outcome.failure, failure);
}

const std::string configBytes = "<user>\r\nroot";

TEST_F(FilePairOnDisk, ResultIsWrittenBesideTheConfigurationWhichStaysAsItWas)
{
    const std::string original = "<user>\nroot\r\n\x1A";
    writeFile(config, original);
    writeFile(result, "an old result that is much longer than the new one will be\r\n");

    expectOutcome(rewriteOn(drive), copied, FileFailure::none);

    EXPECT_EQ(contentOf(result), "<user>\r\nroot\r\n\r\n");
    EXPECT_EQ(contentOf(config), original);
}

TEST_F(FilePairOnDisk, MissingConfigurationLeavesAnEmptyResult)
{
    expectOutcome(rewriteOn(drive), unread, FileFailure::none);
    ASSERT_TRUE(fs::exists(result));
    EXPECT_EQ(fs::file_size(result), 0U);

    writeFile(result, "old\r\n");
    expectOutcome(rewriteOn(drive), unread, FileFailure::none);
    EXPECT_EQ(fs::file_size(result), 0U);
}

TEST_F(FilePairOnDisk, ConfigurationThatIsAFolderFailsAndLeavesAnEmptyResult)
{
    fs::create_directory(config);
    writeFile(result, "old\r\n");
    expectOutcome(rewriteOn(drive), unread, FileFailure::configUnreadable);
    EXPECT_EQ(fs::file_size(result), 0U);
}

TEST_F(FilePairOnDisk, ResultThatCantBeOpenedFailsAndIsLeftAlone)
{
    writeFile(config, configBytes);
    fs::create_directory(result);
    writeFile(result / "inside", "kept");

    expectOutcome(rewriteOn(drive), copied, FileFailure::resultNotCreated);

    EXPECT_TRUE(fs::is_directory(result));
    EXPECT_EQ(contentOf(result / "inside"), "kept");
    EXPECT_EQ(contentOf(config), configBytes);
}

TEST_F(FilePairOnDisk, TheMoreSeriousFailureOfThePairIsReported)
{
    fs::create_directory(config);
    fs::create_directory(result);
    expectOutcome(rewriteOn(drive), unread, FileFailure::resultNotCreated);
}

TEST_F(FilePairOnDisk, MissingConfigurationMakesNoResultFailureAFailure)
{
    fs::create_directory(result);
    expectOutcome(rewriteOn(drive), unread, FileFailure::none);
    EXPECT_TRUE(fs::is_directory(result));
}

TEST_F(FilePairOnDisk, FolderOnTheWayThatIsAFileMeansNoConfiguration)
{
    fs::remove_all(folder);
    writeFile(folder, "a file where the folder should be");
    expectOutcome(rewriteOn(drive), unread, FileFailure::none);
    EXPECT_EQ(contentOf(folder), "a file where the folder should be");
}

TEST_F(FilePairOnDisk, MissingFolderCreatesNothing)
{
    fs::remove_all(folder);
    const auto before = everythingUnder(".");
    expectOutcome(rewriteOn(drive), unread, FileFailure::none);
    EXPECT_EQ(everythingUnder("."), before);
}

TEST_F(FilePairOnDisk, FullDiskFailsAndEndsTheWritingButNotTheRewrite)
{
    if (!fs::exists("/dev/full")) {
        GTEST_SKIP() << "no /dev/full here";
    }
    writeFile(config, configBytes);
    fs::create_symlink("/dev/full", result);

    expectOutcome(rewriteOn(drive), copied, FileFailure::resultNotWritten);

    EXPECT_TRUE(fs::is_symlink(result));
    EXPECT_EQ(contentOf(config), configBytes);
}

TEST_F(FilePairOnDisk, ZeroDriveLetterOpensNothing)
{
    writeFile(config, configBytes);
    const auto before = everythingUnder(".");
    expectOutcome(rewriteOn(std::string(1, '\0')), unread, FileFailure::none);
    EXPECT_EQ(everythingUnder("."), before);
}

// A device that gives `bytes` and then fails every read.
class SourceFailingAfter : public std::streambuf {
public:
    explicit SourceFailingAfter(std::string bytes) : bytes_(std::move(bytes))
    {
        setg(bytes_.data(), bytes_.data(), bytes_.data() + bytes_.size());
    }

protected:
    int_type underflow() override { throw std::runtime_error("device error"); }

private:
    std::string bytes_;
};

// A file system that takes `room` bytes and refuses the rest, as a full disk.
class SinkFullAfter : public std::streambuf {
public:
    explicit SinkFullAfter(std::size_t room) : room_(room) {}

protected:
    std::streamsize xsputn(const char* /*bytes*/, std::streamsize count) override
    {
        const auto size = static_cast<std::size_t>(count);
        if (size > room_) {
            return 0;
        }
        room_ -= size;
        return count;
    }

private:
    std::size_t room_;
};

TEST(RewriteStreams, ReportsWhatFailedWhileTheRewriteRan)
{
    // More than one read's worth, so that the input fails midway.
    const std::string lines = [] {
        std::string text;
        while (text.size() < 100000) {
            text += "<add key=\"a\" value=\"1\"/>\n";
        }
        return text;
    }();
    const struct {
        const char* name;
        bool readFails;
        std::size_t resultRoom;
        FileFailure failure;
    } cases[] = {
        {"both streams hold up", false, 1000000, FileFailure::none},
        {"a read fails midway", true, 1000000, FileFailure::configUnreadable},
        {"a write fails midway", false, 1000, FileFailure::resultNotWritten},
        {"both fail: the write counts", true, 1000, FileFailure::resultNotWritten},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SourceFailingAfter failingSource(lines);
        std::istringstream goodSource(lines);
        std::istream config(c.readFails ? static_cast<std::streambuf*>(&failingSource)
                                        : goodSource.rdbuf());
        SinkFullAfter sink(c.resultRoom);
        std::ostream result(&sink);
        expectOutcome(rewriteStreams(config, result, copyLines), copied, c.failure);
    }
}

}  // namespace
