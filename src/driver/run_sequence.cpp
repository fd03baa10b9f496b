#include "driver/run_sequence.h"

#include "patches/db_config.h"

namespace {

// Positions in the argument list, counted after the program name.
constexpr std::size_t driveArgument = 4;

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
    const std::string driveLetter = driveLetterOf(arguments);
    return patchDbConfig(driveLetter);
}
