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
#include <vector>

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

// Copies every line, the way a patch copies the lines it does not touch.
void copyLines(std::istream& config, std::ostream& result, Refusals& /*refusals*/)
{
    LineWriter writer(result);
    forEachLine(config, [&](const std::string& line, std::size_t /*lineNumber*/) {
        writer.writeLine(line);
    });
}

// What became of a file pair, and whether the rewrite was run at all.
struct PairRun {
    bool rewriteRan;
    FilePairOutcome outcome;
};

PairRun rewriteOn(DriveLetter drive, const RewriteLines& rewrite = copyLines)
{
    bool ran = false;
    FilePairOutcome outcome =
        rewriteFilePair(drive, dbFiles, [&](std::istream& in, std::ostream& out, Refusals& r) {
            ran = true;
            rewrite(in, out, r);
        });
    return {ran, std::move(outcome)};
}

std::vector<FileFailure> failuresOf(const FilePairOutcome& outcome)
{
    std::vector<FileFailure> failures;
    for (const FailureReport& report : outcome.failures) {
        failures.push_back(report.failure);
    }
    return failures;
}

// Compares what happened field by field, so that a failure names the field.
void expectRun(const PairRun& run, bool rewriteRan, bool configFound,
               const std::vector<FileFailure>& failures)
{
    EXPECT_EQ(run.rewriteRan, rewriteRan);
    EXPECT_EQ(run.outcome.configFound, configFound);
    EXPECT_EQ(failuresOf(run.outcome), failures);
}

const std::string configBytes = "<user>\r\nroot";

TEST_F(FilePairOnDisk, ResultIsWrittenBesideTheConfigurationWhichStaysAsItWas)
{
    const std::string original = "<user>\nroot\r\n\x1A";
    writeFile(config, original);
    writeFile(result, "an old result that is much longer than the new one will be\r\n");

    expectRun(rewriteOn(drive.front()), true, true, {});

    EXPECT_EQ(contentOf(result), "<user>\r\nroot\r\n\r\n");
    EXPECT_EQ(contentOf(config), original);
}

TEST_F(FilePairOnDisk, MissingConfigurationLeavesAnEmptyResult)
{
    expectRun(rewriteOn(drive.front()), false, false, {});
    ASSERT_TRUE(fs::exists(result));
    EXPECT_EQ(fs::file_size(result), 0U);

    writeFile(result, "old\r\n");
    expectRun(rewriteOn(drive.front()), false, false, {});
    EXPECT_EQ(fs::file_size(result), 0U);
}

TEST_F(FilePairOnDisk, ConfigurationThatIsAFolderFailsAndLeavesAnEmptyResult)
{
    fs::create_directory(config);
    writeFile(result, "old\r\n");
    expectRun(rewriteOn(drive.front()), false, true, {FileFailure::configUnreadable});
    EXPECT_EQ(fs::file_size(result), 0U);
}

TEST_F(FilePairOnDisk, ResultThatCantBeOpenedFailsAndIsLeftAlone)
{
    writeFile(config, configBytes);
    fs::create_directory(result);
    writeFile(result / "inside", "kept");

    expectRun(rewriteOn(drive.front()), true, true, {FileFailure::resultNotCreated});

    EXPECT_TRUE(fs::is_directory(result));
    EXPECT_EQ(contentOf(result / "inside"), "kept");
    EXPECT_EQ(contentOf(config), configBytes);
}

TEST_F(FilePairOnDisk, BothFilesOfThePairAreReported)
{
    fs::create_directory(config);
    fs::create_directory(result);
    const PairRun run = rewriteOn(drive.front());
    expectRun(run, false, true, {FileFailure::configUnreadable, FileFailure::resultNotCreated});
    EXPECT_EQ(worstOf(run.outcome.failures), FileFailure::resultNotCreated);
}

TEST_F(FilePairOnDisk, MissingConfigurationMakesNoResultFailureAFailure)
{
    fs::create_directory(result);
    expectRun(rewriteOn(drive.front()), false, false, {});
    EXPECT_TRUE(fs::is_directory(result));
}

TEST_F(FilePairOnDisk, FolderOnTheWayThatIsAFileMeansNoConfiguration)
{
    fs::remove_all(folder);
    writeFile(folder, "a file where the folder should be");
    expectRun(rewriteOn(drive.front()), false, false, {});
    EXPECT_EQ(contentOf(folder), "a file where the folder should be");
}

TEST_F(FilePairOnDisk, MissingFolderCreatesNothing)
{
    fs::remove_all(folder);
    const auto before = everythingUnder(".");
    expectRun(rewriteOn(drive.front()), false, false, {});
    EXPECT_EQ(everythingUnder("."), before);
}

TEST_F(FilePairOnDisk, FullDiskFailsAndEndsTheWritingButNotTheRewrite)
{
    if (!fs::exists("/dev/full")) {
        GTEST_SKIP() << "no /dev/full here";
    }
    writeFile(config, configBytes);
    fs::create_symlink("/dev/full", result);

    expectRun(rewriteOn(drive.front()), true, true, {FileFailure::resultNotWritten});

    EXPECT_TRUE(fs::is_symlink(result));
    EXPECT_EQ(contentOf(config), configBytes);
}

TEST_F(FilePairOnDisk, NoDriveOpensNothing)
{
    writeFile(config, configBytes);
    const auto before = everythingUnder(".");
    expectRun(rewriteOn(noDrive), false, false, {});
    EXPECT_EQ(everythingUnder("."), before);
}

// A file in UTF-16, from the UTF-8 of its characters (ASCII and two-byte
// sequences only), with its byte-order mark.
std::string utf16(const std::string& text, bool littleEndian)
{
    std::string bytes = littleEndian ? "\xFF\xFE" : "\xFE\xFF";
    for (std::size_t i = 0; i < text.size(); ++i) {
        auto unit = static_cast<unsigned char>(text[i]);
        unsigned codePoint = unit;
        if (unit >= 0xC0) {
            codePoint = (unit & 0x1FU) << 6 | (static_cast<unsigned char>(text[++i]) & 0x3FU);
        }
        const char high = static_cast<char>(codePoint >> 8);
        const char low = static_cast<char>(codePoint & 0xFF);
        bytes += littleEndian ? std::string{low, high} : std::string{high, low};
    }
    return bytes;
}

TEST_F(FilePairOnDisk, Utf16FileIsRewrittenInItsOwnEncoding)
{
    for (const bool littleEndian : {true, false}) {
        SCOPED_TRACE(littleEndian ? "little-endian" : "big-endian");
        // U+041A's low byte is a Ctrl-Z: it is a character like any other.
        const std::string original = utf16("<user>\n\xD0\x9A\xC3\xA9\r\n", littleEndian);
        writeFile(config, original);

        expectRun(rewriteOn(drive.front()), true, true, {});

        EXPECT_EQ(contentOf(result), utf16("<user>\r\n\xD0\x9A\xC3\xA9\r\n\r\n", littleEndian));
        EXPECT_EQ(contentOf(config), original);
    }
}

TEST_F(FilePairOnDisk, EncodingsThatCantBePatchedAreRefusedWithAnEmptyResult)
{
    using namespace std::string_literals;
    const struct {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"UTF-32, little-endian", "\xFF\xFE\0\0<\0\0\0"s},
        {"UTF-32, big-endian", "\0\0\xFE\xFF\0\0\0<"s},
        {"UTF-16 without a mark, little-endian", "<\0a\0>\0"s},
        {"UTF-16 without a mark, big-endian", "\0<\0a\0>"s},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        writeFile(config, c.bytes);
        writeFile(result, "old\r\n");
        expectRun(rewriteOn(drive.front()), false, true, {FileFailure::refused});
        EXPECT_EQ(fs::file_size(result), 0U);
        EXPECT_EQ(contentOf(config), c.bytes);
    }
}

// Refuses the lines that hold "refuse".
void refuseMarkedLines(std::istream& config, std::ostream& result, Refusals& refusals)
{
    LineWriter writer(result);
    forEachLine(config, [&](const std::string& line, std::size_t lineNumber) {
        if (line.find("refuse") != std::string::npos) {
            refusals.refuse(lineNumber, "it says so");
        }
        writer.writeLine(line);
    });
}

TEST_F(FilePairOnDisk, RefusedLinesAreReportedByFileAndLine)
{
    writeFile(config, "ok\nrefuse\nok\nrefuse this too\n");
    const PairRun run = rewriteOn(drive.front(), refuseMarkedLines);
    expectRun(run, true, true, {FileFailure::refused, FileFailure::refused});
    const std::string configName = drive + R"(:\Inetpub\DbServices\DbConfig.xml)";
    ASSERT_EQ(run.outcome.failures.size(), 2U);
    EXPECT_EQ(messageOf(run.outcome.failures[0]), configName + ":2: it says so");
    EXPECT_EQ(messageOf(run.outcome.failures[1]), configName + ":4: it says so");
    // The result is still written as the rewrite made it.
    EXPECT_EQ(contentOf(result), "ok\r\nrefuse\r\nok\r\nrefuse this too\r\n\r\n");
}

TEST_F(FilePairOnDisk, InvalidUtf16EndsTheTextThereAndIsReportedAtItsLine)
{
    // Line 3 holds a high surrogate followed by a plain character. The
    // rewrite's own refusal of that line gives way to the encoding's.
    using namespace std::string_literals;
    const std::string valid = utf16("ok\nrefuse\nrefuse", true);
    writeFile(config, valid + "\x00\xD8"s + "f\0"s);
    const PairRun run = rewriteOn(drive.front(), refuseMarkedLines);
    expectRun(run, true, true, {FileFailure::refused, FileFailure::refused});
    ASSERT_EQ(run.outcome.failures.size(), 2U);
    EXPECT_EQ(run.outcome.failures[0].lineNumber, 2U);
    EXPECT_EQ(run.outcome.failures[1].lineNumber, 3U);
    EXPECT_NE(run.outcome.failures[1].what.find("surrogate"), std::string::npos);
    EXPECT_EQ(contentOf(result), utf16("ok\r\nrefuse\r\nrefuse\r\n", true));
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
    } cases[] = {
        {"both streams hold up", false, 1000000},
        {"a read fails midway", true, 1000000},
        {"a write fails midway", false, 1000},
        {"both fail", true, 1000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SourceFailingAfter failingSource(lines);
        std::istringstream goodSource(lines);
        std::istream config(c.readFails ? static_cast<std::streambuf*>(&failingSource)
                                        : goodSource.rdbuf());
        SinkFullAfter sink(c.resultRoom);
        std::ostream result(&sink);
        Refusals refusals;
        const StreamFailures failures = rewriteStreams(config, result, refusals, copyLines);
        EXPECT_EQ(failures.readFailed, c.readFails);
        EXPECT_EQ(failures.writeFailed, c.resultRoom < lines.size());
    }
}

}  // namespace
