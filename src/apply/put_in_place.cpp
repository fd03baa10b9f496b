#include "apply/put_in_place.h"

#include "apply/journal.h"
#include "apply/sha256.h"
#include "apply/steps.h"
#include "report/messages.h"

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>

namespace {

// How far one pair got, and the files that its steps made.
struct Placing {
    FilePair* pair = nullptr;
    StepNames names;
    // The files that the steps made, while they are open.
    FileHandle newBackup;
    FileHandle oldBackup;
    // The steps of `pairSteps` that changed a name.
    StepsTaken taken;
    // Set when a step on this pair failed: which step.
    std::string failedStep;
};

Failure placingFailed(const Placing& placing, const std::string& what)
{
    return {FailureKind::writeFailed, placing.pair->namedConfig(), 0, what};
}

// Keeps an earlier NAME.bak as the old backup, if there is one; the failed
// step's name, or "".
std::string keepEarlierBackup(Disk& disk, Placing& placing)
{
    FilePair& pair = *placing.pair;
    const Opened<FileHandle> backup = disk.openExisting(pair.folder(), placing.names.backup);
    if (backup.ok()) {
        Opened<FileHandle> kept =
            disk.copy(backup.handle.file(), pair.folder(), placing.names.oldBackup);
        const bool keptWhole =
            kept.ok() &&
            disk.matchAccess(kept.handle.file(), backup.handle.file()) == DiskError::none;
        placing.oldBackup = std::move(kept.handle);
        if (!keptWhole) {
            return message::keepingEarlier(placing.names.backup, placing.names.oldBackup);
        }
    } else if (backup.error != DiskError::missing) {
        return message::openingEarlier(placing.names.backup);
    }
    return "";
}

std::string clearLeftovers(Disk& disk, Placing& placing)
{
    const Folder folder = placing.pair->folder();
    if (!removeIfThere(disk, folder, placing.names.newBackup) ||
        !removeIfThere(disk, folder, placing.names.oldBackup)) {
        return message::removingLeftovers(placing.names.newBackup, placing.names.oldBackup);
    }
    return "";
}

std::string copyConfig(Disk& disk, Placing& placing, const StepRow& row)
{
    FilePair& pair = *placing.pair;
    const std::string& copyName = nameOf(placing.names, row.makes);
    Opened<FileHandle> copy = disk.copy(pair.config().file(), pair.folder(), copyName);
    if (!copy.ok()) {
        return message::copyingConfigTo(copyName);
    }
    placing.newBackup = std::move(copy.handle);
    if (disk.matchAccess(placing.newBackup.file(), pair.config().file()) != DiskError::none) {
        return message::givingOwnerAndMode(copyName);
    }
    return "";
}

// The result, like the copy, made ready to stand at the configuration's name.
std::string matchResult(Disk& disk, Placing& placing)
{
    FilePair& pair = *placing.pair;
    if (disk.matchAccess(pair.result().file(), pair.config().file()) != DiskError::none) {
        return std::string(message::givingResultOwnerAndMode);
    }
    if (pair.result().flush() != DiskError::none || placing.newBackup.flush() != DiskError::none) {
        return message::forcingResultAnd(placing.names.newBackup);
    }
    return "";
}

std::string replaceBackup(Disk& disk, Placing& placing, const StepRow& row)
{
    const std::string& from = nameOf(placing.names, row.from);
    const std::string& to = nameOf(placing.names, row.makes);
    if (disk.rename(placing.pair->folder(), placing.newBackup.file(), from, to) !=
        DiskError::none) {
        return message::renaming(from, to);
    }
    return "";
}

std::string replaceConfig(Disk& disk, Placing& placing, const StepRow& row)
{
    FilePair& pair = *placing.pair;
    // Windows replaces no file that is open: the configuration file is
    // closed first. Its copy is made, and a rename replaces whatever stands
    // at the name itself, never what it may lead to.
    pair.config().close();
    if (disk.rename(pair.folder(), pair.result().file(), pair.resultName(), pair.configName()) !=
        DiskError::none) {
        return message::renamingResult(pair.resultName(), pair.configName());
    }
    // In place, though forcing the name to the disk may fail yet.
    placing.taken.add(row.step);
    if (disk.flushFolder(pair.folder()) != DiskError::none) {
        return std::string(message::forcingFolderNames);
    }
    return "";
}

// Takes one step of the table on one pair; the failed step's words, or "".
std::string take(Disk& disk, Placing& placing, const StepRow& row)
{
    switch (row.step) {
    case Step::clearLeftovers:
        return clearLeftovers(disk, placing);
    case Step::copyConfig:
        return copyConfig(disk, placing, row);
    case Step::matchResult:
        return matchResult(disk, placing);
    case Step::keepEarlierBackup:
        return keepEarlierBackup(disk, placing);
    case Step::replaceBackup:
        return replaceBackup(disk, placing, row);
    case Step::replaceConfig:
        return replaceConfig(disk, placing, row);
    case Step::removeOldBackup:
        // No longer needed; one that can't be removed is removed by the next
        // run.
        if (placing.oldBackup.isOpen()) {
            disk.remove(placing.pair->folder(), placing.oldBackup.file(),
                        nameOf(placing.names, row.from));
        }
        return "";
    }
    return "";
}

// Undoes what the steps did to one pair's backup; a message saying which
// name holds what when that fails, or none. `stuck` tells what undoing the
// result left.
std::optional<std::string> undoBackup(Disk& disk, Placing& placing, const std::string& stuck)
{
    FilePair& pair = *placing.pair;
    if (placing.taken.has(Step::replaceBackup)) {
        // Windows replaces no file that is open: a new backup still at the
        // name is closed before the earlier one takes its name again.
        DiskError restored = DiskError::none;
        if (placing.oldBackup.isOpen()) {
            placing.newBackup.close();
            restored = disk.rename(pair.folder(), placing.oldBackup.file(), placing.names.oldBackup,
                                   placing.names.backup);
            if (restored == DiskError::none) {
                placing.oldBackup.close();
            }
        } else if (placing.newBackup.isOpen()) {
            restored = disk.remove(pair.folder(), placing.newBackup.file(), placing.names.backup);
        }
        if (restored != DiskError::none) {
            return message::backupHoldsItToo(stuck, pair.configName(), placing.names.backup) +
                   (placing.oldBackup.isOpen() ? message::oldBackupHoldsEarlier(
                                                     placing.names.oldBackup, placing.names.backup)
                                               : message::noBackupBefore(placing.names.backup));
        }
    } else if (placing.newBackup.isOpen() &&
               disk.remove(pair.folder(), placing.newBackup.file(), placing.names.newBackup) !=
                   DiskError::none) {
        return message::leftNotRemoved(stuck, pair.configName(), placing.names.newBackup);
    }
    if (placing.oldBackup.isOpen() && disk.remove(pair.folder(), placing.oldBackup.file(),
                                                  placing.names.oldBackup) != DiskError::none) {
        return message::leftNotRemoved(stuck, pair.configName(), placing.names.oldBackup);
    }
    return std::nullopt;
}

// Undoes what the steps did to one pair; a message saying which name holds
// what when that fails, or none.
std::optional<std::string> undo(Disk& disk, Placing& placing)
{
    FilePair& pair = *placing.pair;
    std::string stuck;
    if (placing.taken.has(Step::replaceConfig)) {
        // The backup holds the configuration file as it was, with its owner
        // and mode: it takes the configuration's name again, in place of the
        // result, which is closed first so that it can be replaced.
        pair.result().close();
        if (disk.rename(pair.folder(), placing.newBackup.file(), placing.names.backup,
                        pair.configName()) != DiskError::none) {
            return message::resultInPlace(pair.configName(), placing.names.backup);
        }
        placing.newBackup.close();
    } else if (disk.remove(pair.folder(), pair.result().file(), pair.resultName()) !=
               DiskError::none) {
        stuck = message::notRemoved(pair.resultName());
    }
    if (std::optional<std::string> left = undoBackup(disk, placing, stuck)) {
        return left;
    }
    if (!stuck.empty()) {
        return message::asItWas(stuck, pair.configName());
    }
    return std::nullopt;
}

std::vector<Placing> placingsOf(std::vector<FilePair>& pairs)
{
    std::vector<Placing> placings;
    for (FilePair& pair : pairs) {
        Placing placing;
        placing.pair = &pair;
        placing.names = stepNamesOf(pair.configName(), pair.resultName());
        placings.push_back(std::move(placing));
    }
    return placings;
}

// Takes the steps of `stage` on each pair in turn, until one fails; whether
// none did.
bool takeStage(Disk& disk, std::vector<Placing>& placings, Stage stage)
{
    for (Placing& placing : placings) {
        for (const StepRow& row : pairSteps) {
            if (row.stage != stage) {
                continue;
            }
            placing.failedStep = take(disk, placing, row);
            if (!placing.failedStep.empty()) {
                return false;
            }
            placing.taken.add(row.step);
        }
    }
    return true;
}

// What the journal holds of each pair before the first step: the digests of
// its configuration file, its result and its earlier NAME.bak; and what the
// receipt will hold of it. A NAME.bak that can't be read is recorded as none:
// putting in place fails on it.
std::optional<std::vector<JournalEntry>> journalPairsOf(Disk& disk,
                                                        const std::vector<Placing>& placings,
                                                        std::vector<ReceiptFile>& receiptFiles)
{
    std::vector<JournalEntry> entries;
    for (const Placing& placing : placings) {
        FilePair& pair = *placing.pair;
        const std::optional<FileDigest> config = digestOfFile(pair.config());
        const std::optional<FileDigest> result = digestOfFile(pair.result());
        if (!config || !result) {
            return std::nullopt;
        }
        JournalDigests digests{config->digest, result->digest, std::nullopt};
        Opened<FileHandle> backup = disk.openExisting(pair.folder(), placing.names.backup);
        if (backup.ok()) {
            if (const std::optional<FileDigest> earlier = digestOfFile(backup.handle)) {
                digests.backup = earlier->digest;
            }
        }
        entries.push_back({pair.place(), digests});
        receiptFiles.push_back({pair.place(), *config, *result});
    }
    return entries;
}

// The failures of the steps, and of undoing them.
Failures failuresOf(const std::vector<Placing>& placings)
{
    Failures failures;
    for (const Placing& placing : placings) {
        if (!placing.failedStep.empty()) {
            failures.push_back(placingFailed(placing, message::placingFailed(placing.failedStep)));
        }
    }
    return failures;
}

}  // namespace

Failures putResultsInPlace(Disk& disk, std::vector<FilePair>& pairs, Journal& journal,
                           ReceiptPlace& receipt, const ReleaseWords& release)
{
    std::vector<Placing> placings = placingsOf(pairs);
    Receipt made{release, {}};
    const std::optional<std::vector<JournalEntry>> entries =
        journalPairsOf(disk, placings, made.files);
    Failures failures = entries ? journal.write(*entries)
                                : Failures{{FailureKind::writeFailed, journal.named(), 0,
                                            std::string(message::journalNotWritten)}};
    if (!failures.empty()) {
        // Nothing is replaced yet: the results go, as after a failed run.
        const Failures away = takeResultsAway(disk, pairs, journal);
        failures.insert(failures.end(), away.begin(), away.end());
        return failures;
    }
    bool placed = true;
    Failures receiptFailures;
    for (const Stage stage : stages) {
        // Every result is in place: the receipt comes before what was kept
        // to undo the run goes, so that a failure to write it is undone too.
        if (stage == Stage::done) {
            receiptFailures = receipt.write(made);
            if (!receiptFailures.empty()) {
                placed = false;
                break;
            }
        }
        if (!takeStage(disk, placings, stage)) {
            placed = false;
            break;
        }
    }

    failures = failuresOf(placings);
    failures.insert(failures.end(), receiptFailures.begin(), receiptFailures.end());
    bool undone = true;
    if (!placed) {
        for (Placing& placing : placings) {
            if (const std::optional<std::string> stuck = undo(disk, placing)) {
                failures.push_back(placingFailed(placing, message::undoingFailedToo(*stuck)));
                undone = false;
            }
        }
    }
    // Every file is closed as its handle goes: the copies here, the pairs'
    // own files with the pairs.
    placings.clear();
    pairs.clear();
    // The journal goes once every step held or was undone; else it stays for
    // the next run, which undoes what is left.
    if (undone) {
        const Failures removed = journal.remove();
        failures.insert(failures.end(), removed.begin(), removed.end());
    }
    return failures;
}

Failures takeResultsAway(Disk& disk, std::vector<FilePair>& pairs, Journal& journal)
{
    Failures failures;
    for (FilePair& pair : pairs) {
        if (disk.remove(pair.folder(), pair.result().file(), pair.resultName()) !=
            DiskError::none) {
            failures.push_back({FailureKind::writeFailed, pair.namedResult(), 0,
                                std::string(message::resultNotRemoved)});
        }
    }
    pairs.clear();
    if (failures.empty()) {
        failures = journal.remove();
    }
    return failures;
}
