#pragma once

// The steps that put one pair's result in place of its configuration file,
// in order, with the names that each of them takes and makes: the one table
// that putting in place takes forward, that rolling back a failed run undoes
// backwards, and that recovering a stopped run holds what it finds against
// (put_in_place.h, stopped_run.h). The names that the steps make beside a
// configuration file are spelled here alone.

#include <bitset>
#include <cstddef>
#include <string>
#include <string_view>

// The names of one pair's files in their folder.
struct StepNames {
    // NAME, the configuration file.
    std::string config;
    // NAME.bak.tmp: the copy of the configuration file being made.
    std::string newBackup;
    // NAME.bak: the backup that a run leaves.
    std::string backup;
    // NAME.bak.old: the earlier NAME.bak, kept until every result is in place.
    std::string oldBackup;
    // The result file.
    std::string result;
};

inline StepNames stepNamesOf(std::string_view configName, std::string_view resultName)
{
    const std::string config(configName);
    return {config, config + ".bak.tmp", config + ".bak", config + ".bak.old",
            std::string(resultName)};
}

// Which of a pair's names a step takes or makes; `none` for no name.
enum class Named { none, config, newBackup, backup, oldBackup, result };

const std::string& nameOf(const StepNames& names, Named named);

enum class Step {
    clearLeftovers,
    copyConfig,
    matchResult,
    keepEarlierBackup,
    replaceBackup,
    replaceConfig,
    removeOldBackup,
};

// When a step is taken: on each pair in turn, before the next step of the
// same stage; a stage begins once every pair got through the one before.
enum class Stage {
    // Nothing that the configuration file is named by changes yet.
    eachPairReady,
    // Each result renamed over its configuration file.
    resultsInPlace,
    // Done: what was kept to undo the run goes.
    done,
};

struct StepRow {
    Step step;
    Stage stage;
    // The name that the step reads or renames, and the one that it makes or
    // replaces (for removing, the one that goes).
    Named from;
    Named makes;
};

// The steps of one pair, in the order they are taken.
//
// | step              | stage          | from         | makes                 |
// | clearLeftovers    | eachPairReady  | -            | -  (NAME.bak.tmp,     |
// |                   |                |              |     NAME.bak.old go)  |
// | copyConfig        | eachPairReady  | NAME         | NAME.bak.tmp          |
// | matchResult       | eachPairReady  | NAME         | the result            |
// | keepEarlierBackup | eachPairReady  | NAME.bak     | NAME.bak.old          |
// | replaceBackup     | eachPairReady  | NAME.bak.tmp | NAME.bak              |
// | replaceConfig     | resultsInPlace | the result   | NAME                  |
// | removeOldBackup   | done           | NAME.bak.old | -                     |
inline constexpr StepRow pairSteps[] = {
    {Step::clearLeftovers, Stage::eachPairReady, Named::none, Named::none},
    {Step::copyConfig, Stage::eachPairReady, Named::config, Named::newBackup},
    {Step::matchResult, Stage::eachPairReady, Named::config, Named::result},
    {Step::keepEarlierBackup, Stage::eachPairReady, Named::backup, Named::oldBackup},
    {Step::replaceBackup, Stage::eachPairReady, Named::newBackup, Named::backup},
    {Step::replaceConfig, Stage::resultsInPlace, Named::result, Named::config},
    {Step::removeOldBackup, Stage::done, Named::oldBackup, Named::none},
};

inline constexpr Stage stages[] = {Stage::eachPairReady, Stage::resultsInPlace, Stage::done};

// The steps that were taken on one pair, by a run or as a stopped one is
// found: to be undone, the last first.
class StepsTaken {
public:
    void add(Step step) { taken_.set(static_cast<std::size_t>(step)); }
    bool has(Step step) const { return taken_.test(static_cast<std::size_t>(step)); }

private:
    std::bitset<std::size(pairSteps)> taken_;
};
