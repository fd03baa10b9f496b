// A whole run on a disk in memory: which results it checks, when it puts
// them in place or takes them away, and what it tells.

#include "driver/run_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

// A WFS element whose start tag the line rules don't know: they give it no
// CrsUri, the check of their result finds that, and it is patched by element.
const std::string serverUnknownTag =
    "<Server>\r\n<WFS enabled=\"true\">\r\n</WFS>\r\n</Server>\r\n";
const std::string serverByElement =
    "<Server>\r\n<WFS enabled=\"true\">\r\n    <CrsUri>urn:x-ogc:def:crs:EPSG:4326</CrsUri>\r\n"
    "</WFS>\r\n</Server>\r\n\r\n";
// The same element from an entity of the DOCTYPE: it has no bytes of its own
// to be patched at, and stays refused.
const std::string serverFromEntity =
    "<!DOCTYPE Server [<!ENTITY wfs \"<WFS enabled='true'></WFS>\">]>\r\n<Server>\r\n&wfs;\r\n"
    "</Server>\r\n";

TEST(RunSequence, ExitStatusIsTheSumUnlessAFileFailed)
{
    const struct {
        int resultSum;
        std::vector<FailureKind> kinds;
        int status;
    } cases[] = {
        {0, {}, 0},
        {2, {}, 2},
        {1, {FailureKind::refused}, 65},
        {1, {FailureKind::unreadable, FailureKind::refused}, 66},
        {0, {FailureKind::notCreated}, 73},
        {2, {FailureKind::writeFailed, FailureKind::notCreated}, 74},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.status);
        Failures failures;
        for (const FailureKind kind : c.kinds) {
            failures.push_back({kind, "", 0, "x"});
        }
        EXPECT_EQ(exitStatusOf(c.resultSum, failures), c.status);
    }
}

TEST(RunSequence, AGoodRunTellsNothingAndGivesTheSumOfThePatches)
{
    FakeDisk disk;
    layInstallation(disk);
    const RunTold run = runOn(disk, release);
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(run.messages.empty());
    for (const char* result : {webResult, serverResult, dbResult}) {
        SCOPED_TRACE(result);
        EXPECT_TRUE(disk.fileAt(result));
    }
    EXPECT_NE(disk.fileAt(serverResult)->find("<CrsUri>"), std::string::npos);
    EXPECT_EQ(disk.fileAt(webConfig), web);
}

TEST(RunSequence, ALayoutThatTheLineRulesCantServeIsPatchedByElement)
{
    for (const bool apply : {false, true}) {
        SCOPED_TRACE(apply ? "with --apply" : "results beside");
        FakeDisk disk;
        layInstallation(disk, serverUnknownTag);
        const RunTold run = runOn(disk, apply ? applying : release);
        EXPECT_EQ(run.status, apply ? 0 : 1);
        EXPECT_TRUE(run.messages.empty());
        EXPECT_EQ(disk.fileAt(apply ? serverConfig : serverResult), serverByElement);
    }
}

TEST(RunSequence, AResultWrittenAnewByElementThatCantBeOpenedAgainFailsTheRun)
{
    FakeDisk disk;
    layInstallation(disk, serverUnknownTag);
    // The result file opens for the line rules, and not when it is opened
    // again to be written anew by element.
    disk.failStep(DiskStep::openResult, "output6.txt", DiskError::denied, 1);
    const RunTold run = runOn(disk, release);
    EXPECT_EQ(run.status, 73);
    ASSERT_FALSE(run.messages.empty());
    EXPECT_EQ(run.messages.back().rfind(R"(confpatch: D:\Inetpub\Skyloom\portal\output6.txt: )", 0),
              0U)
        << run.messages.back();
    EXPECT_EQ(disk.fileAt(serverConfig), serverUnknownTag);
}

TEST(RunSequence, AResultWrittenAnewByElementIsHeldToTheCheck)
{
    for (const bool apply : {false, true}) {
        SCOPED_TRACE(apply ? "with --apply" : "results beside");
        FakeDisk disk;
        layInstallation(disk, serverUnknownTag);
        // The first check reads the line rules' result in two reads (its
        // bytes, then the end), and the second one can't read back the
        // result written anew by element, which it must then refuse.
        disk.failStep(DiskStep::read, "output6.txt", DiskError::failed, 2);
        const RunTold run = runOn(disk, apply ? applying : release);
        EXPECT_EQ(run.status, 65);
        // The line rules' refusal stands, as for any result by element that
        // falls short.
        ASSERT_EQ(run.messages.size(), 1U);
        EXPECT_EQ(run.messages[0].rfind(R"(confpatch: D:\Inetpub\Skyloom\portal\output6.txt:2: )"
                                        "every WFS has a CrsUri",
                                        0),
                  0U)
            << run.messages[0];
        EXPECT_EQ(disk.fileAt(serverConfig), serverUnknownTag);
        EXPECT_EQ(disk.fileAt(serverResult).has_value(), !apply);
    }
}

TEST(RunSequence, AResultThatStaysRefusedFailsTheRunNamingIt)
{
    for (const bool apply : {false, true}) {
        SCOPED_TRACE(apply ? "with --apply" : "results beside");
        FakeDisk disk;
        layInstallation(disk, serverFromEntity);
        const RunTold run = runOn(disk, apply ? applying : release);
        EXPECT_EQ(run.status, 65);
        ASSERT_EQ(run.messages.size(), 2U);
        // What the check found in the line rules' result, and why patching by
        // element can't serve the file.
        EXPECT_EQ(
            run.messages[0].rfind(R"(confpatch: D:\Inetpub\Skyloom\portal\output6.txt:3: )", 0), 0U)
            << run.messages[0];
        EXPECT_EQ(run.messages[1].rfind(
                      R"(confpatch: D:\Inetpub\Skyloom\portal\ServerConfig.xml:3: )", 0),
                  0U)
            << run.messages[1];
        // With --apply they say what became of the results: none is put in
        // place, and none stays.
        for (const std::string& message : run.messages) {
            EXPECT_EQ(message.find("must not be applied") == std::string::npos, apply) << message;
            EXPECT_EQ(message.find("is not put in place") != std::string::npos, apply) << message;
        }
        EXPECT_EQ(disk.fileAt(webConfig), web);
        EXPECT_EQ(disk.fileAt(serverConfig), serverFromEntity);
        EXPECT_EQ(disk.fileAt(webResult).has_value(), !apply);
        EXPECT_EQ(disk.fileAt(serverResult).has_value(), !apply);
    }
}

// `ascii` in UTF-16, little-endian, with its mark.
std::string utf16(const std::string& ascii)
{
    std::string bytes = "\xFF\xFE";
    for (const char c : ascii) {
        bytes += c;
        bytes += '\0';
    }
    return bytes;
}

// A configuration that ends in one or more Ctrl-Z, as old editors end a file,
// is read up to the first: the line rules, the check and patching by element
// all see the same file as without them, and give the same result.
TEST(RunSequence, AFinalCtrlZChangesNothing)
{
    const std::string dbWithoutAccount =
        "<Databases>\r\n<Database name=\"MYSQL\" enabled=\"true\">\r\n</Database>\r\n"
        "</Databases>\r\n";
    const std::string webOverTwoLines = "<configuration>\r\n<appSettings>\r\n"
                                        "<add key=\"defaultLanguage\"\r\n value=\"de\"/>\r\n"
                                        "</appSettings>\r\n</configuration>\r\n";
    const struct {
        const char* name;
        const char* config;
        const char* result;
        std::string bytes;
        std::string ending;
        // What only patching by element puts into this result.
        std::string patched;
    } cases[] = {
        {"a database entry without its account", dbConfig, dbResult, dbWithoutAccount, "\x1a",
         "<user>tarvik</user>"},
        {"several Ctrl-Z", dbConfig, dbResult, dbWithoutAccount, "\x1a\x1a\x1a",
         "<user>tarvik</user>"},
        {"a setting over two lines", webConfig, webResult, webOverTwoLines, "\x1a",
         "value=\"en\"/>"},
        {"UTF-16 with its U+001A", dbConfig, dbResult, utf16(dbWithoutAccount),
         std::string("\x1a\0", 2), utf16("<user>tarvik</user>").substr(2)},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        for (const bool apply : {false, true}) {
            SCOPED_TRACE(apply ? "with --apply" : "results beside");
            std::string results[2];
            int statuses[2] = {};
            for (const bool ended : {false, true}) {
                FakeDisk disk;
                layInstallation(disk);
                disk.addFile(row.config, row.bytes + (ended ? row.ending : ""));
                const RunTold run = runOn(disk, apply ? applying : release);
                EXPECT_TRUE(run.messages.empty()) << run.messages[0];
                statuses[ended] = run.status;
                results[ended] = disk.fileAt(apply ? row.config : row.result).value_or("");
            }
            EXPECT_EQ(statuses[1], statuses[0]);
            EXPECT_EQ(results[1], results[0]);
            EXPECT_NE(results[1].find(row.patched), std::string::npos) << results[1];
        }
    }
}

// A Ctrl-Z followed by anything but more Ctrl-Z would cut the file: what
// follows it would be lost. Such a file is refused, and nothing is put in
// place.
TEST(RunSequence, ACtrlZWithBytesAfterItIsRefused)
{
    const std::string webWithCtrlZ = "<configuration>\r\n<!-- notes \x1a here -->\r\n"
                                     "<appSettings>\r\n</appSettings>\r\n</configuration>\r\n";
    const struct {
        const char* name;
        std::string bytes;
        std::string message;
    } cases[] = {
        {"in a comment", webWithCtrlZ,
         R"(confpatch: D:\Inetpub\wwwroot\TLX\webconfig.xml:2: a Ctrl-Z (the byte 0x1A, U+001A )"
         "in UTF-16) ends the file's text here, and the 60 bytes after it would be lost: remove "
         "the Ctrl-Z, or what follows it; "},
        {"in UTF-16", utf16(webWithCtrlZ),
         R"(confpatch: D:\Inetpub\wwwroot\TLX\webconfig.xml:2: a Ctrl-Z (the byte 0x1A, U+001A )"
         "in UTF-16) ends the file's text here, and the 120 bytes after it would be lost: remove "
         "the Ctrl-Z, or what follows it; "},
        {"one byte after it", web + "\x1a\n",
         R"(confpatch: D:\Inetpub\wwwroot\TLX\webconfig.xml:6: a Ctrl-Z (the byte 0x1A, U+001A )"
         "in UTF-16) ends the file's text here, and the 1 byte after it would be lost: remove the "
         "Ctrl-Z, or what follows it; "},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        for (const bool apply : {false, true}) {
            SCOPED_TRACE(apply ? "with --apply" : "results beside");
            FakeDisk disk;
            layInstallation(disk);
            disk.addFile(webConfig, row.bytes);
            const RunTold run = runOn(disk, apply ? applying : release);
            EXPECT_EQ(run.status, 65);
            ASSERT_EQ(run.messages.size(), 1U);
            EXPECT_EQ(run.messages[0], row.message + (apply ? "its result is not put in place"
                                                            : "its result must not be applied"));
            EXPECT_EQ(disk.fileAt(webConfig), row.bytes);
            EXPECT_EQ(disk.fileAt(serverConfig), server);
            EXPECT_FALSE(disk.fileAt(std::string(webConfig) + ".bak"));
        }
    }
}

TEST(RunSequence, AFailureToPutInPlaceLeavesEveryConfigurationAsItWas)
{
    FakeDisk disk;
    layInstallation(disk);
    disk.failStep(DiskStep::rename, "output2.txt");
    const RunTold run = runOn(disk, applying);
    EXPECT_EQ(run.status, 74);
    ASSERT_EQ(run.messages.size(), 1U);
    EXPECT_EQ(run.messages[0].rfind(R"(confpatch: D:\Inetpub\DbServices\DbConfig.xml: )", 0), 0U)
        << run.messages[0];
    EXPECT_EQ(disk.fileAt(webConfig), web);
    EXPECT_EQ(disk.fileAt(serverConfig), server);
    EXPECT_EQ(disk.fileAt(dbConfig), db);
    EXPECT_EQ(disk.namesIn("D:/Inetpub/DbServices"), std::vector<std::string>{"DbConfig.xml"});
}

TEST(RunSequence, APartThatIsNotInstalledIsNoFailure)
{
    for (const bool apply : {false, true}) {
        SCOPED_TRACE(apply ? "with --apply" : "results beside");
        FakeDisk disk;
        disk.addFile(webConfig, web);
        disk.addFile(dbConfig, db);
        const RunTold run = runOn(disk, apply ? applying : release);
        EXPECT_EQ(run.status, apply ? 0 : 1);
        EXPECT_TRUE(run.messages.empty());
        EXPECT_FALSE(disk.fileAt(serverResult));
        EXPECT_EQ(disk.fileAt(webConfig) != web, apply);
    }
}

TEST(RunSequence, WhatFailsEveryPairIsToldOnce)
{
    const struct {
        const char* name;
        void (*lay)(FakeDisk&);
        std::vector<std::string> words;
        int status;
        std::string message;
    } cases[] = {
        {"no portal on the drive", [](FakeDisk& disk) { disk.addFolder("D:/Inetpub"); }, release,
         66,
         R"(confpatch: D:\Inetpub: none of the portal's configuration files is in this folder; )"
         "nothing was patched"},
        {"an empty DRIVE",
         [](FakeDisk& disk) { layInstallation(disk); },
         {"e", "en", "en", "2.1.4", ""},
         66,
         "confpatch: DRIVE is empty, so it names no drive, and no configuration file was looked "
         "for; nothing was patched"},
        {"Inetpub is a link", [](FakeDisk& disk) { disk.addLink("D:/Inetpub"); }, release, 66,
         R"(confpatch: D:\Inetpub: this folder is a link, a junction or a mount point, or leads )"
         "elsewhere: nothing below it is read or written; someone may have tampered with the "
         "installation"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeDisk disk;
        c.lay(disk);
        const RunTold run = runOn(disk, c.words);
        EXPECT_EQ(run.status, c.status);
        ASSERT_EQ(run.messages.size(), 1U);
        EXPECT_EQ(run.messages[0], c.message);
    }
}

}  // namespace

namespace {

TEST(RunSequence, ARunStoppedAtAnyStepIsUndoneByTheNextRun)
{
    // The next run with --apply leaves each configuration file patched once
    // from the one before the stopped run, its NAME.bak that file, and
    // nothing else; a run without it leaves the installation as it was
    // before the stopped run, with its results beside.
    for (const auto& next : {applying, release}) {
        SCOPED_TRACE(next == applying ? "then with --apply" : "then without --apply");
        const Listing expected = afterOneRun(next);
        const Listing done = afterOneRun(applying);
        int stop = 1;
        int undone = 0;
        for (;; ++stop) {
            SCOPED_TRACE("stopped at step " + std::to_string(stop));
            FakeDisk disk;
            layWithEarlierBackup(disk);
            if (!stoppedRun(disk, applying, stop)) {
                break;
            }
            ASSERT_TRUE(disk.allFilesClosed());
            // Stopped after its journal was removed: the run was done.
            if (!disk.fileAt(journalPath) && disk.everythingIn("D:") == done) {
                continue;
            }
            ++undone;
            // Stopped in its last steps, once it had removed the copy of the
            // earlier backup: undoing brings the configuration file back from
            // NAME.bak, and the earlier backup is gone.
            Listing left = expected;
            if (next == release && !disk.fileAt(std::string(webBackup) + ".old") &&
                disk.fileAt(webBackup) == web) {
                left.erase("Inetpub/wwwroot/TLX/webconfig.xml.bak");
            }
            const RunTold run = runOn(disk, next);
            EXPECT_EQ(run.status, next == applying ? 0 : 1);
            EXPECT_TRUE(run.messages.empty()) << run.messages[0];
            EXPECT_EQ(differences(left, disk.everythingIn("D:")), "");
        }
        // Every step of a run with three pairs, but its last few.
        EXPECT_GT(undone, 60);
        EXPECT_LT(undone, stop - 1);
    }
}

// Checks that the run whose opens start at `from` opened the Inetpub folder
// from the drive's root once, for the lock, and every folder and file after
// it from that very folder down.
void expectEveryOpenBelowTheLock(const FakeDisk& disk, std::size_t from)
{
    const std::vector<FakeDisk::OpenedIn>& opens = disk.opens();
    std::size_t lock = from;
    while (lock < opens.size() && opens[lock].name != "confpatch.lock") {
        ++lock;
    }
    ASSERT_LT(lock, opens.size()) << "no lock taken";
    const Folder held = *opens[lock].parent;
    for (std::size_t at = lock + 1; at < opens.size(); ++at) {
        EXPECT_TRUE(opens[at].parent && disk.isBelow(*opens[at].parent, held))
            << opens[at].name << " is not opened below the lock's folder";
    }
}

TEST(RunSequence, EveryOpenOfARunGoesBelowTheLocksFolder)
{
    for (const auto& words : {release, applying}) {
        SCOPED_TRACE(words == applying ? "with --apply" : "without --apply");
        FakeDisk disk;
        layWithEarlierBackup(disk);
        const RunTold run = runOn(disk, words);
        EXPECT_TRUE(run.messages.empty());
        expectEveryOpenBelowTheLock(disk, 0);
    }
    // The undo of a run stopped once it had put the web configuration's
    // result in place: the journal and every pair's files too.
    int stop = 1;
    for (;; ++stop) {
        FakeDisk stopped;
        layWithEarlierBackup(stopped);
        ASSERT_TRUE(stoppedRun(stopped, applying, stop));
        if (stopped.fileAt(webConfig) != web) {
            break;
        }
    }
    FakeDisk disk;
    layWithEarlierBackup(disk);
    stoppedRun(disk, applying, stop);
    ASSERT_TRUE(disk.fileAt(journalPath));
    const std::size_t from = disk.opens().size();
    const RunTold run = runOn(disk, release);
    EXPECT_TRUE(run.messages.empty());
    EXPECT_EQ(disk.fileAt(webConfig), web);
    expectEveryOpenBelowTheLock(disk, from);
}

TEST(RunSequence, AStoppedUndoingIsTakenUpAgainByTheRunAfterIt)
{
    const Listing expected = afterOneRun(applying);
    int stoppedTwice = 0;
    // Stops of the first run that leave a journal with digests, some with the
    // configuration files replaced, some not; each undoing stopped at every
    // step in turn.
    for (const int first : {40, 70, 90}) {
        for (int second = 1;; ++second) {
            SCOPED_TRACE("stopped at step " + std::to_string(first) + ", then at step " +
                         std::to_string(second));
            FakeDisk disk;
            layWithEarlierBackup(disk);
            ASSERT_TRUE(stoppedRun(disk, applying, first));
            if (!stoppedRun(disk, applying, second)) {
                break;
            }
            // Stopped once its own run was done.
            if (!disk.fileAt(journalPath) && disk.everythingIn("D:") == expected) {
                continue;
            }
            ++stoppedTwice;
            const RunTold run = runOn(disk, applying);
            EXPECT_EQ(run.status, 0);
            EXPECT_EQ(differences(expected, disk.everythingIn("D:")), "");
        }
    }
    EXPECT_GT(stoppedTwice, 100);
}

TEST(RunSequence, UndoingMeetsAFileChangedSinceTheStopAndLeavesEverythingAlone)
{
    const struct {
        const char* name;
        // The state of a stopped run to change a file in.
        bool (*stoppedHere)(const FakeDisk& disk);
        const char* file;
        const char* path;
        const char* expected;
    } cases[] = {
        {"a configuration file that held its result",
         [](const FakeDisk& disk) { return disk.fileAt(webConfig) != web; }, webConfig,
         R"(D:\Inetpub\wwwroot\TLX\webconfig.xml)",
         "not the configuration file as it was before the stopped run, or that run's result"},
        {"the backup that a configuration file is brought back from",
         [](const FakeDisk& disk) { return disk.fileAt(webConfig) != web; }, webBackup,
         R"(D:\Inetpub\wwwroot\TLX\webconfig.xml.bak)",
         "not the configuration file as it was before the stopped run, which webconfig.xml "
         "holds the result of"},
        {"an earlier backup's copy that is to be brought back",
         [](const FakeDisk& disk) { return disk.fileAt(webBackup) == web; },
         "D:/Inetpub/wwwroot/TLX/webconfig.xml.bak.old",
         R"(D:\Inetpub\wwwroot\TLX\webconfig.xml.bak.old)",
         "not the webconfig.xml.bak from before the stopped run"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeDisk disk;
        layWithEarlierBackup(disk);
        int stop = 1;
        while (stoppedRun(disk, applying, stop) && !c.stoppedHere(disk)) {
            disk = FakeDisk();
            layWithEarlierBackup(disk);
            ++stop;
        }
        ASSERT_TRUE(c.stoppedHere(disk) && disk.fileAt(journalPath));
        disk.addFile(c.file, "changed by hand");
        const Listing before = disk.everythingIn("D:");
        const RunTold run = runOn(disk, applying);
        EXPECT_EQ(run.status, 74);
        ASSERT_EQ(run.messages.size(), 1U);
        EXPECT_EQ(run.messages[0].rfind(
                      std::string("confpatch: ") + c.path + ": holds 15 bytes with SHA-256 ", 0),
                  0U)
            << run.messages[0];
        EXPECT_NE(run.messages[0].find(c.expected), std::string::npos) << run.messages[0];
        // Then what became of the stopped run, which is left for a person.
        const std::string leftAlone =
            ": the stopped run is not undone and nothing was done; the journal stays, and says "
            "what that run did";
        const std::string& told = run.messages[0];
        EXPECT_EQ(told.substr(told.size() - std::min(told.size(), leftAlone.size())), leftAlone)
            << told;
        EXPECT_EQ(differences(before, disk.everythingIn("D:")), "");
    }
}

TEST(RunSequence, WhatStandsInTheInetpubFolderCanKeepARunFromStarting)
{
    const struct {
        const char* name;
        void (*lay)(FakeDisk& disk);
        int status;
        std::string message;
    } cases[] = {
        {"a link at the lock file's name",
         [](FakeDisk& disk) { disk.addLink("D:/Inetpub/confpatch.lock"); }, 73,
         R"(confpatch: D:\Inetpub\confpatch.lock: a link, a folder or a file with other names )"
         "stands at the name of the lock file"},
        {"a folder at the lock file's name",
         [](FakeDisk& disk) { disk.addFolder("D:/Inetpub/confpatch.lock"); }, 73,
         R"(confpatch: D:\Inetpub\confpatch.lock: a link, a folder)"},
        {"a second name of a configuration file at the lock file's name",
         [](FakeDisk& disk) { disk.addSecondName("D:/Inetpub/confpatch.lock", webConfig); }, 73,
         R"(confpatch: D:\Inetpub\confpatch.lock: a link, a folder)"},
        {"a link at the journal's name", [](FakeDisk& disk) { disk.addLink(journalPath); }, 73,
         R"(confpatch: D:\Inetpub\confpatch.journal: a link, a folder or a file with other )"
         "names stands at the journal's name"},
        {"a journal that names another file",
         [](FakeDisk& disk) {
             disk.addFile(journalPath, "confpatch journal 1\npair ..\\..\\boot.ini output5.txt\n");
         },
         74,
         R"(confpatch: D:\Inetpub\confpatch.journal: the journal of a stopped run can't be )"
         "read as one"},
        {"a journal of another kind", [](FakeDisk& disk) { disk.addFile(journalPath, "hello\n"); },
         74,
         R"(confpatch: D:\Inetpub\confpatch.journal: the journal of a stopped run can't be )"
         "read as one"},
    };
    for (const auto& c : cases) {
        for (const auto& words : {applying, release}) {
            SCOPED_TRACE(std::string(c.name) + (words == applying ? ", --apply" : ""));
            FakeDisk disk;
            layInstallation(disk);
            // The lock file, as the runs before left it.
            disk.addFile("D:/Inetpub/confpatch.lock", "");
            c.lay(disk);
            const Listing before = disk.everythingIn("D:");
            const RunTold run = runOn(disk, words);
            EXPECT_EQ(run.status, c.status);
            ASSERT_EQ(run.messages.size(), 1U);
            EXPECT_EQ(run.messages[0].rfind(c.message, 0), 0U) << run.messages[0];
            EXPECT_EQ(differences(before, disk.everythingIn("D:")), "");
        }
    }
}

TEST(RunSequence, ARunThatFindsTheLockHeldTouchesNothing)
{
    for (const auto& words : {applying, release}) {
        SCOPED_TRACE(words == applying ? "--apply" : "results beside");
        FakeDisk disk;
        layInstallation(disk);
        // Another run, on the same disk, holds the lock.
        const Opened<Folder> root = disk.openRoot("D:");
        const Opened<Folder> inetpub = disk.openFolder(root.handle, "Inetpub");
        Opened<FileHandle> other = disk.openLock(inetpub.handle, "confpatch.lock");
        ASSERT_TRUE(other.ok());
        const Listing before = disk.everythingIn("D:");
        std::ostringstream told;
        EXPECT_EQ(runSequence(readCommandLine(words).request, disk, told), 75);
        EXPECT_EQ(told.str(), "confpatch: D:\\Inetpub: another run of confpatch is patching "
                              "this installation: nothing was done; run again once it has "
                              "ended\n");
        EXPECT_EQ(differences(before, disk.everythingIn("D:")), "");
        // Once the other run has ended, the lock is free.
        other.handle.close();
        EXPECT_EQ(runOn(disk, words).status, words == applying ? 0 : 1);
    }
}

}  // namespace
