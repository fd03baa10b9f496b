#include "apply/stopped_run.h"

#include "apply/journal.h"
#include "apply/receipt.h"
#include "apply/sha256.h"
#include "apply/steps.h"
#include "apply/undo_applied.h"
#include "report/messages.h"

#include <optional>
#include <string>

namespace {

// A file found at a name, held open, and what it holds; `held` is none when
// nothing stands at the name.
struct Found {
    FileHandle file;
    std::optional<FileDigest> held;
};

// One entry of the journal as found on the disk: where its pair's files
// stand, what stands there, and the steps of `pairSteps` that the stopped run
// took and that are undone.
struct FoundEntry {
    const JournalEntry* entry = nullptr;
    Folder folder;
    std::string folderPath;
    StepNames names;
    Found configFile, backupFile, oldBackupFile;
    StepsTaken toUndo;
};

class Undoing {
public:
    Undoing(Disk& disk, char drive) : disk_(disk), drive_(drive) {}

    std::string named(const FoundEntry& pair, const std::string& name) const
    {
        return namedPath(drive_, pair.folderPath + "\\" + name);
    }

    // What stands at `name`, read through; a failure when it can't be.
    std::optional<Failure> find(const FoundEntry& pair, const std::string& name, Found& found)
    {
        Opened<FileHandle> opened = disk_.openExisting(pair.folder, name);
        if (opened.error == DiskError::missing) {
            return std::nullopt;
        }
        if (opened.ok()) {
            found.held = digestOfFile(opened.handle);
            found.file = std::move(opened.handle);
        }
        if (!found.held) {
            return undoFailure(named(pair, name),
                               message::undoLeftAloneFor(message::unreadableForUndo));
        }
        return std::nullopt;
    }

    // The failure of a file that holds something other than `expected`.
    Failure unexpected(const FoundEntry& pair, const std::string& name, const Found& found,
                       const std::string& expected) const
    {
        return undoFailure(named(pair, name),
                           found.held
                               ? message::heldInstead(found.held->size, hexOf(found.held->digest),
                                                      expected, message::undoLeftAlone)
                               : message::missingInstead(expected, message::undoLeftAlone));
    }

    Failures plan(FoundEntry& pair);
    std::optional<std::string> act(FoundEntry& pair);

private:
    Failures planBackup(FoundEntry& pair, const JournalDigests& digests) const;
    std::optional<std::string> removeLeftover(FoundEntry& pair, const std::string& name);
    std::optional<std::string> undoStep(FoundEntry& pair, const StepRow& row);

    Disk& disk_;
    char drive_;
};

bool holds(const Found& found, const Sha256Digest& digest)
{
    return found.held && found.held->digest == digest;
}

Failures Undoing::plan(FoundEntry& pair)
{
    Failures failures;
    if (std::optional<Failure> failure = find(pair, pair.names.config, pair.configFile)) {
        failures.push_back(*failure);
    }
    // A pair without digests: the run had not come to its configuration
    // file, and only its result is to be removed.
    if (!pair.entry->digests) {
        return failures;
    }
    for (auto [name, found] : {std::pair{&pair.names.backup, &pair.backupFile},
                               std::pair{&pair.names.oldBackup, &pair.oldBackupFile}}) {
        if (std::optional<Failure> failure = find(pair, *name, *found)) {
            failures.push_back(*failure);
        }
    }
    if (!failures.empty()) {
        return failures;
    }
    const JournalDigests& digests = *pair.entry->digests;
    if (holds(pair.configFile, digests.result) && !holds(pair.configFile, digests.config)) {
        pair.toUndo.add(Step::replaceConfig);
        if (!holds(pair.backupFile, digests.config)) {
            return {unexpected(pair, pair.names.backup, pair.backupFile,
                               message::configToBringBack(pair.names.config))};
        }
    } else if (!holds(pair.configFile, digests.config)) {
        return {unexpected(pair, pair.names.config, pair.configFile, message::configOrResult())};
    }
    return planBackup(pair, digests);
}

// Step 2: what becomes of NAME.bak and its old backup.
Failures Undoing::planBackup(FoundEntry& pair, const JournalDigests& digests) const
{
    // NAME.bak as it stands once the configuration file is brought back.
    const bool backupThere = pair.backupFile.held && !pair.toUndo.has(Step::replaceConfig);
    const bool oldThere = pair.oldBackupFile.held.has_value();
    if (backupThere && digests.backup && holds(pair.backupFile, *digests.backup)) {
        // Never replaced: an old backup beside it is a copy that the run
        // may have left half made.
        if (oldThere) {
            pair.toUndo.add(Step::keepEarlierBackup);
        }
        return {};
    }
    if (backupThere && !holds(pair.backupFile, digests.config)) {
        return {unexpected(pair, pair.names.backup, pair.backupFile,
                           digests.backup ? message::backupOrConfig(pair.names.backup)
                                          : std::string(message::configCopiedHere))};
    }
    // NAME.bak is the run's copy of the configuration file, or gone.
    if (!digests.backup) {
        // There was no NAME.bak before: the run's goes, and an old backup
        // that something else left with it.
        if (backupThere) {
            pair.toUndo.add(Step::replaceBackup);
        }
        if (oldThere) {
            pair.toUndo.add(Step::keepEarlierBackup);
        }
    } else if (oldThere) {
        if (!holds(pair.oldBackupFile, *digests.backup)) {
            return {unexpected(pair, pair.names.oldBackup, pair.oldBackupFile,
                               message::backupToBringBack(pair.names.backup))};
        }
        pair.toUndo.add(Step::replaceBackup);
    }
    // Else the run had removed its copy of the earlier NAME.bak already, in
    // its last steps: NAME.bak holds the configuration file as it was.
    return {};
}

std::optional<std::string> Undoing::removeLeftover(FoundEntry& pair, const std::string& name)
{
    if (removeIfThere(disk_, pair.folder, name)) {
        return std::nullopt;
    }
    return message::removing(name);
}

std::optional<std::string> Undoing::undoStep(FoundEntry& pair, const StepRow& row)
{
    const std::string& made = nameOf(pair.names, row.makes);
    switch (row.step) {
    case Step::replaceConfig:
        // NAME.bak holds the configuration file as it was. Windows replaces
        // no file that is open.
        pair.configFile.file.close();
        if (disk_.rename(pair.folder, pair.backupFile.file.file(), pair.names.backup, made) !=
            DiskError::none) {
            return message::bringingBack(made, pair.names.backup);
        }
        pair.backupFile.file.close();
        break;
    case Step::replaceBackup:
        if (!pair.entry->digests->backup) {
            if (disk_.remove(pair.folder, pair.backupFile.file.file(), made) != DiskError::none) {
                return message::removingMadeByRun(made);
            }
            break;
        }
        pair.backupFile.file.close();
        if (disk_.rename(pair.folder, pair.oldBackupFile.file.file(), pair.names.oldBackup, made) !=
            DiskError::none) {
            return message::bringingBack(made, pair.names.oldBackup);
        }
        break;
    case Step::keepEarlierBackup:
        if (disk_.remove(pair.folder, pair.oldBackupFile.file.file(), made) != DiskError::none) {
            return message::removing(made);
        }
        break;
    default:
        break;
    }
    return std::nullopt;
}

std::optional<std::string> Undoing::act(FoundEntry& pair)
{
    // The steps that the stopped run took, the last first.
    for (auto row = std::rbegin(pairSteps); row != std::rend(pairSteps); ++row) {
        if (pair.toUndo.has(row->step)) {
            if (std::optional<std::string> failed = undoStep(pair, *row)) {
                return failed;
            }
        }
    }
    // What the run left: its copy of the configuration file, and its result.
    for (const std::string* leftover : {&pair.names.newBackup, &pair.names.result}) {
        if (std::optional<std::string> failed = removeLeftover(pair, *leftover)) {
            return failed;
        }
    }
    if (disk_.flushFolder(pair.folder) != DiskError::none) {
        return message::forcingNamesIn(namedPath(drive_, pair.folderPath));
    }
    return std::nullopt;
}

// The pair's folder, opened from the held Inetpub folder down; none when it
// is not there (that part is not installed), a failure when it can't be
// opened.
std::optional<Failure> openFolderOf(Disk& disk, const RunLock& lock, char drive, FoundEntry& pair,
                                    bool& there)
{
    const std::string_view place = pair.entry->place.config;
    pair.folderPath = std::string(folderOfPath(place));
    const FolderOnTheWay folder = ::openFolderOf(disk, lock.first, pair.entry->place);
    there = folder.folder.has_value();
    if (folder.error != DiskError::none) {
        return undoFailure(namedPath(drive, folder.failedAt),
                           message::undoLeftAloneFor(message::folderUnopenable));
    }
    if (there) {
        pair.folder = *folder.folder;
    }
    return std::nullopt;
}

FoundEntry foundEntryOf(const JournalEntry& entry)
{
    FoundEntry pair;
    pair.entry = &entry;
    pair.names = stepNamesOf(nameInFolder(entry.place.config), nameInFolder(entry.place.result));
    return pair;
}

// Plans every pair of the journal, the pairs not installed left out.
Failures planAll(Disk& disk, const RunLock& lock, char drive,
                 const std::vector<JournalEntry>& entries, std::vector<FoundEntry>& pairs)
{
    Undoing undoing(disk, drive);
    Failures failures;
    for (const JournalEntry& entry : entries) {
        FoundEntry pair = foundEntryOf(entry);
        bool there = false;
        if (std::optional<Failure> failure = openFolderOf(disk, lock, drive, pair, there)) {
            failures.push_back(*failure);
            continue;
        }
        if (!there) {
            continue;
        }
        const Failures found = undoing.plan(pair);
        failures.insert(failures.end(), found.begin(), found.end());
        // A pair without digests whose configuration file is not there was
        // not touched: its part is not installed.
        if (pair.entry->digests || pair.configFile.held) {
            pairs.push_back(std::move(pair));
        }
    }
    return failures;
}

Failures removeJournal(Disk& disk, Folder folder, const FileHandle& journal,
                       const std::string& named)
{
    if (disk.remove(folder, journal.file(), journalName) != DiskError::none ||
        disk.flushFolder(folder) != DiskError::none) {
        return {undoFailure(named, message::undoFailedWhile(message::removingJournal))};
    }
    return {};
}

}  // namespace

Failures undoStoppedRun(Disk& disk, const RunLock& lock, char drive,
                        const std::vector<PairPlace>& known)
{
    if (!lock.first.folder) {
        return {};
    }
    const Folder folder = *lock.first.folder;
    const std::string named = lock.first.named + "\\" + std::string(journalName);
    // A journal that a stopped run left half written: that run had changed
    // nothing that its journal before, if any, does not name.
    if (!removeIfThere(disk, folder, newJournalName)) {
        return {undoFailure(lock.first.named + "\\" + std::string(newJournalName),
                            message::undoFailedWhile(message::removingIt))};
    }
    Opened<FileHandle> journal = disk.openExisting(folder, journalName);
    if (journal.error == DiskError::missing) {
        return {};
    }
    if (!journal.ok()) {
        return {{FailureKind::notCreated, named, 0, std::string(message::journalIsNoFile)}};
    }
    const std::optional<std::string> text = smallTextOf(journal.handle, longestJournal);
    // An undo that was stopped is finished: the originals are all in
    // NAME.bak, and the undo was asked for.
    if (text && isUndoJournal(*text)) {
        if (Failures failures = finishStoppedUndo(disk, lock, drive, known, *text);
            !failures.empty()) {
            return failures;
        }
        return removeJournal(disk, folder, journal.handle, named);
    }
    const std::optional<std::vector<JournalEntry>> entries =
        text ? readJournalText(*text, known) : std::nullopt;
    if (!entries) {
        return {undoFailure(named, std::string(message::journalUnreadable))};
    }
    std::vector<FoundEntry> pairs;
    if (Failures failures = planAll(disk, lock, drive, *entries, pairs); !failures.empty()) {
        return failures;
    }
    Undoing undoing(disk, drive);
    for (FoundEntry& pair : pairs) {
        if (const std::optional<std::string> failed = undoing.act(pair)) {
            return {undoFailure(named, message::undoFailedWhile(*failed))};
        }
    }
    // The receipt that the stopped run wrote, or the earlier one that it was
    // to remove: the run is undone, and leaves none.
    if (!ReceiptPlace(disk, folder, lock.first.named).remove().empty()) {
        return {undoFailure(named, message::undoFailedWhile(message::removing(receiptName)))};
    }
    return removeJournal(disk, folder, journal.handle, named);
}
