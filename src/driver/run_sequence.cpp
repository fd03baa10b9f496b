#include "driver/run_sequence.h"

#include "patches/db_config.h"
#include "patches/server_config.h"
#include "patches/web_config.h"

#include <string_view>

namespace {

// Positions in the argument list, counted after the program name.
constexpr std::size_t supportedLanguagesArgument = 1;
constexpr std::size_t defaultLanguageArgument = 2;
constexpr std::size_t internalVersionArgument = 3;
constexpr std::size_t driveArgument = 4;

// Release 1.9 keeps its server configuration as it is.
constexpr std::string_view unpatchedServerRelease = "1.9";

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

int runSequence(const std::vector<std::string>& arguments)
{
    const std::string& internalVersion = arguments[internalVersionArgument];
    const std::string externalVersion = externalVersionOf(internalVersion);
    const std::string driveLetter = driveLetterOf(arguments);

    int exitStatus = patchWebConfig({
        arguments[supportedLanguagesArgument],
        arguments[defaultLanguageArgument],
        internalVersion,
        externalVersion,
        driveLetter,
    });
    if (externalVersion != unpatchedServerRelease) {
        exitStatus += patchServerConfig(driveLetter);
    }
    exitStatus += patchDbConfig(driveLetter);
    return exitStatus;
}
