#include "pair/put_in_place.h"

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>

namespace {

constexpr std::string_view backupSuffix = ".bak";
constexpr std::string_view newBackupSuffix = ".bak.tmp";
constexpr std::string_view oldBackupSuffix = ".bak.old";

// How far one pair got, and the files that its steps made.
struct Placing {
    OpenPair* pair = nullptr;
    std::string backupName;
    std::string newBackupName;
    std::string oldBackupName;
    // The pair's own files while they are open.
    std::optional<File> config;
    std::optional<File> result;
    std::optional<File> newBackup;
    std::optional<File> oldBackup;
    bool backupReplaced = false;
    bool resultInPlace = false;
    // Set when a step on this pair failed: which step.
    std::string failedStep;
};

// Closes one of a pair's files, if it is open.
void closeIfOpen(Disk& disk, std::optional<File>& file)
{
    if (file) {
        disk.close(*file);
        file.reset();
    }
}

FailureReport placingFailed(const Placing& placing, const std::string& what)
{
    return {FileFailure::resultNotWritten, placing.pair->namedConfig, 0, what};
}

// Removes a file that a stopped run left at `name`, if any. False when
// something stands there that can't be removed, or that is no file of its own.
bool removeLeftover(Disk& disk, Folder folder, const std::string& name)
{
    const Opened<File> leftover = disk.openExisting(folder, name);
    if (leftover.error == DiskError::missing) {
        return true;
    }
    if (!leftover.ok()) {
        return false;
    }
    const bool removed = disk.remove(folder, leftover.handle, name) == DiskError::none;
    disk.close(leftover.handle);
    return removed;
}

// Steps 1 to 3 for one pair; the failed step's name, or "" when all held.
std::string prepare(Disk& disk, Placing& placing)
{
    OpenPair& pair = *placing.pair;
    if (!removeLeftover(disk, pair.folder, placing.newBackupName) ||
        !removeLeftover(disk, pair.folder, placing.oldBackupName)) {
        return "removing what a stopped run left (" + placing.newBackupName + " or " +
               placing.oldBackupName + ")";
    }
    const Opened<File> copy = disk.copy(pair.config, pair.folder, placing.newBackupName);
    if (!copy.ok()) {
        return "copying the configuration file to " + placing.newBackupName;
    }
    placing.newBackup = copy.handle;
    if (disk.giveOwnerAndMode(copy.handle, pair.config) != DiskError::none) {
        return "giving " + placing.newBackupName + " the configuration file's owner and mode";
    }
    if (disk.giveOwnerAndMode(pair.result, pair.config) != DiskError::none) {
        return "giving the result the configuration file's owner and mode";
    }
    if (!disk.flush(pair.result) || !disk.flush(copy.handle)) {
        return "forcing the result and " + placing.newBackupName + " to the disk";
    }
    const Opened<File> backup = disk.openExisting(pair.folder, placing.backupName);
    if (backup.ok()) {
        const Opened<File> kept = disk.copy(backup.handle, pair.folder, placing.oldBackupName);
        if (kept.ok()) {
            placing.oldBackup = kept.handle;
        }
        const bool keptWhole =
            kept.ok() && disk.giveOwnerAndMode(kept.handle, backup.handle) == DiskError::none;
        disk.close(backup.handle);
        if (!keptWhole) {
            return "keeping the earlier " + placing.backupName + " as " + placing.oldBackupName;
        }
    } else if (backup.error != DiskError::missing) {
        return "opening the earlier " + placing.backupName +
               " (a link, a folder or a file with other names stands there)";
    }
    if (disk.rename(pair.folder, copy.handle, placing.newBackupName, placing.backupName) !=
        DiskError::none) {
        return "renaming " + placing.newBackupName + " to " + placing.backupName;
    }
    placing.backupReplaced = true;
    return "";
}

// Step 4 for one pair.
std::string replace(Disk& disk, Placing& placing)
{
    OpenPair& pair = *placing.pair;
    // Windows replaces no file that is open: the configuration file is
    // closed first. Its copy is made, and a rename replaces whatever stands
    // at the name itself, never what it may lead to.
    closeIfOpen(disk, placing.config);
    if (disk.rename(pair.folder, pair.result, pair.resultName, pair.configName) !=
        DiskError::none) {
        return "renaming the result " + pair.resultName + " to " + pair.configName;
    }
    placing.resultInPlace = true;
    if (disk.flushFolder(pair.folder) != DiskError::none) {
        return "forcing the folder's names to the disk";
    }
    return "";
}

// Undoes what the steps did to one pair; a message saying which name holds
// what when that fails, or none.
std::optional<std::string> undo(Disk& disk, Placing& placing)
{
    OpenPair& pair = *placing.pair;
    std::string stuck;
    if (placing.resultInPlace) {
        // The backup holds the configuration file as it was, with its owner
        // and mode: it takes the configuration's name again, in place of the
        // result, which is closed first so that it can be replaced.
        closeIfOpen(disk, placing.result);
        if (disk.rename(pair.folder, *placing.newBackup, placing.backupName, pair.configName) !=
            DiskError::none) {
            return pair.configName + " holds the result and " + placing.backupName +
                   " the configuration file as it was: rename " + placing.backupName + " to " +
                   pair.configName + " to undo";
        }
        closeIfOpen(disk, placing.newBackup);
    } else if (disk.remove(pair.folder, pair.result, pair.resultName) != DiskError::none) {
        stuck = pair.resultName + " could not be removed; ";
    }

    if (placing.backupReplaced) {
        // Windows replaces no file that is open: a new backup still at the
        // name is closed before the earlier one takes its name again.
        DiskError restored = DiskError::none;
        if (placing.oldBackup) {
            closeIfOpen(disk, placing.newBackup);
            restored = disk.rename(pair.folder, *placing.oldBackup, placing.oldBackupName,
                                   placing.backupName);
            if (restored == DiskError::none) {
                closeIfOpen(disk, placing.oldBackup);
            }
        } else if (placing.newBackup) {
            restored = disk.remove(pair.folder, *placing.newBackup, placing.backupName);
        }
        if (restored != DiskError::none) {
            return stuck + pair.configName + " is as it was, and " + placing.backupName +
                   " holds it too; " +
                   (placing.oldBackup
                        ? placing.oldBackupName + " holds the earlier " + placing.backupName
                        : "there was no " + placing.backupName + " before");
        }
    } else if (placing.newBackup && disk.remove(pair.folder, *placing.newBackup,
                                                placing.newBackupName) != DiskError::none) {
        return stuck + pair.configName + " is as it was; " + placing.newBackupName +
               " could not be removed";
    }
    if (placing.oldBackup &&
        disk.remove(pair.folder, *placing.oldBackup, placing.oldBackupName) != DiskError::none) {
        return stuck + pair.configName + " is as it was; " + placing.oldBackupName +
               " could not be removed";
    }
    if (!stuck.empty()) {
        return stuck + pair.configName + " is as it was";
    }
    return std::nullopt;
}

void closeAll(Disk& disk, std::vector<Placing>& placings)
{
    for (Placing& placing : placings) {
        closeIfOpen(disk, placing.newBackup);
        closeIfOpen(disk, placing.oldBackup);
        closeIfOpen(disk, placing.config);
        closeIfOpen(disk, placing.result);
    }
}

}  // namespace

std::vector<FailureReport> putResultsInPlace(Disk& disk, std::vector<OpenPair>& pairs)
{
    std::vector<Placing> placings;
    for (OpenPair& pair : pairs) {
        Placing placing;
        placing.pair = &pair;
        placing.config = pair.config;
        placing.result = pair.result;
        placing.backupName = pair.configName + std::string(backupSuffix);
        placing.newBackupName = pair.configName + std::string(newBackupSuffix);
        placing.oldBackupName = pair.configName + std::string(oldBackupSuffix);
        placings.push_back(std::move(placing));
    }

    std::vector<FailureReport> failures;
    for (Placing& placing : placings) {
        placing.failedStep = prepare(disk, placing);
        if (!placing.failedStep.empty()) {
            break;
        }
    }
    const bool prepared = std::all_of(placings.begin(), placings.end(),
                                      [](const Placing& p) { return p.failedStep.empty(); });
    if (prepared) {
        for (Placing& placing : placings) {
            placing.failedStep = replace(disk, placing);
            if (!placing.failedStep.empty()) {
                break;
            }
        }
    }

    for (const Placing& placing : placings) {
        if (!placing.failedStep.empty()) {
            failures.push_back(placingFailed(
                placing, "putting the result in place failed while " + placing.failedStep +
                             "; every configuration file is put back as it was"));
        }
    }
    if (failures.empty()) {
        // The earlier backups' copies are no longer needed; one that can't
        // be removed is removed by the next run.
        for (Placing& placing : placings) {
            if (placing.oldBackup) {
                disk.remove(placing.pair->folder, *placing.oldBackup, placing.oldBackupName);
            }
        }
    } else {
        for (Placing& placing : placings) {
            if (const std::optional<std::string> stuck = undo(disk, placing)) {
                failures.push_back(placingFailed(placing, "undoing failed too: " + *stuck));
            }
        }
    }
    closeAll(disk, placings);
    return failures;
}

std::vector<FailureReport> takeResultsAway(Disk& disk, std::vector<OpenPair>& pairs)
{
    std::vector<FailureReport> failures;
    for (OpenPair& pair : pairs) {
        if (disk.remove(pair.folder, pair.result, pair.resultName) != DiskError::none) {
            failures.push_back({FileFailure::resultNotWritten, pair.namedResult, 0,
                                "the result of this failed run could not be removed; delete it "
                                "by hand"});
        }
        disk.close(pair.config);
        disk.close(pair.result);
    }
    return failures;
}
