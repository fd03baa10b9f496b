// Putting results in place of their configuration files: all or nothing, with
// a backup of each, and nothing lost at whatever step a run fails or stops.

#include "apply/put_in_place.h"
#include "disk/fake_disk.h"
#include "pair/file_pair.h"
#include "text/line_reader.h"
#include "text/line_writer.h"

#include "apply/pairs.h"

#include <gtest/gtest.h>

#include <istream>
#include <optional>
#include <string>
#include <vector>

namespace {

// Paths as the fake disk names them, with forward slashes; failures report the same files with
// backslashes, as the expectations below show.
constexpr const char* webFolder = "D:/Inetpub/wwwroot/TLX";
constexpr const char* dbFolder = "D:/Inetpub/DbServices";
constexpr const char* webConfig = "D:/Inetpub/wwwroot/TLX/webconfig.xml";
constexpr const char* dbConfig = "D:/Inetpub/DbServices/DbConfig.xml";
constexpr const char* webBackup = "D:/Inetpub/wwwroot/TLX/webconfig.xml.bak";
constexpr const char* dbBackup = "D:/Inetpub/DbServices/DbConfig.xml.bak";

// Writes each line with "patched " before it.
int patchLines(LineReader& config, std::ostream& result, Refusals& /*refusals*/)
{
    LineWriter writer(result);
    forEachLine(config, [&](const std::string& line, std::size_t /*lineNumber*/) {
        // LineWriter ends each line in CR LF, so the file "web" becomes "patched web\r\n", the
        // content the applied checks expect.
        writer.writeLine({"patched ", line});
    });
    return 0;
}

// Opens and rewrites both pairs, as a run that puts its results in place
// does.
std::vector<FilePair> writtenOn(FakeDisk& disk)
{
    std::vector<FilePair> written;
    for (const PairPlace* files : {&webPair, &dbPair}) {
        // Drive D, with the first folder opened for each pair. Any failure in opening or rewriting
        // fails the test, and only pairs that opened are kept, moved into the vector that is
        // returned.
        PairOpening opening =
            openPair(Installation{disk, 'D', openFirstFolder(disk, 'D', *files), false}, *files);
        EXPECT_TRUE(opening.failures.empty());
        if (opening.pair) {
            opening.pair->rewrite(patchLines, 0, opening.failures);
            EXPECT_TRUE(opening.failures.empty());
            written.push_back(std::move(*opening.pair));
        }
    }
    return written;
}

// A drive with both configuration files, the database one readable by its
// owner alone, and an earlier backup of the web configuration.
void layDrive(FakeDisk& disk)
{
    // The database file's 0600 lets the tests check that the result and the new backup take the
    // configuration's mode; webconfig.xml.bak starts as an older backup that a good run replaces.
    disk.addFile(webConfig, "web", 0644);
    disk.addFile(webBackup, "web before", 0644);
    disk.addFile(dbConfig, "db", 0600);
}

// The journal of a run, in the drive's Inetpub folder.
Journal journalOn(FakeDisk& disk)
{
    // Opens the root of D: and then Inetpub, and gives the journal that folder's handle together
    // with its backslash path.
    const Opened<Folder> root = disk.openRoot("D:");
    return Journal(disk, disk.openFolder(root.handle, "Inetpub").handle, R"(D:\Inetpub)");
}

// One release for every run, so the receipt read back can be compared with it.
const ReleaseWords release = releaseWordsOf("e", "en,de", "en", "2.1.4");

// Rewrites both pairs and puts their results in place; the failures.
Failures applyOn(FakeDisk& disk)
{
    // Both results are written before the journal and the receipt are set up; putResultsInPlace
    // then puts both of them in place in one call.
    std::vector<FilePair> written = writtenOn(disk);
    Journal journal = journalOn(disk);
    const Opened<Folder> root = disk.openRoot("D:");
    ReceiptPlace receipt(disk, disk.openFolder(root.handle, "Inetpub").handle, R"(D:\Inetpub)");
    return putResultsInPlace(disk, written, journal, receipt, release);
}

using Names = std::vector<std::string>;

// The drive as layDrive laid it: no result, .tmp or .old names left in either folder, no journal
// or receipt in Inetpub, and the database file still 0600.
void expectAsBefore(const FakeDisk& disk)
{
    EXPECT_EQ(disk.fileAt(webConfig), "web");
    EXPECT_EQ(disk.fileAt(webBackup), "web before");
    EXPECT_EQ(disk.fileAt(dbConfig), "db");
    EXPECT_EQ(disk.modeAt(dbConfig), 0600U);
    EXPECT_EQ(disk.namesIn(webFolder), (Names{"webconfig.xml", "webconfig.xml.bak"}));
    EXPECT_EQ(disk.namesIn(dbFolder), (Names{"DbConfig.xml"}));
    EXPECT_EQ(disk.namesIn("D:/Inetpub"), (Names{"DbServices", "wwwroot"}));
}

// After a good run each configuration holds its result, each .bak holds the configuration as it
// was (the older web backup is gone), both database files keep 0600, and of the run's own files
// only confpatch.applied is left in Inetpub.
void expectApplied(const FakeDisk& disk)
{
    EXPECT_EQ(disk.fileAt(webConfig), "patched web\r\n");
    EXPECT_EQ(disk.fileAt(webBackup), "web");
    EXPECT_EQ(disk.fileAt(dbConfig), "patched db\r\n");
    EXPECT_EQ(disk.fileAt(dbBackup), "db");
    EXPECT_EQ(disk.modeAt(dbConfig), 0600U);
    EXPECT_EQ(disk.modeAt(dbBackup), 0600U);
    EXPECT_EQ(disk.namesIn(webFolder), (Names{"webconfig.xml", "webconfig.xml.bak"}));
    EXPECT_EQ(disk.namesIn(dbFolder), (Names{"DbConfig.xml", "DbConfig.xml.bak"}));
    EXPECT_EQ(disk.namesIn("D:/Inetpub"), (Names{"DbServices", "confpatch.applied", "wwwroot"}));
}

TEST(PutInPlace, ResultsTakeTheConfigurationsPlacesAndTheirPermissions)
{
    FakeDisk disk;
    layDrive(disk);
    // A good run reports no failure at all and leaves no file open.
    EXPECT_TRUE(applyOn(disk).empty());
    expectApplied(disk);
    EXPECT_TRUE(disk.allFilesClosed());
    // The receipt names the release and what each file held before and after.
    const std::optional<std::string> receipt = disk.fileAt("D:/Inetpub/confpatch.applied");
    ASSERT_TRUE(receipt);
    const std::optional<Receipt> read = readReceiptText(*receipt, {webPair, dbPair});
    ASSERT_TRUE(read) << *receipt;
    EXPECT_EQ(read->release, release);
    ASSERT_EQ(read->files.size(), 2U);
    // Sizes and digests are of the bytes before and after: "web" is 3 bytes, and "patched db\r\n"
    // is 7 + 1 + 2 + 2 = 12.
    EXPECT_EQ(read->files[0].original.size, 3U);
    EXPECT_EQ(read->files[0].original.digest, sha256Of("web"));
    EXPECT_EQ(read->files[0].result.digest, sha256Of("patched web\r\n"));
    EXPECT_EQ(read->files[1].result.size, 12U);
}

TEST(PutInPlace, AStepThatFailsLeavesEverythingAsItWas)
{
    // Each case fails one disk step on the named file and expects exactly one writeFailed failure
    // whose text names that step, a drive left as layDrive laid it, and every file closed. This
    // holds even for the late cases, after the web configuration was already renamed into place or
    // while the receipt is written, so a failure there must undo the replacements already made.
    const struct {
        const char* name;
        DiskStep step;
        const char* file;
        const char* told;
        // Steps of the kind to let pass first: the journal's folder is
        // forced to the disk before any pair's is.
        int skip = 0;
    } cases[] = {
        {"writing the journal", DiskStep::createFile, "confpatch.journal.tmp",
         "writing the journal failed"},
        {"forcing the journal to the disk", DiskStep::flush, "confpatch.journal.tmp",
         "writing the journal failed"},
        {"clearing the names of a stopped run's backups", DiskStep::openExisting,
         "webconfig.xml.bak.tmp",
         "removing what a stopped run left (webconfig.xml.bak.tmp or webconfig.xml.bak.old)"},
        {"copying the web configuration", DiskStep::copy, "webconfig.xml.bak.tmp",
         "copying the configuration file to webconfig.xml.bak.tmp"},
        {"copying the database configuration", DiskStep::copy, "DbConfig.xml.bak.tmp",
         "copying the configuration file to DbConfig.xml.bak.tmp"},
        {"keeping the earlier backup", DiskStep::copy, "webconfig.xml.bak.old",
         "keeping the earlier webconfig.xml.bak as webconfig.xml.bak.old"},
        {"giving the new backup its owner", DiskStep::matchAccess, "webconfig.xml.bak.tmp",
         "giving webconfig.xml.bak.tmp the configuration file's owner and mode"},
        {"giving the result its owner", DiskStep::matchAccess, "output2.txt",
         "giving the result the configuration file's owner and mode"},
        {"forcing the result to the disk", DiskStep::flush, "output5.txt",
         "forcing the result and webconfig.xml.bak.tmp to the disk"},
        {"renaming the database backup", DiskStep::rename, "DbConfig.xml.bak.tmp",
         "renaming DbConfig.xml.bak.tmp to DbConfig.xml.bak"},
        {"replacing the web configuration", DiskStep::rename, "output5.txt",
         "renaming the result output5.txt to webconfig.xml"},
        {"replacing the database configuration, the web one already replaced", DiskStep::rename,
         "output2.txt", "renaming the result output2.txt to DbConfig.xml"},
        {"forcing the names to the disk", DiskStep::flushFolder, "",
         "forcing the folder's names to the disk", 1},
        {"writing the receipt", DiskStep::createFile, "confpatch.applied.tmp",
         "writing the receipt of this run failed"},
        {"forcing the receipt to the disk", DiskStep::flush, "confpatch.applied.tmp",
         "writing the receipt of this run failed"},
        {"renaming the receipt", DiskStep::rename, "confpatch.applied.tmp",
         "writing the receipt of this run failed"},
    };
    // A fresh disk for each case, so that one case's failed step and partial work can't reach the
    // next.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeDisk disk;
        layDrive(disk);
        disk.failStep(c.step, c.file, DiskError::failed, c.skip);
        const Failures failures = applyOn(disk);
        // The told text is looked for inside the message, so a message may say more, but it must
        // name that file and step.
        ASSERT_EQ(failures.size(), 1U);
        EXPECT_EQ(failures[0].kind, FailureKind::writeFailed);
        EXPECT_NE(failures[0].what.find(c.told), std::string::npos) << failures[0].what;
        expectAsBefore(disk);
        EXPECT_TRUE(disk.allFilesClosed());
    }
}

// A link where the web backup or its .tmp name would go gives one failure on the web
// configuration's path. The link stays, neither configuration changes, and the database folder
// gets no backup, so the database pair is not put in place either.
TEST(PutInPlace, ALinkAtABackupsNameChangesNothing)
{
    for (const char* name : {webBackup, "D:/Inetpub/wwwroot/TLX/webconfig.xml.bak.tmp"}) {
        SCOPED_TRACE(name);
        FakeDisk disk;
        disk.addFile(webConfig, "web");
        disk.addLink(name);
        disk.addFile(dbConfig, "db", 0600);
        const Failures failures = applyOn(disk);
        ASSERT_EQ(failures.size(), 1U);
        EXPECT_EQ(failures[0].path, R"(D:\Inetpub\wwwroot\TLX\webconfig.xml)");
        EXPECT_EQ(disk.fileAt(webConfig), "web");
        EXPECT_EQ(disk.fileAt(dbConfig), "db");
        EXPECT_TRUE(disk.linkAt(name));
        EXPECT_EQ(disk.namesIn(dbFolder), (Names{"DbConfig.xml"}));
    }
}

// Replacing the database configuration fails after the web one was replaced, and the rename of
// webconfig.xml.bak that would undo it fails too. The second failure must then say which name
// holds which content and which rename undoes it, and the disk is left in exactly that state.
TEST(PutInPlace, UndoingThatFailsTooSaysWhichNameHoldsWhat)
{
    FakeDisk disk;
    layDrive(disk);
    // The database configuration can't be replaced, and the web one can't be
    // put back.
    disk.failStep(DiskStep::rename, "output2.txt");
    disk.failStep(DiskStep::rename, "webconfig.xml.bak");
    const Failures failures = applyOn(disk);
    ASSERT_EQ(failures.size(), 2U);
    EXPECT_EQ(failures[1].path, R"(D:\Inetpub\wwwroot\TLX\webconfig.xml)");
    EXPECT_EQ(failures[1].what,
              "undoing failed too: webconfig.xml holds the result and webconfig.xml.bak the "
              "configuration file as it was: rename webconfig.xml.bak to webconfig.xml to undo");
    EXPECT_EQ(disk.fileAt(webConfig), "patched web\r\n");
    EXPECT_EQ(disk.fileAt(webBackup), "web");
    EXPECT_EQ(disk.fileAt(dbConfig), "db");
}

// Stops the disk at step 1, then 2, and so on; DiskStopped stands for the process ending there.
// Whatever the step, each configuration must hold either its old content or its result, and each
// backup the previous or the new one. A second run on the same disk must then succeed and leave
// only the configurations and their backups.
TEST(PutInPlace, ARunStoppedAtAnyStepLosesNothingAndTheNextRunRecovers)
{
    // Every step of the disk in turn, until a run is no longer stopped.
    for (int stop = 1;; ++stop) {
        SCOPED_TRACE("stopped at step " + std::to_string(stop));
        FakeDisk disk;
        layDrive(disk);
        disk.stopAtStep(stop);
        try {
            applyOn(disk);
        } catch (const DiskStopped&) {
            const auto web = disk.fileAt(webConfig);
            const auto db = disk.fileAt(dbConfig);
            EXPECT_TRUE(web == "web" || web == "patched web\r\n") << web.value_or("(missing)");
            EXPECT_TRUE(db == "db" || db == "patched db\r\n") << db.value_or("(missing)");
            const auto webBak = disk.fileAt(webBackup);
            EXPECT_TRUE(webBak == "web before" || webBak == "web") << webBak.value_or("(none)");
            const auto dbBak = disk.fileAt(dbBackup);
            EXPECT_TRUE(!dbBak || dbBak == "db") << *dbBak;

            // The next run starts from what is there, and leaves nothing
            // behind.
            FakeDisk& next = disk;
            // With the stop set to 0 the second run is expected to go through to its end, with no
            // failure.
            next.stopAtStep(0);
            EXPECT_TRUE(applyOn(next).empty());
            EXPECT_EQ(next.namesIn(webFolder), (Names{"webconfig.xml", "webconfig.xml.bak"}));
            EXPECT_EQ(next.namesIn(dbFolder), (Names{"DbConfig.xml", "DbConfig.xml.bak"}));
            continue;
        }
        expectApplied(disk);
        // The first stop number that a run gets through ends the loop; it must be above 20, so
        // more than 20 stop points were each tried.
        EXPECT_GT(stop, 20);
        break;
    }
}

// Taking the results away removes the written results by their handles. The one removal that fails
// gives one failure on that result's backslash path and leaves that file, while the other result
// is removed and the configurations and backups are untouched, with every file closed.
TEST(TakeResultsAway, RemovesTheResultsByHandle)
{
    FakeDisk disk;
    layDrive(disk);
    std::vector<FilePair> written = writtenOn(disk);
    disk.failStep(DiskStep::remove, "output2.txt");
    Journal journal = journalOn(disk);
    const Failures failures = takeResultsAway(disk, written, journal);
    ASSERT_EQ(failures.size(), 1U);
    EXPECT_EQ(failures[0].path, R"(D:\Inetpub\DbServices\output2.txt)");
    EXPECT_EQ(disk.namesIn(webFolder), (Names{"webconfig.xml", "webconfig.xml.bak"}));
    EXPECT_EQ(disk.namesIn(dbFolder), (Names{"DbConfig.xml", "output2.txt"}));
    EXPECT_TRUE(disk.allFilesClosed());
}

}  // namespace
