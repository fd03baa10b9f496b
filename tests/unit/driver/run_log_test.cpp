// The log of a run on a disk in memory: how it is opened, what it is given,
// and what is told when it can't be written.

#include "disk/fake_disk.h"
#include "driver/run_fixture.h"
#include "driver/run_log.h"
#include "version.h"

#include <gtest/gtest.h>

#include <optional>
#include <sstream>
#include <string>

namespace {

constexpr const char* logPath = "logs/confpatch.log";

// The log is appended to: what stood in it stays, and each line of this run
// follows with CR LF, the first naming the run, the messages as they were
// told, the last the exit status and what it means.
TEST(RunLog, AppendsTheRunBetweenTheLineThatNamesItAndItsStatus)
{
    FakeDisk disk;
    disk.addFile(logPath, "an earlier run\r\n");
    RunLog log(disk, logPath);
    ASSERT_TRUE(log.isOpen());
    log.begin({"--log", logPath, "--apply", "e", "en,de", "", "2.1.4", "D\nx"}, 'D');
    std::ostringstream console;
    LoggedMessages logged(*console.rdbuf(), &log);
    std::ostream messages(&logged);
    messages << "confpatch: one\n"
             << "confpatch: "
             << "two" << '\n';
    log.end(65, RunMode::apply);
    EXPECT_EQ(console.str(), "confpatch: one\nconfpatch: two\n");
    EXPECT_EQ(disk.fileAt(logPath),
              "an earlier run\r\n"
              "confpatch " CONFPATCH_VERSION " run as: confpatch --log logs/confpatch.log --apply "
              "e en,de \"\" 2.1.4 D\\x0Ax; drive D\r\n"
              "confpatch: one\r\n"
              "confpatch: two\r\n"
              "confpatch: exit status 65: a file can't be patched soundly, or its result does not "
              "hold what the release needs\r\n");
    EXPECT_EQ(log.writeFailure(), std::nullopt);
}

// What stands at the log's name is left as it is, and the log is not opened.
TEST(RunLog, IsNeverOpenedThroughALinkOrAnotherName)
{
    const struct {
        const char* name;
        void (*lay)(FakeDisk&);
        std::string failure;
    } cases[] = {
        {"a link", [](FakeDisk& disk) { disk.addLink(logPath); },
         "logs/confpatch.log: a symbolic link stands at the log's name: it is left as it is and "
         "nothing was done"},
        {"a folder", [](FakeDisk& disk) { disk.addFolder(logPath); },
         "logs/confpatch.log: a folder stands at the log's name: it is left as it is and nothing "
         "was done"},
        {"a FIFO", [](FakeDisk& disk) { disk.addFifo(logPath); },
         "logs/confpatch.log: a FIFO, a device or a socket stands at the log's name: it is left "
         "as it is and nothing was done"},
        {"a second name",
         [](FakeDisk& disk) {
             disk.addFile("logs/other.log", "x");
             disk.addSecondName(logPath, "logs/other.log");
         },
         "logs/confpatch.log: the file at the log's name has other names too (a hard link): it "
         "is left as it is and nothing was done"},
        {"no folder", [](FakeDisk& disk) { disk.addFolder("elsewhere"); },
         "logs/confpatch.log: the log can't be created or opened to append to (no such folder, "
         "or no permission): nothing was done"},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        FakeDisk disk;
        row.lay(disk);
        const auto before = disk.everythingIn("");
        RunLog log(disk, logPath);
        EXPECT_FALSE(log.isOpen());
        EXPECT_EQ(log.failure(), row.failure);
        EXPECT_EQ(disk.everythingIn(""), before);
    }
}

// A write that fails is told once the run has ended; the messages still reach
// the console, and nothing more is written to the log.
TEST(RunLog, AWriteThatFailsIsToldAndChangesNothingElse)
{
    FakeDisk disk;
    disk.addFolder("logs");
    RunLog log(disk, logPath);
    ASSERT_TRUE(log.isOpen());
    log.begin({"e", "en", "en", "2.1.4"}, 'C');
    disk.failStep(DiskStep::write, "confpatch.log");
    std::ostringstream console;
    LoggedMessages logged(*console.rdbuf(), &log);
    std::ostream messages(&logged);
    messages << "confpatch: told\n";
    log.end(65, RunMode::resultsBeside);
    EXPECT_EQ(console.str(), "confpatch: told\n");
    EXPECT_EQ(disk.fileAt(logPath),
              "confpatch " CONFPATCH_VERSION " run as: confpatch e en en 2.1.4; drive C\r\n");
    EXPECT_EQ(log.writeFailure(),
              "logs/confpatch.log: writing the log failed (a full disk?): it lacks lines of this "
              "run, which the exit status and the messages here tell in full");
}

// A whole run with its log: each message that it tells on standard error is
// in the log too, between the first line and the last one, which gives its
// status with what that means for a run of its kind.
TEST(RunLog, HoldsEveryMessageOfARunAndWhatItsStatusMeans)
{
    const struct {
        const char* name;
        void (*lay)(FakeDisk& disk);
        std::vector<std::string> words;
        int status;
        const char* meaning;
    } cases[] = {
        {"a good run", [](FakeDisk& disk) { layInstallation(disk); }, release, 1,
         "good: every configuration file found was patched; apply the results"},
        {"a good run with --apply", [](FakeDisk& disk) { layInstallation(disk); }, applying, 0,
         "good: every configuration file found was patched, and the results are in place"},
        {"a good run with --undo",
         [](FakeDisk& disk) {
             layInstallation(disk);
             runOn(disk, applying);
         },
         undoing, 0,
         "good: the last good run with --apply of these values is undone, or there was none"},
        {"a result refused",
         [](FakeDisk& disk) {
             layInstallation(disk);
             disk.addFile(dbConfig, db + "\x1Atail");
         },
         applying, 65,
         "a file can't be patched soundly, or its result does not hold what the release needs"},
        {"no portal", [](FakeDisk& disk) { disk.addFolder("D:/Inetpub"); }, release, 66,
         "a configuration file can't be read, or none was found"},
        {"a link at the lock file's name",
         [](FakeDisk& disk) {
             layInstallation(disk);
             disk.addLink("D:/Inetpub/confpatch.lock");
         },
         applying, 73, "a result file, or the journal, can't be created"},
        {"a result that can't be written",
         [](FakeDisk& disk) {
             layInstallation(disk);
             disk.failStep(DiskStep::write, "output2.txt");
         },
         release, 74, "writing a result file, or putting it in place, failed"},
        {"an undo after a hand edit",
         [](FakeDisk& disk) {
             layInstallation(disk);
             runOn(disk, applying);
             disk.addFile(webConfig, "edited");
         },
         undoing, 74,
         "a file that the receipt names was changed since, or giving the originals back failed"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeDisk disk;
        c.lay(disk);
        disk.addFolder("logs");
        RunLog log(disk, logPath);
        ASSERT_TRUE(log.isOpen());
        log.begin(c.words, 'D');
        std::ostringstream console;
        LoggedMessages logged(*console.rdbuf(), &log);
        std::ostream messages(&logged);
        const CommandLine line = readCommandLine(c.words);
        const int status = runSequence(line.request, disk, messages);
        log.end(status, line.request.mode);
        EXPECT_EQ(status, c.status);
        EXPECT_EQ(c.status < 64, console.str().empty()) << console.str();
        std::string told;
        std::istringstream lines(console.str());
        for (std::string message; std::getline(lines, message);) {
            told += message + "\r\n";
        }
        std::string words;
        for (const std::string& word : c.words) {
            words += " " + word;
        }
        EXPECT_EQ(disk.fileAt(logPath), "confpatch " CONFPATCH_VERSION " run as: confpatch" +
                                            words + "; drive D\r\n" + told +
                                            "confpatch: exit status " + std::to_string(c.status) +
                                            ": " + c.meaning + "\r\n");
    }
}

}  // namespace
