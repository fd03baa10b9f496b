#include "apply/undo_applied.h"

#include "apply/steps.h"
#include "report/messages.h"

#include <optional>
#include <string>

namespace {

constexpr std::string_view undoHeader = "confpatch undo journal 1";

// Whether the undo is asked for now, or finished after a stop: what a file
// may hold, and what a failure leaves, differ.
enum class Undo { asked, stopped };

// One configuration file that gets its original back: where it stands, and
// its files, held open from the moment they are held to what they should
// hold.
struct Restoring {
    const ReceiptFile* file = nullptr;
    Folder folder;
    std::string folderPath;
    StepNames names;
    FileHandle config;
    FileHandle backup;
    // NAME.bak.tmp: the copy of NAME.bak that takes the configuration's name.
    FileHandle copy;
    // False where the configuration file holds its original already: a
    // stopped undo had got that far.
    bool needed = true;
};

bool holds(const FileDigest& found, const FileDigest& expected)
{
    return found.size == expected.size && found.digest == expected.digest;
}

class Restorer {
public:
    Restorer(Disk& disk, const RunLock& lock, char drive, Undo undo)
        : disk_(disk), lock_(lock), drive_(drive), undo_(undo)
    {
    }

    // Opens the files of `restoring` and holds them to what they should
    // hold; the failures that leave everything alone.
    Failures find(Restoring& restoring);
    // Step 3 on one file; the failed step's words, or "".
    std::string copyBackup(Restoring& restoring);
    // Step 4 on one file; the failed step's words, or "".
    std::string replaceConfig(Restoring& restoring);
    // Removes a copy that a stopped undo left, or that a failed one made.
    bool removeCopy(Restoring& restoring);

    std::string named(const Restoring& restoring, std::string_view name) const
    {
        return namedPath(drive_, restoring.folderPath + "\\" + std::string(name));
    }
    std::string leftAlone() const
    {
        return std::string(undo_ == Undo::asked ? message::undoAppliedLeftAlone
                                                : message::stoppedUndoLeftAlone);
    }

private:
    // The file at `name`, opened and read; a failure when it can't be.
    std::optional<Failure> open(const Restoring& restoring, const std::string& name,
                                FileHandle& file, std::optional<FileDigest>& held);

    Disk& disk_;
    const RunLock& lock_;
    char drive_;
    Undo undo_;
};

std::optional<Failure> Restorer::open(const Restoring& restoring, const std::string& name,
                                      FileHandle& file, std::optional<FileDigest>& held)
{
    Opened<FileHandle> opened = disk_.openExisting(restoring.folder, name);
    if (opened.error == DiskError::missing) {
        return std::nullopt;
    }
    if (opened.ok()) {
        held = digestOfFile(opened.handle);
        file = std::move(opened.handle);
    }
    if (!held) {
        return undoFailure(named(restoring, name), message::unreadableToUndo(leftAlone()));
    }
    return std::nullopt;
}

Failures Restorer::find(Restoring& restoring)
{
    const ReceiptFile& file = *restoring.file;
    const std::string_view place = file.place.config;
    restoring.folderPath = std::string(folderOfPath(place));
    restoring.names = stepNamesOf(nameInFolder(place), nameInFolder(file.place.result));
    const std::string result = message::receiptResult(file.result.size, hexOf(file.result.digest));
    const std::string original = message::receiptOriginal(
        restoring.names.config, file.original.size, hexOf(file.original.digest));

    const FolderOnTheWay folder = openFolderOf(disk_, lock_.first, file.place);
    if (folder.error != DiskError::none) {
        return {undoFailure(namedPath(drive_, folder.failedAt),
                            message::folderUnopenableToUndo(leftAlone()))};
    }
    if (!folder.folder) {
        return {
            undoFailure(namedPath(drive_, place), message::missingInstead(result, leftAlone()))};
    }
    restoring.folder = *folder.folder;

    std::optional<FileDigest> config;
    if (std::optional<Failure> failed =
            open(restoring, restoring.names.config, restoring.config, config)) {
        return {*failed};
    }
    const std::string namedConfig = named(restoring, restoring.names.config);
    if (!config) {
        return {undoFailure(namedConfig, message::missingInstead(result, leftAlone()))};
    }
    if (undo_ == Undo::stopped && holds(*config, file.original)) {
        restoring.needed = false;
        return {};
    }
    if (!holds(*config, file.result)) {
        return {undoFailure(namedConfig,
                            message::heldInstead(config->size, hexOf(config->digest),
                                                 undo_ == Undo::asked
                                                     ? result
                                                     : message::resultOrOriginal(result, original),
                                                 leftAlone()))};
    }

    std::optional<FileDigest> backup;
    if (std::optional<Failure> failed =
            open(restoring, restoring.names.backup, restoring.backup, backup)) {
        return {*failed};
    }
    const std::string namedBackup = named(restoring, restoring.names.backup);
    if (!backup) {
        return {undoFailure(namedBackup, message::missingInstead(original, leftAlone()))};
    }
    if (!holds(*backup, file.original)) {
        return {undoFailure(namedBackup, message::heldInstead(backup->size, hexOf(backup->digest),
                                                              original, leftAlone()))};
    }
    return {};
}

bool Restorer::removeCopy(Restoring& restoring)
{
    const std::string& name = restoring.names.newBackup;
    if (restoring.copy.isOpen()) {
        const bool removed =
            disk_.remove(restoring.folder, restoring.copy.file(), name) == DiskError::none;
        restoring.copy.close();
        return removed;
    }
    return removeIfThere(disk_, restoring.folder, name);
}

std::string Restorer::copyBackup(Restoring& restoring)
{
    const StepNames& names = restoring.names;
    if (!removeCopy(restoring)) {
        return message::removing(names.newBackup);
    }
    Opened<FileHandle> copy =
        disk_.copy(restoring.backup.file(), restoring.folder, names.newBackup);
    if (!copy.ok()) {
        return message::copyingTo(names.backup, names.newBackup);
    }
    restoring.copy = std::move(copy.handle);
    if (disk_.matchAccess(restoring.copy.file(), restoring.config.file()) != DiskError::none) {
        return message::givingOwnerAndMode(names.newBackup);
    }
    if (restoring.copy.flush() != DiskError::none) {
        return message::forcingToDisk(names.newBackup);
    }
    return "";
}

std::string Restorer::replaceConfig(Restoring& restoring)
{
    const StepNames& names = restoring.names;
    // Windows replaces no file that is open: the configuration file is
    // closed first. A rename replaces whatever stands at the name itself,
    // never what it may lead to.
    restoring.config.close();
    if (disk_.rename(restoring.folder, restoring.copy.file(), names.newBackup, names.config) !=
        DiskError::none) {
        return message::renaming(names.newBackup, names.config);
    }
    restoring.copy.close();
    if (disk_.flushFolder(restoring.folder) != DiskError::none) {
        return std::string(message::forcingFolderNames);
    }
    return "";
}

// Step 3 on every file whose configuration holds its result, and a copy that
// a stop left removed beside one that holds its original; the failures. An
// undo asked for that fails here is undone: the copies go, and its journal.
Failures copyBackups(Restorer& restorer, std::vector<Restoring>& restorings, Journal* journal,
                     const std::string& namedJournal)
{
    for (Restoring& restoring : restorings) {
        if (!restoring.needed) {
            if (!restorer.removeCopy(restoring)) {
                return {undoFailure(namedJournal, message::undoUnfinished(message::removing(
                                                      restoring.names.newBackup)))};
            }
            continue;
        }
        const std::string failed = restorer.copyBackup(restoring);
        if (failed.empty()) {
            continue;
        }
        const std::string named = restorer.named(restoring, restoring.names.config);
        if (journal == nullptr) {
            return {undoFailure(named, message::undoUnfinished(failed))};
        }
        for (Restoring& made : restorings) {
            restorer.removeCopy(made);
        }
        Failures undone{undoFailure(named, message::undoNotBegun(failed))};
        const Failures removed = journal->remove();
        undone.insert(undone.end(), removed.begin(), removed.end());
        return undone;
    }
    return {};
}

// Steps 1 to 5 on the files of `files`. An undo asked for now writes
// `journal`; one that a stop left has its journal already, and none here. The
// caller removes the journal once every step held.
Failures restore(Disk& disk, const RunLock& lock, char drive, const std::vector<ReceiptFile>& files,
                 Journal* journal)
{
    const Undo undo = journal != nullptr ? Undo::asked : Undo::stopped;
    Restorer restorer(disk, lock, drive, undo);
    std::vector<Restoring> restorings(files.size());
    Failures failures;
    for (std::size_t at = 0; at < files.size(); ++at) {
        restorings[at].file = &files[at];
        const Failures found = restorer.find(restorings[at]);
        failures.insert(failures.end(), found.begin(), found.end());
    }
    if (!failures.empty()) {
        return failures;
    }
    if (undo == Undo::asked) {
        if (Failures written = journal->writeText(std::string(undoHeader) + "\n" +
                                                  std::string(message::undoJournalGuidance) +
                                                  receiptFilesText(files));
            !written.empty()) {
            return written;
        }
    }
    const std::string namedJournal = lock.first.named + "\\" + std::string(journalName);
    if (Failures copying = copyBackups(restorer, restorings, journal, namedJournal);
        !copying.empty()) {
        return copying;
    }
    for (Restoring& restoring : restorings) {
        if (!restoring.needed) {
            continue;
        }
        if (const std::string failed = restorer.replaceConfig(restoring); !failed.empty()) {
            return {undoFailure(restorer.named(restoring, restoring.names.config),
                                message::undoUnfinished(failed))};
        }
    }
    ReceiptPlace receipt(disk, lock.first.folder, lock.first.named);
    if (!receipt.remove().empty()) {
        return {
            undoFailure(receipt.named(), message::undoUnfinished(message::removing(receiptName)))};
    }
    return {};
}

}  // namespace

Failure undoFailure(const std::string& named, std::string what)
{
    return {FailureKind::writeFailed, named, 0, std::move(what)};
}

Failures undoApplied(Disk& disk, const RunLock& lock, char drive,
                     const std::vector<PairPlace>& known, const ReleaseWords& release,
                     Journal& journal)
{
    // An Inetpub folder that is there but can't be opened (a link): what it
    // holds can't be told, and is not undone.
    if (!lock.first.folder && lock.first.error != DiskError::missing &&
        lock.first.error != DiskError::notFolder) {
        return {{FailureKind::unreadable, lock.first.named, 0,
                 std::string(lock.first.error == DiskError::link ? message::folderIsLink
                                                                 : message::folderUnopenable)}};
    }
    ReceiptPlace place(disk, lock.first.folder, lock.first.named);
    Receipt receipt;
    switch (place.read(known, receipt)) {
    case ReceiptPlace::Reading::none:
        return {};
    case ReceiptPlace::Reading::unreadable:
        return {
            {FailureKind::writeFailed, place.named(), 0, std::string(message::receiptUnreadable)}};
    case ReceiptPlace::Reading::read:
        break;
    }
    // The receipt of another release: a rollback after an --apply of this
    // one that failed or never ran, which must not undo that release.
    if (receipt.release != release) {
        return {};
    }
    Failures failures = restore(disk, lock, drive, receipt.files, &journal);
    if (failures.empty()) {
        failures = journal.remove();
    }
    return failures;
}

bool isUndoJournal(std::string_view text)
{
    return text.substr(0, undoHeader.size() + 1) == std::string(undoHeader) + "\n";
}

Failures finishStoppedUndo(Disk& disk, const RunLock& lock, char drive,
                           const std::vector<PairPlace>& known, std::string_view text)
{
    const std::vector<std::string_view> lines = linesOf(text);
    const std::optional<std::vector<ReceiptFile>> files =
        !lines.empty() && lines[0] == undoHeader && text.find('\r') == std::string_view::npos
            ? readReceiptFiles(lines, 1, known)
            : std::nullopt;
    if (!files) {
        return {{FailureKind::writeFailed, lock.first.named + "\\" + std::string(journalName), 0,
                 std::string(message::journalUnreadable)}};
    }
    return restore(disk, lock, drive, *files, nullptr);
}
