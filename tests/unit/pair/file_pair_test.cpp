// How a configuration file and its result file are treated on a disk: both
// are found folder by folder from the drive, the result file is created or
// emptied, a file that can't be opened does not stop the rewrite, and nothing
// is read or written through a link or a second name. The disk is one in
// memory, which fails any step on demand.

#include "disk/fake_disk.h"
#include "pair/file_pair.h"
#include "text/line_reader.h"
#include "text/line_writer.h"

#include <gtest/gtest.h>

#include <istream>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// The paths start at the colon, with no drive letter: the drive given to the run supplies it, and
// with 'D' they name the files below.
const PairPlace dbFiles{R"(:\Inetpub\DbServices\DbConfig.xml)",
                        R"(:\Inetpub\DbServices\output2.txt)"};
// These are the same files as the fake disk names them, with forward slashes. namedConfig and
// namedResult are how messages name them, with backslashes and the drive.
constexpr const char* folder = "D:/Inetpub/DbServices";
constexpr const char* config = "D:/Inetpub/DbServices/DbConfig.xml";
constexpr const char* result = "D:/Inetpub/DbServices/output2.txt";
constexpr const char* namedConfig = R"(D:\Inetpub\DbServices\DbConfig.xml)";
constexpr const char* namedResult = R"(D:\Inetpub\DbServices\output2.txt)";

// Copies every line, the way a patch copies the lines it does not touch.
int copyLines(LineReader& config, std::ostream& result, Refusals& /*refusals*/)
{
    // Every line is copied and nothing is refused, so any failure a test sees comes from the disk
    // or the encoding, not from the rewrite.
    LineWriter writer(result);
    forEachLine(config, [&](const std::string& line, std::size_t /*lineNumber*/) {
        writer.writeLine(line);
    });
    // The return value 0 is the same in every case and says nothing about success; failures travel
    // only through the refusals and the pair's Failures.
    return 0;
}

// What became of a file pair.
struct PairOutcome {
    // Whether a configuration was found at all. A missing one is no failure, so this is the only
    // sign of it.
    bool configFound = false;
    Failures failures;
};

// What became of a file pair, and whether the rewrite was run at all.
struct PairRun {
    // Whether the rewrite callback was entered. It tells apart a pair refused before rewriting
    // from one whose rewrite ran and then failed.
    bool rewriteRan;
    PairOutcome outcome;
};

// Opens the pair on `disk`, rewrites it and closes it, as a run does.
PairRun rewriteOn(FakeDisk& disk, DriveLetter drive = 'D', const LineMachine& rewrite = copyLines)
{
    // Set only inside the wrapper below, so it stays false when no pair opens or when the pair
    // declines to call the rewrite.
    bool ran = false;
    // As in a run, the first folder on the way is opened before the pair, and that opening goes to
    // openPair inside the Installation.
    PairOpening opening =
        openPair(Installation{disk, drive, openFirstFolder(disk, drive, dbFiles)}, dbFiles);
    // The opening's failures are moved in first, so the failures that rewrite and close add come
    // after them, in the order they happened.
    PairOutcome outcome{opening.configFound, std::move(opening.failures)};
    if (opening.pair) {
        opening.pair->rewrite(
            [&](LineReader& in, std::ostream& out, Refusals& r) {
                ran = true;
                return rewrite(in, out, r);
            },
            0, outcome.failures);
        // close comes after rewrite and can add its own failures, such as a result that can't be
        // closed.
        opening.pair->close(outcome.failures);
    }
    // The pair is dropped before the check below, so any handle still held by the pair would show
    // up as an open file.
    opening.pair.reset();
    // Every test that goes through rewriteOn therefore also checks that no file handle outlives
    // the pair, whatever failed.
    EXPECT_TRUE(disk.allFilesClosed());
    return {ran, std::move(outcome)};
}

std::vector<FailureKind> failuresOf(const PairOutcome& outcome)
{
    // Only the kinds are kept, in order. Messages are checked on their own where the wording
    // matters.
    std::vector<FailureKind> failures;
    for (const Failure& failure : outcome.failures) {
        failures.push_back(failure.kind);
    }
    return failures;
}

// Compares what happened field by field, so that a failure names the field.
void expectRun(const PairRun& run, bool rewriteRan, bool configFound,
               const std::vector<FailureKind>& failures)
{
    EXPECT_EQ(run.rewriteRan, rewriteRan);
    EXPECT_EQ(run.outcome.configFound, configFound);
    EXPECT_EQ(failuresOf(run.outcome), failures);
}

// The one message of a run, or "" when it has none or several.
std::string onlyMessage(const PairRun& run)
{
    // With no failures or several, "" is returned. The prefix checks below then fail, because
    // rfind on an empty string never finds a match at 0, and the test does not pass by chance.
    return run.outcome.failures.size() == 1 ? messageOf(run.outcome.failures.front()) : "";
}

// The configuration has no line end after its last line, yet the copy ends every line: readThrough
// of the result below gives "<user>\r\nroot\r\n".
const std::string configBytes = "<user>\r\nroot";

TEST(FilePair, ResultIsWrittenBesideTheConfigurationWhichStaysAsItWas)
{
    FakeDisk disk;
    // The configuration has a bare LF, then a CRLF, then a Ctrl-Z. The expected result shows each
    // line end written as CRLF, the Ctrl-Z not copied, and the empty last line before it written
    // as a CRLF of its own.
    const std::string original = "<user>\nroot\r\n\x1A";
    disk.addFile(config, original);
    // The old result is longer than the new one, so any leftover tail would show if it were
    // written over without first being emptied.
    disk.addFile(result, "an old result that is much longer than the new one will be\r\n");

    expectRun(rewriteOn(disk), true, true, {});

    EXPECT_EQ(disk.fileAt(result), "<user>\r\nroot\r\n\r\n");
    EXPECT_EQ(disk.fileAt(config), original);
}

TEST(FilePair, ResultTakesTheConfigurationsPermissions)
{
    // The database result holds the password: it is never readable by more
    // than its configuration, new or earlier.
    for (const bool earlierResult : {false, true}) {
        SCOPED_TRACE(earlierResult ? "an earlier result" : "no earlier result");
        FakeDisk disk;
        // The configuration is 0600 and the earlier result 0644. Either way the result must end up
        // 0600.
        disk.addFile(config, configBytes, 0600);
        if (earlierResult) {
            disk.addFile(result, "old\r\n", 0644);
        }
        expectRun(rewriteOn(disk), true, true, {});
        EXPECT_EQ(disk.modeAt(result), 0600U);
    }
}

TEST(FilePair, MissingConfigurationLeavesAnEmptyResult)
{
    for (const bool earlierResult : {false, true}) {
        SCOPED_TRACE(earlierResult ? "an earlier result" : "no earlier result");
        FakeDisk disk;
        // Only the folder is laid out: the way to the configuration exists, but the file itself
        // does not.
        disk.addFolder(folder);
        if (earlierResult) {
            disk.addFile(result, "old\r\n");
        }
        // A missing configuration is no failure and the rewrite never runs, yet any earlier result
        // is emptied.
        expectRun(rewriteOn(disk), false, false, {});
        EXPECT_EQ(disk.fileAt(result), "");
    }
}

TEST(FilePair, ConfigurationThatIsNoPlainFileOfItsOwnIsNotRead)
{
    const struct {
        const char* name;
        void (*lay)(FakeDisk&);
        const char* why;
    } cases[] = {
        {"a symbolic link", [](FakeDisk& d) { d.addLink(config); }, "is a symbolic link"},
        {"a folder", [](FakeDisk& d) { d.addFolder(config); }, "is a folder"},
        {"a FIFO", [](FakeDisk& d) { d.addFifo(config); }, "is a FIFO, a device or a socket"},
        {"a file with a second name",
         [](FakeDisk& d) {
             d.addFile("D:/elsewhere", configBytes);
             d.addSecondName(config, "D:/elsewhere");
         },
         "has other names too"},
        {"a file that can't be opened for writing",
         [](FakeDisk& d) {
             d.addFile(config, configBytes);
             // The configuration is opened for reading and writing, so a denial of that open alone
             // is enough to keep it from being read.
             d.failStep(DiskStep::openConfig, "DbConfig.xml", DiskError::denied);
         },
         "can't be opened for reading and writing"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeDisk disk;
        c.lay(disk);
        // An earlier result is laid out in every case to show that it is still emptied even though
        // the configuration is not read.
        disk.addFile(result, "old\r\n");
        const PairRun run = rewriteOn(disk);
        expectRun(run, false, true, {FailureKind::unreadable});
        // rfind at position 0 checks only that the message starts with the named path and the
        // reason; anything after the reason is not pinned.
        EXPECT_EQ(onlyMessage(run).rfind(std::string(namedConfig) + ": " + c.why, 0), 0U)
            << onlyMessage(run);
        EXPECT_EQ(disk.fileAt(result), "");
    }
}

TEST(FilePair, ResultThatIsNoPlainFileOfItsOwnIsLeftAlone)
{
    const struct {
        const char* name;
        void (*lay)(FakeDisk&);
        const char* why;
    } cases[] = {
        {"a symbolic link", [](FakeDisk& d) { d.addLink(result); }, "a symbolic link stands"},
        {"a folder", [](FakeDisk& d) { d.addFolder(result); },
         "a folder stands at the result file's name: it is left as it is and nothing is written"},
        {"a FIFO", [](FakeDisk& d) { d.addFifo(result); }, "a FIFO, a device or a socket stands"},
        {"a file with a second name",
         [](FakeDisk& d) {
             d.addFile("D:/victim", "the victim's bytes");
             d.addSecondName(result, "D:/victim");
         },
         "the file at the result file's name has other names too"},
        {"something appearing while it is created",
         [](FakeDisk& d) { d.failStep(DiskStep::openResult, "output2.txt", DiskError::exists); },
         "something appeared at the result file's name"},
        {"a read-only file",
         [](FakeDisk& d) {
             d.addFile(result, "old\r\n");
             d.failStep(DiskStep::openResult, "output2.txt", DiskError::denied);
         },
         "the result file can't be created or emptied"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeDisk disk;
        disk.addFile(config, configBytes);
        c.lay(disk);
        const auto before = disk.fileAt(result);
        const PairRun run = rewriteOn(disk);
        // The configuration is a plain file, so the rewrite runs. Only the result fails, and it
        // fails as notCreated.
        expectRun(run, true, true, {FailureKind::notCreated});
        EXPECT_EQ(onlyMessage(run).rfind(std::string(namedResult) + ": " + c.why, 0), 0U)
            << onlyMessage(run);
        // Whatever stood at the result's name reads the same after the run, and the configuration
        // is untouched.
        EXPECT_EQ(disk.fileAt(result), before);
        EXPECT_EQ(disk.fileAt(config), configBytes);
    }
}

TEST(FilePair, LinkedFolderOnTheWayFailsThePairAndNamesTheFolder)
{
    const struct {
        const char* linked;
        const char* named;
    } cases[] = {
        {"D:/Inetpub", R"(D:\Inetpub)"},
        {"D:/Inetpub/DbServices", R"(D:\Inetpub\DbServices)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.linked);
        FakeDisk disk;
        // Only the link is laid out. The walk from the drive is expected to stop at it and name
        // that folder, not the file, while still counting the configuration as found.
        disk.addLink(c.linked);
        const PairRun run = rewriteOn(disk);
        expectRun(run, false, true, {FailureKind::unreadable});
        EXPECT_EQ(onlyMessage(run).rfind(std::string(c.named) + ": this folder is a link", 0), 0U)
            << onlyMessage(run);
    }
}

TEST(FilePair, MissingConfigurationMakesNoResultFailureAFailure)
{
    for (const bool link : {false, true}) {
        SCOPED_TRACE(link ? "a link at the result's name" : "a folder at the result's name");
        FakeDisk disk;
        if (link) {
            disk.addLink(result);
        } else {
            disk.addFolder(result);
        }
        // A link or folder at the result's name causes no failure when there is no configuration,
        // and the check after this shows that a link is still in place.
        expectRun(rewriteOn(disk), false, false, {});
        EXPECT_EQ(disk.linkAt(result), link);
    }
}

TEST(FilePair, MissingOrFileFolderOnTheWayMeansNoConfigurationAndCreatesNothing)
{
    for (const bool file : {false, true}) {
        SCOPED_TRACE(file ? "a file where the folder should be" : "no folder");
        FakeDisk disk;
        disk.addFolder("D:/Inetpub");
        if (file) {
            disk.addFile(folder, "a file where the folder should be");
        }
        expectRun(rewriteOn(disk), false, false, {});
        // Nothing is created on the way. With no folder, Inetpub stays empty; with a file in the
        // folder's place, that file is the only name there.
        EXPECT_EQ(disk.namesIn("D:/Inetpub"),
                  file ? std::vector<std::string>{"DbServices"} : std::vector<std::string>{});
    }
}

TEST(FilePair, FailuresOnTheWayAreReported)
{
    const struct {
        const char* name;
        DiskStep step;
        std::vector<FailureKind> failures;
        const char* resultAfter;
    } cases[] = {
        {"a read fails after the first",
         DiskStep::read,
         {FailureKind::unreadable},
         "<user>\r\nroot\r\n"},
        {"a write fails: the rewrite still reads on",
         DiskStep::write,
         {FailureKind::writeFailed},
         ""},
        {"closing the result fails",
         DiskStep::close,
         {FailureKind::writeFailed},
         "<user>\r\nroot\r\n"},
        {"a read and a write fail",
         DiskStep::write,
         {FailureKind::unreadable, FailureKind::writeFailed},
         ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeDisk disk;
        disk.addFile(config, configBytes);
        // Reads fail on the configuration and the other steps fail on the result. The count 1 lets
        // the first read through and fails the one after it, while 0 fails the first write or
        // close.
        const char* failing = c.step == DiskStep::read ? "DbConfig.xml" : "output2.txt";
        disk.failStep(c.step, failing, DiskError::failed, c.step == DiskStep::read ? 1 : 0);
        if (c.failures.size() == 2) {
            // The fourth case adds a read failure beside the write failure, and both are reported
            // with the read's failure first.
            disk.failStep(DiskStep::read, "DbConfig.xml", DiskError::failed, 1);
        }
        const PairRun run = rewriteOn(disk);
        expectRun(run, true, true, c.failures);
        // When a read fails, the lines read so far are still written. When a write fails, the
        // result is left empty. A failed close still leaves the full bytes.
        EXPECT_EQ(disk.fileAt(result), c.resultAfter);
        EXPECT_EQ(disk.fileAt(config), configBytes);
    }
}

TEST(FilePair, ReadThatFailsIsToldWithTheLineItReached)
{
    FakeDisk disk;
    // Two reads' worth of lines: the second read fails, in line 2049.
    std::string lines;
    for (int line = 1; line <= 3000; ++line) {
        lines += std::string(31, 'x') + '\n';
    }
    disk.addFile(config, lines);
    disk.failStep(DiskStep::read, "DbConfig.xml", DiskError::failed, 1);
    const PairRun run = rewriteOn(disk);
    expectRun(run, true, true, {FailureKind::unreadable});
    EXPECT_EQ(onlyMessage(run), std::string(namedConfig) +
                                    ":2049: reading it failed here, before its end; its result "
                                    "must not be applied");
}

// Every byte that `source` gives from where it stands, read `size` bytes at
// a time; "failed" when a read fails.
std::string readThrough(const ByteSource& source, std::size_t size)
{
    std::string bytes;
    std::vector<char> buffer(size);
    for (;;) {
        const std::ptrdiff_t got = source(buffer.data(), buffer.size());
        // A negative count is a failure and ends at once, dropping the bytes gathered so far. A
        // count of 0 is the end of the file.
        if (got < 0) {
            return "failed";
        }
        if (got == 0) {
            return bytes;
        }
        bytes.append(buffer.data(), static_cast<std::size_t>(got));
    }
}

// The check reads a configuration along with its result, and patching by
// element walks a configuration along with its copy: each source of a file
// reads from the first byte at its own pace, whatever another has read
// meanwhile, and a read that fails fails the source that made it alone.
TEST(FilePair, EachSourceOfAFileReadsItAtItsOwnPace)
{
    FakeDisk disk;
    disk.addFile(config, configBytes);
    PairOpening opening =
        openPair(Installation{disk, 'D', openFirstFolder(disk, 'D', dbFiles)}, dbFiles);
    ASSERT_TRUE(opening.pair);
    FilePair& pair = *opening.pair;
    Failures failures;
    // The rewrite runs first so that the result exists and can be read back through resultBytes.
    pair.rewrite(copyLines, 0, failures);
    ASSERT_TRUE(failures.empty());

    const ByteSource ahead = pair.configBytes();
    char first[5];
    // ahead stops after 5 bytes. A fresh source still starts at byte 0, and ahead then resumes at
    // byte 5, so each source keeps its own position.
    ASSERT_EQ(ahead(first, sizeof first), 5);
    EXPECT_EQ(readThrough(pair.configBytes(), 3), configBytes);
    EXPECT_EQ(readThrough(pair.resultBytes(), 4), "<user>\r\nroot\r\n");
    EXPECT_EQ(readThrough(ahead, 2), configBytes.substr(5));

    const ByteSource failing = pair.configBytes();
    const ByteSource reading = pair.configBytes();
    // The failure is laid out after both sources are made. The first of them to read meets it, and
    // the other still reads the whole file.
    disk.failStep(DiskStep::read, "DbConfig.xml");
    EXPECT_EQ(readThrough(failing, 64), "failed");
    EXPECT_EQ(readThrough(reading, 64), configBytes);
    pair.close(failures);
    // A failed read through a source leaves no failure on the pair: close reports nothing.
    EXPECT_TRUE(failures.empty());
}

TEST(FilePair, NoDriveOrMissingDriveOpensNothing)
{
    FakeDisk disk;
    disk.addFile(config, configBytes);
    // Neither no drive nor a drive that the disk lacks finds a configuration.
    expectRun(rewriteOn(disk, noDrive), false, false, {});
    expectRun(rewriteOn(disk, 'E'), false, false, {});
    // Trying the wrong drive creates nothing on the right one: the folder still holds only the
    // configuration.
    EXPECT_EQ(disk.namesIn(folder), std::vector<std::string>{"DbConfig.xml"});
}

// A file in UTF-16, from the UTF-8 of its characters (ASCII and two-byte
// sequences only), with its byte-order mark.
std::string utf16(const std::string& text, bool littleEndian)
{
    // The byte-order mark is written first, in the chosen order.
    std::string bytes = littleEndian ? "\xFF\xFE" : "\xFE\xFF";
    for (std::size_t i = 0; i < text.size(); ++i) {
        auto unit = static_cast<unsigned char>(text[i]);
        unsigned codePoint = unit;
        // Any byte of 0xC0 or more is taken as the lead of a two-byte sequence. For example,
        // \xD0\x9A gives (0x10 << 6) | 0x1A = 0x41A.
        if (unit >= 0xC0) {
            codePoint = (unit & 0x1FU) << 6 | (static_cast<unsigned char>(text[++i]) & 0x3FU);
        }
        const char high = static_cast<char>(codePoint >> 8);
        const char low = static_cast<char>(codePoint & 0xFF);
        // Each code point becomes one 16-bit unit, with its low byte first in little-endian files.
        bytes += littleEndian ? std::string{low, high} : std::string{high, low};
    }
    return bytes;
}

TEST(FilePair, Utf16FileIsRewrittenInItsOwnEncoding)
{
    for (const bool littleEndian : {true, false}) {
        SCOPED_TRACE(littleEndian ? "little-endian" : "big-endian");
        FakeDisk disk;
        // U+041A's low byte is a Ctrl-Z: it is a character like any other.
        const std::string original = utf16("<user>\n\xD0\x9A\xC3\xA9\r\n", littleEndian);
        disk.addFile(config, original);

        expectRun(rewriteOn(disk), true, true, {});

        // The result keeps the configuration's mark and byte order. Line ends become CRLF as
        // UTF-16 units, and the final line end leaves an empty last line.
        EXPECT_EQ(disk.fileAt(result), utf16("<user>\r\n\xD0\x9A\xC3\xA9\r\n\r\n", littleEndian));
        EXPECT_EQ(disk.fileAt(config), original);
    }
}

TEST(FilePair, EncodingsThatCantBePatchedAreRefusedWithAnEmptyResult)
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
        FakeDisk disk;
        disk.addFile(config, c.bytes);
        disk.addFile(result, "old\r\n");
        expectRun(rewriteOn(disk), false, true, {FailureKind::refused});
        EXPECT_EQ(disk.fileAt(result), "");
        EXPECT_EQ(disk.fileAt(config), c.bytes);
    }
}

// Refuses the lines that hold "refuse".
int refuseMarkedLines(LineReader& config, std::ostream& result, Refusals& refusals)
{
    LineWriter writer(result);
    forEachLine(config, [&](const std::string& line, std::size_t lineNumber) {
        if (line.find("refuse") != std::string::npos) {
            // The line is refused but still written, so the result reflects the whole rewrite.
            refusals.refuse(lineNumber, "it says so");
        }
        writer.writeLine(line);
    });
    return 0;
}

TEST(FilePair, RefusedLinesAreReportedByFileAndLine)
{
    FakeDisk disk;
    disk.addFile(config, "ok\nrefuse\nok\nrefuse this too\n");
    const PairRun run = rewriteOn(disk, 'D', refuseMarkedLines);
    expectRun(run, true, true, {FailureKind::refused, FailureKind::refused});
    ASSERT_EQ(run.outcome.failures.size(), 2U);
    // A refusal names the configuration and the line, and it ends with the warning that the result
    // must not be applied.
    EXPECT_EQ(messageOf(run.outcome.failures[0]),
              std::string(namedConfig) + ":2: it says so; its result must not be applied");
    EXPECT_EQ(messageOf(run.outcome.failures[1]),
              std::string(namedConfig) + ":4: it says so; its result must not be applied");
    // The result is still written as the rewrite made it.
    EXPECT_EQ(disk.fileAt(result), "ok\r\nrefuse\r\nok\r\nrefuse this too\r\n\r\n");
}

// A rewrite is refused for its layout only when the lines refused are all
// that went wrong: the run patches such a file by element instead, which
// would hide any other failure.
TEST(FilePair, ARewriteIsRefusedForItsLayoutOnlyWhenNothingElseWentWrong)
{
    const struct {
        const char* name;
        std::string config;
        // A step of the disk that fails for a file, when any does.
        std::optional<DiskStep> failing;
        const char* failingName;
        RewriteOutcome outcome;
    } cases[] = {
        {"nothing refused", "ok\n", std::nullopt, "", RewriteOutcome::served},
        {"lines refused", "ok\nrefuse\n", std::nullopt, "", RewriteOutcome::refusedForItsLayout},
        {"a write failed besides", "refuse\n", DiskStep::write, "output2.txt",
         RewriteOutcome::failed},
        {"the result not created besides", "refuse\n", DiskStep::openResult, "output2.txt",
         RewriteOutcome::failed},
        {"a read failed besides", "refuse\n", DiskStep::read, "DbConfig.xml",
         RewriteOutcome::failed},
        {"bytes lost after a Ctrl-Z besides", "refuse\n\x1Ax", std::nullopt, "",
         RewriteOutcome::failed},
        {"a write failed alone", "ok\n", DiskStep::write, "output2.txt", RewriteOutcome::failed},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeDisk disk;
        disk.addFile(config, c.config);
        if (c.failing) {
            disk.failStep(*c.failing, c.failingName);
        }
        PairOpening opening =
            openPair(Installation{disk, 'D', openFirstFolder(disk, 'D', dbFiles)}, dbFiles);
        ASSERT_TRUE(opening.pair);
        Failures failures;
        EXPECT_EQ(opening.pair->rewrite(refuseMarkedLines, 0, failures).outcome, c.outcome);
        // Failures are empty only when the outcome is served; refusedForItsLayout still reports
        // its refused lines.
        EXPECT_EQ(failures.empty(), c.outcome == RewriteOutcome::served);
    }
}

TEST(FilePair, InvalidUtf16EndsTheTextThereAndIsReportedAtItsLine)
{
    // Line 3 holds a high surrogate followed by a plain character. The
    // rewrite's own refusal of that line gives way to the encoding's.
    using namespace std::string_literals;
    FakeDisk disk;
    const std::string valid = utf16("ok\nrefuse\nrefuse", true);
    disk.addFile(config, valid + "\x00\xD8"s + "f\0"s);
    const PairRun run = rewriteOn(disk, 'D', refuseMarkedLines);
    expectRun(run, true, true, {FailureKind::refused, FailureKind::refused});
    ASSERT_EQ(run.outcome.failures.size(), 2U);
    EXPECT_EQ(run.outcome.failures[0].lineNumber, 2U);
    EXPECT_EQ(run.outcome.failures[1].lineNumber, 3U);
    EXPECT_NE(run.outcome.failures[1].what.find("surrogate"), std::string::npos);
    EXPECT_EQ(disk.fileAt(result), utf16("ok\r\nrefuse\r\nrefuse\r\n", true));
}

TEST(FilePair, ValueThatIsNotUtf8IsRefusedInAUtf16File)
{
    FakeDisk disk;
    disk.addFile(config, utf16("<user>\n", true));
    const PairRun run =
        rewriteOn(disk, 'D', [](LineReader& in, std::ostream& out, Refusals& /*refusals*/) {
            LineWriter writer(out);
            forEachLine(in, [&](const std::string& line, std::size_t /*lineNumber*/) {
                // A lone byte 0xE9 is not a valid UTF-8 sequence, so it can't become UTF-16 units.
                writer.writeLine({line, "\xE9"});
            });
            return 0;
        });
    expectRun(run, true, true, {FailureKind::refused});
    // This refusal names only the file, not a line, unlike a refused line of the configuration.
    EXPECT_EQ(onlyMessage(run), std::string(namedConfig) +
                                    ": a value from the command line is not UTF-8, so it can't "
                                    "be written into this UTF-16 file; its result must not be "
                                    "applied");
}

}  // namespace
