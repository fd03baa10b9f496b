/*
 * Binds the run's lock, journal and receipt to the free functions that act on them. begin must
 * come first: it fills lock_ and journal_, which commit, rollBack and undo use. Each verb passes
 * the held folder and journal to the code it calls.
 */
#include "apply/transaction.h"

#include "apply/put_in_place.h"
#include "apply/stopped_run.h"
#include "apply/undo_applied.h"

#include <utility>

Transaction::Transaction(Disk& disk, DriveLetter drive, std::vector<PairPlace> known)
    : disk_(disk), drive_(drive), known_(std::move(known))
{
}

Failures Transaction::begin(const std::vector<PairPlace>& written, bool journaled)
{
    // known_ must not be empty: at(0) throws std::out_of_range otherwise.
    LockTaking taking = takeRunLock(disk_, drive_, known_.at(0));
    lock_ = std::move(taking.lock);
    // The journal is made even when taking the lock failed or no folder opened, so journal_ is
    // always set once begin returns.
    journal_.emplace(disk_, lock_.first.folder, lock_.first.named);
    if (taking.failure) {
        return {*taking.failure};
    }
    if (!drive_) {
        return {};
    }
    // Recovery comes before any new journal, so a stopped run's journal is undone and removed
    // before this run writes its own.
    if (Failures recovered = recover(); !recovered.empty()) {
        return recovered;
    }
    if (!journaled || !lock_.first.folder) {
        return {};
    }
    ReceiptPlace receipt(disk_, lock_.first.folder, lock_.first.named);
    if (std::optional<Failure> inTheWay = receipt.inTheWay()) {
        return {*inTheWay};
    }
    std::vector<JournalEntry> pairs;
    pairs.reserve(written.size());
    for (const PairPlace& place : written) {
        // The entries carry no digests yet.
        pairs.push_back({place, std::nullopt});
    }
    if (Failures journaling = journal_->write(pairs); !journaling.empty()) {
        return journaling;
    }
    // The journal stands: a stop from here on is undone by the next run,
    // which leaves no receipt either.
    if (Failures removed = receipt.remove(); !removed.empty()) {
        // When the receipt can't be removed, the new journal is removed again, and its failures
        // are added after the receipt's.
        const Failures journalRemoved = journal_->remove();
        removed.insert(removed.end(), journalRemoved.begin(), journalRemoved.end());
        return removed;
    }
    return {};
}

Failures Transaction::commit(std::vector<FilePair>& pairs, const ReleaseWords& release)
{
    ReceiptPlace receipt(disk_, lock_.first.folder, lock_.first.named);
    return putResultsInPlace(disk_, pairs, *journal_, receipt, release);
}

Failures Transaction::rollBack(std::vector<FilePair>& pairs)
{
    return takeResultsAway(disk_, pairs, *journal_);
}

Failures Transaction::recover()
{
    // The drive is checked again here because recover is public and may be called on its own.
    if (!drive_) {
        return {};
    }
    return undoStoppedRun(disk_, lock_, *drive_, known_);
}

Failures Transaction::undo(const ReleaseWords& release)
{
    if (!drive_) {
        return {};
    }
    return undoApplied(disk_, lock_, *drive_, known_, release, *journal_);
}
