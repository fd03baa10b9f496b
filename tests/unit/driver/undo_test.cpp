// The receipt of a good run with --apply, and --undo on a disk in memory:
// what is undone, when nothing is, and a stop at any moment.

#include "apply/sha256.h"
#include "driver/run_fixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Differs from the word lists written out below only in the version, 2.1.5 where they have 2.1.4,
// so an undo with these values must not match a receipt left by the usual values.
const std::vector<std::string> otherValues = {"--undo", "e", "en", "en", "2.1.5", "D"};

// The installation before any run, with the lock file that runs leave.
Listing installed()
{
    FakeDisk disk;
    layInstallation(disk);
    // Added because runs leave this lock file behind, so listings taken after a run can be
    // compared with this one without the lock showing up as a difference.
    disk.addFile("D:/Inetpub/confpatch.lock", "");
    return disk.everythingIn("D:");
}

// The installation once undone: each configuration file as it was, and its
// NAME.bak holding it too.
Listing undone()
{
    Listing expected = installed();
    // Each key is a path under the drive without its "D:/" prefix, and each .bak holds the same
    // text as the original it sits beside.
    expected["Inetpub/wwwroot/TLX/webconfig.xml.bak"] = web;
    expected["Inetpub/Skyloom/portal/ServerConfig.xml.bak"] = server;
    expected["Inetpub/DbServices/DbConfig.xml.bak"] = db;
    return expected;
}

// The size of the database configuration's result.
std::size_t dbResultSize()
{
    FakeDisk disk;
    layInstallation(disk);
    // Applies on a disk of its own, so the size is known without touching the disk of the test
    // that asks for it.
    runOn(disk, applying);
    return disk.fileAt(dbConfig)->size();
}

// Every configuration file holds its original; no receipt or journal is left.
void expectOriginalsAndNoReceipt(const FakeDisk& disk)
{
    EXPECT_EQ(disk.fileAt(webConfig), web);
    EXPECT_EQ(disk.fileAt(serverConfig), server);
    EXPECT_EQ(disk.fileAt(dbConfig), db);
    // fileAt yields something that tests false when nothing stands at the path, so these two
    // checks pass only when both the receipt and the journal are gone.
    EXPECT_FALSE(disk.fileAt(receiptPath));
    EXPECT_FALSE(disk.fileAt(journalPath));
}

// An installation after a good run with --apply.
void layApplied(FakeDisk& disk)
{
    layInstallation(disk);
    // Every test built on this helper relies on a receipt being there, so a failed apply is
    // reported here rather than as a puzzling undo result later.
    const RunTold run = runOn(disk, applying);
    ASSERT_EQ(run.status, 0);
    ASSERT_TRUE(disk.fileAt(receiptPath));
}

TEST(Undo, GivesEveryConfigurationItsOriginalBackAndRemovesTheReceipt)
{
    FakeDisk disk;
    layApplied(disk);
    const RunTold run = runOn(disk, undoing);
    EXPECT_EQ(run.status, 0);
    // The streamed message is built only when the check fails, that is when messages is not empty,
    // so reading element 0 stays within the vector.
    EXPECT_TRUE(run.messages.empty()) << run.messages[0];
    EXPECT_EQ(differences(undone(), disk.everythingIn("D:")), "");
    // A second undo finds no receipt.
    const RunTold again = runOn(disk, undoing);
    EXPECT_EQ(again.status, 0);
    EXPECT_TRUE(again.messages.empty());
    EXPECT_EQ(differences(undone(), disk.everythingIn("D:")), "");
}

TEST(Undo, UndoesOnlyTheFilesThatTheRunReplaced)
{
    // No server configuration installed: the receipt names two files.
    FakeDisk disk;
    disk.addFile(webConfig, web);
    // The mode 0600 is checked again after the undo, to show that giving back the original keeps
    // the file's permissions.
    disk.addFile(dbConfig, db, 0600);
    ASSERT_EQ(runOn(disk, applying).status, 0);
    // Written after the apply, so the receipt does not name it; the undo must leave this later
    // content alone.
    disk.addFile(serverConfig, "installed since");
    EXPECT_EQ(runOn(disk, undoing).status, 0);
    EXPECT_EQ(disk.fileAt(webConfig), web);
    EXPECT_EQ(disk.fileAt(dbConfig), db);
    EXPECT_EQ(disk.modeAt(dbConfig), 0600U);
    EXPECT_EQ(disk.fileAt(serverConfig), "installed since");
    EXPECT_FALSE(disk.fileAt(receiptPath));
}

TEST(Undo, WithNothingToUndoTouchesNothing)
{
    // Each case lays a disk with a function pointer, which the captureless lambdas below convert
    // to, and then runs with its own words.
    const struct {
        const char* name;
        void (*lay)(FakeDisk& disk);
        std::vector<std::string> words;
    } cases[] = {
        {"no receipt: never applied",
         [](FakeDisk& disk) {
             layInstallation(disk);
             disk.addFile("D:/Inetpub/confpatch.lock", "");
         },
         undoing},
        {"no Inetpub folder", [](FakeDisk& disk) { disk.addFolder("D:/other"); }, undoing},
        {"a receipt of another version", layApplied, otherValues},
        {"a receipt of other languages", layApplied, {"--undo", "e", "en,de", "en", "2.1.4", "D"}},
        {"a receipt of another edition", layApplied, {"--undo", "x", "en", "en", "2.1.4", "D"}},
        {"on another drive", layApplied, {"--undo", "e", "en", "en", "2.1.4", "E"}},
        // The rollback of a run with --apply that failed must not undo the
        // earlier installation of the same release.
        {"an --apply of the same values that failed since",
         [](FakeDisk& disk) {
             layApplied(disk);
             // A Ctrl-Z with bytes after it: refused.
             disk.addFile(dbConfig, db + "\x1A</Databases>\r\n");
             // The second apply is refused, and the undo that follows must not take this failure's
             // rollback as a reason to undo the earlier good run.
             ASSERT_EQ(runOn(disk, applying).status, 65);
         },
         undoing},
        {"a run without --apply since",
         [](FakeDisk& disk) {
             layApplied(disk);
             // After this undo and the plain run, no receipt of the good run is left, so the final
             // undo has nothing to act on.
             runOn(disk, undoing);
             runOn(disk, release);
         },
         undoing},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeDisk disk;
        c.lay(disk);
        // Taken after laying, so any change the run makes, even creating a lock or a journal,
        // shows up as a difference.
        const Listing before = disk.everythingIn("D:");
        const RunTold run = runOn(disk, c.words);
        EXPECT_EQ(run.status, 0);
        EXPECT_TRUE(run.messages.empty()) << run.messages[0];
        EXPECT_EQ(differences(before, disk.everythingIn("D:")), "");
    }
}

TEST(Undo, AFileChangedSinceTheRunIsNamedAndNothingIsUndone)
{
    // "edited" is 6 characters, which gives the "holds 6 bytes" in the expected text, followed by
    // its own hash as the run reports it.
    const std::string edited = "holds 6 bytes with SHA-256 " + hexOf(sha256Of("edited")) + ", not ";
    const struct {
        const char* name;
        void (*change)(FakeDisk& disk);
        std::string told;
    } cases[] = {
        {"a configuration file edited by hand",
         [](FakeDisk& disk) { disk.addFile(dbConfig, "edited"); },
         R"(confpatch: D:\Inetpub\DbServices\DbConfig.xml: )" + edited +
             "the result that the receipt names (" + std::to_string(dbResultSize()) +
             " bytes with SHA-256 "},
        {"a configuration file removed", [](FakeDisk& disk) { disk.removeAt(webConfig); },
         R"(confpatch: D:\Inetpub\wwwroot\TLX\webconfig.xml: is not there; it should hold the )"
         "result that the receipt names ("},
        {"a backup edited by hand", [](FakeDisk& disk) { disk.addFile(webBackup, "edited"); },
         R"(confpatch: D:\Inetpub\wwwroot\TLX\webconfig.xml.bak: )" + edited +
             "the original of webconfig.xml that the receipt names (" + std::to_string(web.size()) +
             " bytes with SHA-256 " + hexOf(sha256Of(web)) + ")"},
        {"a backup removed", [](FakeDisk& disk) { disk.removeAt(webBackup); },
         R"(confpatch: D:\Inetpub\wwwroot\TLX\webconfig.xml.bak: is not there; it should hold )"
         "the original of webconfig.xml that the receipt names ("},
        {"a link in place of a configuration file",
         [](FakeDisk& disk) {
             // Removed first so the link takes the file's place instead of sitting next to it.
             disk.removeAt(serverConfig);
             disk.addLink(serverConfig);
         },
         R"(confpatch: D:\Inetpub\Skyloom\portal\ServerConfig.xml: can't be read (a link, )"},
        {"a folder of the installation removed",
         [](FakeDisk& disk) { disk.removeAt("D:/Inetpub/DbServices"); },
         R"(confpatch: D:\Inetpub\DbServices\DbConfig.xml: is not there; it should hold the )"
         "result that the receipt names ("},
    };
    // Every message must end with this tail, while the cases above fix only how it begins.
    const std::string tail = ": it was changed since that run, so nothing was undone; the "
                             "receipt stays";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeDisk disk;
        layApplied(disk);
        c.change(disk);
        const Listing before = disk.everythingIn("D:");
        const RunTold run = runOn(disk, undoing);
        EXPECT_EQ(run.status, 74);
        ASSERT_EQ(run.messages.size(), 1U);
        const std::string& told = run.messages[0];
        // rfind with position 0 can only match at the start, so this asserts that told begins with
        // the case's text.
        EXPECT_EQ(told.rfind(c.told, 0), 0U) << told;
        // std::min keeps substr in range when told is shorter than tail; for a 10-character told,
        // substr(0) yields all of told and the comparison fails instead of throwing.
        EXPECT_EQ(told.substr(told.size() - std::min(told.size(), tail.size())), tail) << told;
        // Checks that the refused undo leaves every file, including the receipt, exactly as the
        // change left it.
        EXPECT_EQ(differences(before, disk.everythingIn("D:")), "");
    }
}

// Whether every configuration file holds its original, or every one its
// result: never some of each.
bool allOriginalsOrAllResults(const FakeDisk& disk, const Listing& results)
{
    const bool originals = disk.fileAt(webConfig) == web && disk.fileAt(serverConfig) == server &&
                           disk.fileAt(dbConfig) == db;
    const bool patched =
        disk.fileAt(webConfig) == results.at("Inetpub/wwwroot/TLX/webconfig.xml") &&
        disk.fileAt(serverConfig) == results.at("Inetpub/Skyloom/portal/ServerConfig.xml") &&
        disk.fileAt(dbConfig) == results.at("Inetpub/DbServices/DbConfig.xml");
    // True only when exactly one of the two holds; if neither holds, the configuration files are a
    // mix of originals and results, and the function returns false.
    return originals != patched;
}

TEST(Undo, AnUndoStoppedAtAnyStepIsFinishedByTheNextRun)
{
    FakeDisk applied;
    layApplied(applied);
    // Taken once from a finished apply, so each stopped undo can be compared with the results it
    // would have to give back.
    const Listing results = applied.everythingIn("D:");
    // Then again with --undo, or a run without it, which finishes an undo
    // that had begun and leaves one that had not as it was.
    for (const auto& next : {undoing, release}) {
        SCOPED_TRACE(next == undoing ? "then --undo" : "then without --undo");
        // Declared outside the loop so that the check after the loop can read how far the stops
        // went.
        int stop = 1;
        for (;; ++stop) {
            SCOPED_TRACE("stopped at step " + std::to_string(stop));
            FakeDisk disk;
            layApplied(disk);
            // The loop ends at the first stop for which stoppedRun returns false.
            if (!stoppedRun(disk, undoing, stop)) {
                break;
            }
            // A stop must not leave a file open on the disk, or the next run would start from a
            // state no real process end could give.
            ASSERT_TRUE(disk.allFilesClosed());
            const RunTold run = runOn(disk, next);
            // The run with --undo and the plain run are held to different exit statuses.
            EXPECT_EQ(run.status, next == undoing ? 0 : 1);
            EXPECT_TRUE(run.messages.empty()) << run.messages[0];
            EXPECT_TRUE(allOriginalsOrAllResults(disk, results));
            EXPECT_FALSE(disk.fileAt(journalPath));
            // A further undo ends with the originals.
            EXPECT_EQ(runOn(disk, undoing).status, 0);
            Listing expected = undone();
            if (next == release) {
                // A plain run after a stop that came before the undo began leaves the results in
                // place, so those result files are taken from the disk instead of expected at
                // their original content.
                for (const char* result : {webResult, serverResult, dbResult}) {
                    // substr(3) drops the three-character drive prefix, so "D:/Inetpub/x" becomes
                    // the listing key "Inetpub/x".
                    expected[std::string(result).substr(3)] = *disk.fileAt(result);
                }
            }
            EXPECT_EQ(differences(expected, disk.everythingIn("D:")), "");
        }
        // Every step of reading three pairs and their backups, and of giving
        // them back.
        EXPECT_GT(stop, 40);
    }
}

TEST(Undo, AnApplyStoppedAtAnyStepLeavesNoReceiptToUndo)
{
    for (int stop = 1;; ++stop) {
        SCOPED_TRACE("stopped at step " + std::to_string(stop));
        FakeDisk disk;
        layInstallation(disk);
        // Each pass stops a fresh apply one step later than the last, until stoppedRun returns
        // false.
        if (!stoppedRun(disk, applying, stop)) {
            break;
        }
        // The undo undoes the stopped run first, and then has nothing to
        // undo; or, stopped once it was done, undoes it from its receipt.
        const RunTold run = runOn(disk, undoing);
        EXPECT_EQ(run.status, 0);
        EXPECT_TRUE(run.messages.empty()) << run.messages[0];
        // Whether the apply stopped early or after writing its receipt, the undo must end with the
        // originals and leave neither receipt nor journal.
        expectOriginalsAndNoReceipt(disk);
    }
}

TEST(Undo, AStepThatFails)
{
    const struct {
        const char* name;
        // The step of the disk that is made to fail, matched together with the file name below.
        DiskStep step;
        const char* file;
        const char* told;
        // Whether a configuration file was given back before the failure:
        // then the journal stays, and the next run finishes the undo.
        bool begun;
    } cases[] = {
        {"writing the journal", DiskStep::createFile, "confpatch.journal.tmp",
         R"(confpatch: D:\Inetpub\confpatch.journal: writing the journal failed)", false},
        {"copying a backup", DiskStep::copy, "DbConfig.xml.bak.tmp",
         R"(confpatch: D:\Inetpub\DbServices\DbConfig.xml: undoing the last run with --apply )"
         "failed while copying DbConfig.xml.bak to DbConfig.xml.bak.tmp, so nothing was undone; "
         "the receipt stays",
         false},
        {"forcing a copy to the disk", DiskStep::flush, "ServerConfig.xml.bak.tmp",
         R"(confpatch: D:\Inetpub\Skyloom\portal\ServerConfig.xml: undoing the last run )"
         "with --apply failed while forcing ServerConfig.xml.bak.tmp to the disk, so nothing was "
         "undone; the receipt stays",
         false},
        {"giving a configuration file its original", DiskStep::rename, "DbConfig.xml.bak.tmp",
         R"(confpatch: D:\Inetpub\DbServices\DbConfig.xml: undoing the last run with --apply )"
         "failed while renaming DbConfig.xml.bak.tmp to DbConfig.xml; the journal stays, and the "
         "next run finishes the undo",
         true},
        {"removing the receipt", DiskStep::remove, "confpatch.applied",
         R"(confpatch: D:\Inetpub\confpatch.applied: undoing the last run with --apply failed )"
         "while removing confpatch.applied; the journal stays, and the next run finishes the undo",
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeDisk disk;
        layApplied(disk);
        const Listing before = disk.everythingIn("D:");
        // Only the named step on the named file fails; every other step of the undo proceeds as
        // usual.
        disk.failStep(c.step, c.file);
        const RunTold run = runOn(disk, undoing);
        EXPECT_EQ(run.status, 74);
        ASSERT_EQ(run.messages.size(), 1U);
        EXPECT_EQ(run.messages[0].rfind(c.told, 0), 0U) << run.messages[0];
        // Failures before any configuration file was given back must leave the disk exactly as it
        // was before the undo.
        if (!c.begun) {
            EXPECT_EQ(differences(before, disk.everythingIn("D:")), "");
            continue;
        }
        EXPECT_TRUE(disk.fileAt(journalPath));
        // A plain run, without --undo, is enough to finish the undo that the journal records.
        const RunTold next = runOn(disk, release);
        EXPECT_EQ(next.status, 1);
        EXPECT_TRUE(next.messages.empty()) << next.messages[0];
        expectOriginalsAndNoReceipt(disk);
    }
}

TEST(Undo, WhatStandsAtTheReceiptsName)
{
    const struct {
        const char* name;
        void (*lay)(FakeDisk& disk);
        std::vector<std::string> words;
        int status;
        const char* told;
    } cases[] = {
        {"a link, with --apply", [](FakeDisk& disk) { disk.addLink(receiptPath); }, applying, 73,
         R"(confpatch: D:\Inetpub\confpatch.applied: a link, a folder or a file with other names )"
         "stands at the name of the receipt"},
        {"a folder for a receipt being written, with --apply",
         [](FakeDisk& disk) { disk.addFolder("D:/Inetpub/confpatch.applied.tmp"); }, applying, 73,
         R"(confpatch: D:\Inetpub\confpatch.applied.tmp: a link, a folder)"},
        {"a link, with --undo", [](FakeDisk& disk) { disk.addLink(receiptPath); }, undoing, 74,
         R"(confpatch: D:\Inetpub\confpatch.applied: the receipt can't be read as one)"},
        {"Inetpub a link, with --undo", [](FakeDisk& disk) { disk.addLink("D:/Inetpub"); }, undoing,
         66, R"(confpatch: D:\Inetpub: this folder is a link, a junction or a mount point)"},
        {"a receipt that names another file",
         [](FakeDisk& disk) {
             // The file line names a path that starts with "..", which leads out of Inetpub; the
             // undo must refuse the whole receipt and change nothing.
             disk.addFile(receiptPath, "confpatch receipt 1\nedition e\nlanguages en\n"
                                       "default en\nversion 2.1.4\nfile ..\\boot.ini\n"
                                       "original 1 " +
                                           hexOf(sha256Of("x")) + "\nresult 1 " +
                                           hexOf(sha256Of("y")) + "\n");
         },
         undoing, 74,
         R"(confpatch: D:\Inetpub\confpatch.applied: the receipt can't be read as one)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeDisk disk;
        layInstallation(disk);
        // Added before the listing so a run that creates the lock does not show it as a
        // difference.
        disk.addFile("D:/Inetpub/confpatch.lock", "");
        c.lay(disk);
        const Listing before = disk.everythingIn("D:");
        const RunTold run = runOn(disk, c.words);
        // Each case gives its own status, since the apply and undo refusals are held to different
        // codes.
        EXPECT_EQ(run.status, c.status);
        ASSERT_EQ(run.messages.size(), 1U);
        EXPECT_EQ(run.messages[0].rfind(c.told, 0), 0U) << run.messages[0];
        EXPECT_EQ(differences(before, disk.everythingIn("D:")), "");
    }
    // Without --apply or --undo, a run never acts on a receipt.
    FakeDisk disk;
    layInstallation(disk);
    // A link at the receipt's name, which the apply and undo cases above refuse.
    disk.addLink(receiptPath);
    EXPECT_EQ(runOn(disk, release).status, 1);
    // The plain run leaves the link in place instead of removing or replacing it.
    EXPECT_TRUE(disk.linkAt(receiptPath));
}

}  // namespace
