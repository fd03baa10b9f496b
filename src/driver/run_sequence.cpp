#include "driver/run_sequence.h"

#include "patches/db_config.h"
#include "patches/server_config.h"
#include "patches/web_config.h"

#include "io/drive_path.h"
#include "io/put_in_place.h"

#include <algorithm>
#include <ostream>
#include <string_view>

namespace {

// Release 1.9 keeps its server configuration as it is.
constexpr std::string_view unpatchedServerRelease = "1.9";

// The drive when the command line names none.
constexpr char defaultDrive = 'C';

// The exit statuses of a run in which a file failed, as other programs use
// them (status 64, for a short command line, is of the same family): an input
// whose result would be damaged, an input that can't be read, an output that
// can't be created, a failed write.
constexpr int refusedStatus = 65;
constexpr int configUnreadableStatus = 66;
constexpr int resultNotCreatedStatus = 73;
constexpr int resultNotWrittenStatus = 74;

}  // namespace

std::string externalVersionOf(const std::string& internalVersion)
{
    return internalVersion.substr(0, internalVersion.rfind('.'));
}

bool serverPatchRuns(const std::string& externalVersion)
{
    return externalVersion != unpatchedServerRelease;
}

DriveLetter driveLetterOf(const std::vector<std::string>& arguments)
{
    if (arguments.size() <= argument::drive) {
        return defaultDrive;
    }
    const std::string& drive = arguments[argument::drive];
    return drive.empty() ? noDrive : DriveLetter(drive.front());
}

int exitStatusOf(int resultSum, FileFailure worstFailure)
{
    switch (worstFailure) {
    case FileFailure::none:
        return resultSum;
    case FileFailure::refused:
        return refusedStatus;
    case FileFailure::configUnreadable:
        return configUnreadableStatus;
    case FileFailure::resultNotCreated:
        return resultNotCreatedStatus;
    case FileFailure::resultNotWritten:
        return resultNotWrittenStatus;
    }
    return resultNotWrittenStatus;
}

// The failure of a run that found no configuration file: there is no portal
// where it looked.
FailureReport nothingFound(DriveLetter drive)
{
    if (!drive) {
        return {FileFailure::configUnreadable, "", 0,
                "DRIVE is empty, so it names no drive, and no configuration file was looked "
                "for; nothing was patched"};
    }
    return {FileFailure::configUnreadable, namedPath(*drive, R"(:\Inetpub)"), 0,
            "none of the portal's configuration files is in this folder; nothing was patched"};
}

int runSequence(const std::vector<std::string>& arguments, Disk& disk, std::ostream& messages,
                RunMode mode)
{
    const std::string& internalVersion = arguments.at(argument::internalVersion);
    const std::string externalVersion = externalVersionOf(internalVersion);
    const bool applying = mode == RunMode::apply;
    const Installation installation{disk, driveLetterOf(arguments), !applying};

    // Every patch runs, whatever failed before it: the installer decides on
    // the whole run, and each result file should be as good as it can be.
    int resultSum = 0;
    std::vector<FilePairOutcome> pairs;
    const auto add = [&](auto outcome) {
        resultSum += static_cast<int>(outcome.result);
        pairs.push_back(std::move(outcome.files));
    };

    add(patchWebConfig(
        {
            arguments.at(argument::supportedLanguages),
            arguments.at(argument::defaultLanguage),
            internalVersion,
            externalVersion,
        },
        installation));
    if (serverPatchRuns(externalVersion)) {
        add(patchServerConfig(installation));
    }
    add(patchDbConfig(installation));

    bool configFound = false;
    std::vector<FailureReport> failures;
    std::vector<OpenPair> written;
    for (FilePairOutcome& pair : pairs) {
        if (!applying) {
            closeFilePair(disk, pair);
        } else if (pair.open) {
            written.push_back(*pair.open);
        }
        configFound = configFound || pair.configFound;
        failures.insert(failures.end(), pair.failures.begin(), pair.failures.end());
    }
    if (!configFound) {
        failures.push_back(nothingFound(installation.drive));
    }
    if (applying) {
        const std::vector<FailureReport> placing =
            failures.empty() ? putResultsInPlace(disk, written) : takeResultsAway(disk, written);
        failures.insert(failures.end(), placing.begin(), placing.end());
        // An applied run is done, or failed: 0 alone says done.
        resultSum = 0;
    }
    // A folder on the way that fails every pair below it is told once.
    std::vector<std::string> told;
    for (const FailureReport& failure : failures) {
        const std::string message = messageOf(failure);
        if (std::find(told.begin(), told.end(), message) == told.end()) {
            messages << "confpatch: " << message << '\n';
            told.push_back(message);
        }
    }
    return exitStatusOf(resultSum, worstOf(failures));
}
