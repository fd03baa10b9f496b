#include "driver/run_sequence.h"

#include "patches/db_config.h"
#include "patches/server_config.h"
#include "patches/web_config.h"

#include <algorithm>
#include <string_view>

namespace {

// Positions in the argument list, counted after the program name.
constexpr std::size_t supportedLanguagesArgument = 1;
constexpr std::size_t defaultLanguageArgument = 2;
constexpr std::size_t internalVersionArgument = 3;
constexpr std::size_t driveArgument = 4;

// Release 1.9 keeps its server configuration as it is.
constexpr std::string_view unpatchedServerRelease = "1.9";

// The exit statuses of a run in which a file failed, as other programs use
// them (status 64, for a short command line, is of the same family): an input
// that can't be read, an output that can't be created, a failed write.
constexpr int configUnreadableStatus = 66;
constexpr int resultNotCreatedStatus = 73;
constexpr int resultNotWrittenStatus = 74;

}  // namespace

std::string externalVersionOf(const std::string& internalVersion)
{
    return internalVersion.substr(0, internalVersion.rfind('.'));
}

std::string driveLetterOf(const std::vector<std::string>& arguments)
{
    if (arguments.size() <= driveArgument) {
        return "C";
    }
    const std::string& drive = arguments[driveArgument];
    return std::string(1, drive.empty() ? '\0' : drive.front());
}

int exitStatusOf(int resultSum, FileFailure worstFailure)
{
    switch (worstFailure) {
    case FileFailure::none:
        return resultSum;
    case FileFailure::configUnreadable:
        return configUnreadableStatus;
    case FileFailure::resultNotCreated:
        return resultNotCreatedStatus;
    case FileFailure::resultNotWritten:
        return resultNotWrittenStatus;
    }
    return resultNotWrittenStatus;
}

int runSequence(const std::vector<std::string>& arguments)
{
    const std::string& internalVersion = arguments[internalVersionArgument];
    const std::string externalVersion = externalVersionOf(internalVersion);
    const std::string driveLetter = driveLetterOf(arguments);

    // Every patch runs, whatever failed before it: the installer decides on
    // the whole run, and each result file should be as good as it can be.
    int resultSum = 0;
    FileFailure worstFailure = FileFailure::none;
    const auto add = [&](const RewriteOutcome& outcome) {
        resultSum += outcome.result;
        worstFailure = std::max(worstFailure, outcome.failure);
    };

    add(patchWebConfig({
        arguments[supportedLanguagesArgument],
        arguments[defaultLanguageArgument],
        internalVersion,
        externalVersion,
        driveLetter,
    }));
    if (externalVersion != unpatchedServerRelease) {
        add(patchServerConfig(driveLetter));
    }
    add(patchDbConfig(driveLetter));
    return exitStatusOf(resultSum, worstFailure);
}
