#include "driver/run_sequence.h"

#include "apply/transaction.h"
#include "driver/patched_files.h"
#include "pair/file_pair.h"
#include "report/messages.h"

#include <algorithm>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace {

// What the run has gathered so far.
struct RunSoFar {
    int resultSum = 0;
    bool configFound = false;
    Failures failures;
    // With --apply, the pairs whose results are to be put in place.
    std::vector<FilePair> toPlace;
};

// Holds the result of a pair written without a failure to what the release
// needs, and tells each place where it falls short as a refusal; whether it
// holds all of it.
bool checkResult(FilePair& pair, const PatchedFile& file, const ReleaseWork& release,
                 Failures& failures)
{
    CheckFindings findings = checkOf(file, pair, release);
    for (CheckFinding& finding : findings) {
        failures.push_back({FailureKind::refused, pair.namedResult(), finding.line,
                            std::move(finding.message) + std::string(message::resultRefused),
                            ResultFate::notPutInPlace});
    }
    return findings.empty();
}

// What the line rules' rewrite came to once its result is held to the check:
// a result that falls short of it is refused for its layout too, since the
// line rules wrote it without a failure.
RewriteOutcome checkedOutcome(FilePair& pair, const PatchedFile& file, const ReleaseWork& release,
                              RewriteOutcome outcome, Failures& failures)
{
    if (outcome == RewriteOutcome::served && !checkResult(pair, file, release, failures)) {
        return RewriteOutcome::refusedForItsLayout;
    }
    return outcome;
}

// Patches a file that the line rules can't serve by element instead. When its
// result passes the check, it stands in place of theirs, with its own result.
// When the configuration is not well-formed, their result stands as it is;
// when the check finds the new result short, their failures tell what can't be
// patched; when patching by element failed, what failed is told besides.
void patchByElementInstead(FilePair& pair, const PatchedFile& file, const WebConfigParams& release,
                           RewrittenFile& rewritten)
{
    Failures failures;
    const std::optional<int> result = rewriteByElement(pair, file, release, failures);
    if (!result) {
        return;
    }
    if (!failures.empty()) {
        rewritten.failures.insert(rewritten.failures.end(), failures.begin(), failures.end());
        return;
    }
    // The check holds every release value that the result has.
    checkResult(pair, file, ReleaseWork{release, {}}, failures);
    if (failures.empty()) {
        rewritten.failures.clear();
        rewritten.result = *result;
    }
}

// One file's way through the run: its pair opened, rewritten, its result
// checked, and the pair kept to be put in place or closed.
void patchFile(const Installation& installation, const PatchedFile& file, ReleaseWork& release,
               RunMode mode, RunSoFar& run)
{
    RewrittenFile rewritten = rewriteFile(installation, file, release);
    run.configFound = run.configFound || rewritten.configFound;
    Failures& failures = rewritten.failures;
    if (rewritten.pair) {
        FilePair& pair = *rewritten.pair;
        if (checkedOutcome(pair, file, release, rewritten.outcome, failures) ==
            RewriteOutcome::refusedForItsLayout) {
            patchByElementInstead(pair, file, release.values, rewritten);
        }
        if (mode == RunMode::apply && pair.bothOpen()) {
            run.toPlace.push_back(std::move(pair));
        } else {
            pair.close(failures);
        }
    }
    run.resultSum += rewritten.result;
    run.failures.insert(run.failures.end(), failures.begin(), failures.end());
}

// The failure of a run that found no configuration file: there is no portal
// where it looked.
Failure nothingFound(DriveLetter drive)
{
    if (!drive) {
        return {FailureKind::unreadable, "", 0, std::string(message::noDrive)};
    }
    return {FailureKind::unreadable, namedPath(*drive, firstFolderOf(patchedFiles[0].place)), 0,
            std::string(message::nothingFound)};
}

// Tells each failure once: a folder on the way fails every pair below it.
void tell(std::ostream& messages, const Failures& failures, RunMode mode)
{
    const Telling telling =
        mode == RunMode::apply ? Telling::resultsApplied : Telling::resultsBeside;
    std::vector<std::string> told;
    for (const Failure& failure : failures) {
        const std::string text = messageOf(failure, telling);
        if (std::find(told.begin(), told.end(), text) == told.end()) {
            messages << "confpatch: " << text << '\n';
            told.push_back(text);
        }
    }
}

// The pairs that the program patches, the only ones a journal may name; and
// those that the release patches.
std::vector<PairPlace> placesOf(const WebConfigParams* release)
{
    std::vector<PairPlace> places;
    for (const PatchedFile& file : patchedFiles) {
        if (release == nullptr || isPatchedFor(file, *release)) {
            places.push_back(file.place);
        }
    }
    return places;
}

// The release words that a receipt names, from the values as given.
ReleaseWords releaseWordsOf(const RunRequest& request)
{
    const std::vector<std::string>& values = request.releaseValues;
    return ::releaseWordsOf(values.at(0), values.at(1), values.at(2), values.at(3));
}

// With --undo: the lock taken and a stopped run recovered, as every run
// begins, then the last good run with --apply undone, when it was a run of
// these values.
int undoRun(const RunRequest& request, Disk& disk, std::ostream& messages)
{
    Transaction transaction(disk, request.drive, placesOf(nullptr));
    Failures failures = transaction.begin({}, false);
    if (failures.empty()) {
        failures = transaction.undo(releaseWordsOf(request));
    }
    tell(messages, failures, request.mode);
    return exitStatusOf(0, failures);
}

}  // namespace

int exitStatusOf(int resultSum, const Failures& failures)
{
    const int worst = worstStatusOf(failures);
    return worst != 0 ? worst : resultSum;
}

int runSequence(const RunRequest& request, Disk& disk, std::ostream& messages)
{
    if (request.mode == RunMode::undo) {
        return undoRun(request, disk, messages);
    }
    const bool applying = request.mode == RunMode::apply;
    // Before any configuration file is opened; held until the run ends.
    Transaction transaction(disk, request.drive, placesOf(nullptr));
    if (const Failures begun = transaction.begin(placesOf(&request.release), applying);
        !begun.empty()) {
        tell(messages, begun, request.mode);
        return exitStatusOf(0, begun);
    }
    const Installation installation{disk, request.drive, transaction.firstFolder(), !applying};
    ReleaseWork release{request.release, {}};
    RunSoFar run;
    // Every patch runs, whatever failed before it: the installer decides on
    // the whole run, and each result file should be as good as it can be.
    for (const PatchedFile& file : patchedFiles) {
        if (isPatchedFor(file, request.release)) {
            patchFile(installation, file, release, request.mode, run);
        }
    }
    if (!run.configFound) {
        run.failures.push_back(nothingFound(request.drive));
    }
    if (applying) {
        const Failures placing = run.failures.empty()
                                     ? transaction.commit(run.toPlace, releaseWordsOf(request))
                                     : transaction.rollBack(run.toPlace);
        run.failures.insert(run.failures.end(), placing.begin(), placing.end());
        // An applied run is done, or failed: 0 alone says done.
        run.resultSum = 0;
    }
    tell(messages, run.failures, request.mode);
    return exitStatusOf(run.resultSum, run.failures);
}
