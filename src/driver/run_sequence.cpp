#include "driver/run_sequence.h"

#include "patches/db_config.h"
#include "patches/server_config.h"
#include "patches/web_config.h"

#include "check/attribute_value.h"
#include "check/result_checks.h"
#include "disk/drive_path.h"
#include "pair/put_in_place.h"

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
constexpr int commandLineStatus = 64;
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
    case FileFailure::noConfigFound:
    case FileFailure::configUnreadable:
        return configUnreadableStatus;
    case FileFailure::resultNotCreated:
        return resultNotCreatedStatus;
    case FileFailure::resultNotWritten:
        return resultNotWrittenStatus;
    }
    return resultNotWrittenStatus;
}

// Reads an open file from its first byte, for a check.
ByteSource fromTheStart(Disk& disk, File file)
{
    const bool rewound = disk.rewind(file);
    return [&disk, file, rewound](char* bytes, std::size_t size) -> std::ptrdiff_t {
        return rewound ? disk.read(file, bytes, size) : -1;
    };
}

// Which check holds a pair's result to what the release needs.
enum class PairKind { web, server, db };

// Checks the result of a pair that was written without a failure, and tells
// each place where it breaks a rule as a refusal of the result.
void checkResult(Disk& disk, const FilePairOutcome& pair, PairKind kind,
                 const WebConfigParams& release, const WrittenKeys& written,
                 std::vector<FailureReport>& failures)
{
    if (!pair.open || !pair.failures.empty()) {
        return;
    }
    const OpenPair& files = *pair.open;
    const ByteSource config = fromTheStart(disk, files.config);
    const ByteSource result = fromTheStart(disk, files.result);
    CheckFindings findings;
    switch (kind) {
    case PairKind::web:
        findings = checkWebResult(config, result, files.encoding, release, written);
        break;
    case PairKind::server:
        findings = checkServerResult(config, result, files.encoding);
        break;
    case PairKind::db:
        findings = checkDbResult(config, result, files.encoding);
        break;
    }
    for (CheckFinding& finding : findings) {
        failures.push_back({FileFailure::refused, files.namedResult, finding.line,
                            std::move(finding.message) + "; the result must not be applied"});
    }
}

// The failure of a run that found no configuration file: there is no portal
// where it looked.
FailureReport nothingFound(DriveLetter drive)
{
    if (!drive) {
        return {FileFailure::noConfigFound, "", 0,
                "DRIVE is empty, so it names no drive, and no configuration file was looked "
                "for; nothing was patched"};
    }
    return {FileFailure::noConfigFound, namedPath(*drive, firstFolderOf(webConfigFiles)), 0,
            "none of the portal's configuration files is in this folder; nothing was patched"};
}

int runSequence(const std::vector<std::string>& arguments, Disk& disk, std::ostream& messages,
                RunMode mode)
{
    const std::string& internalVersion = arguments.at(argument::internalVersion);
    const WebConfigParams release{
        arguments.at(argument::supportedLanguages),
        arguments.at(argument::defaultLanguage),
        internalVersion,
        externalVersionOf(internalVersion),
    };
    // The web patch writes these values into attributes as they are: one
    // that can't stand there is refused before any file is touched.
    const std::vector<std::string> valueFaults = attributeArgumentFaults({
        {"LANGUAGES", release.supportedLanguages},
        {"DEFAULT_LANGUAGE", release.defaultLanguage},
        {"VERSION", internalVersion},
    });
    if (!valueFaults.empty()) {
        for (const std::string& fault : valueFaults) {
            messages << "confpatch: " << fault << '\n';
        }
        return commandLineStatus;
    }

    const bool applying = mode == RunMode::apply;
    const Installation installation{disk, driveLetterOf(arguments), !applying};

    // Every patch runs, whatever failed before it: the installer decides on
    // the whole run, and each result file should be as good as it can be.
    int resultSum = 0;
    std::vector<std::pair<PairKind, FilePairOutcome>> pairs;
    const auto add = [&](PairKind kind, auto outcome) {
        resultSum += static_cast<int>(outcome.result);
        pairs.emplace_back(kind, std::move(outcome.files));
    };

    WrittenKeys written;
    add(PairKind::web, patchWebConfig(release, installation, &written));
    if (serverPatchRuns(release.externalVersion)) {
        add(PairKind::server, patchServerConfig(installation));
    }
    add(PairKind::db, patchDbConfig(installation));

    bool configFound = false;
    std::vector<FailureReport> failures;
    std::vector<OpenPair> toPlace;
    for (auto& [kind, pair] : pairs) {
        checkResult(disk, pair, kind, release, written, failures);
        if (!applying) {
            closeFilePair(disk, pair);
        } else if (pair.open) {
            toPlace.push_back(*pair.open);
        }
        configFound = configFound || pair.configFound;
        failures.insert(failures.end(), pair.failures.begin(), pair.failures.end());
    }
    if (!configFound) {
        failures.push_back(nothingFound(installation.drive));
    }
    if (applying) {
        const std::vector<FailureReport> placing =
            failures.empty() ? putResultsInPlace(disk, toPlace) : takeResultsAway(disk, toPlace);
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
