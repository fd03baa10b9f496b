#include "driver/command_line.h"

#include "check/attribute_value.h"

#include <algorithm>
#include <iterator>
#include <string_view>

namespace {

// The positions of the values.
namespace value {
constexpr std::size_t supportedLanguages = 1;
constexpr std::size_t defaultLanguage = 2;
constexpr std::size_t internalVersion = 3;
constexpr std::size_t drive = 4;
}  // namespace value

// The options, which stand first in this order: the log and its file, then
// --apply or --undo.
constexpr std::string_view logOption = "--log";
constexpr std::string_view applyOption = "--apply";
constexpr std::string_view undoOption = "--undo";

// The ways of asking for help that people bring from other programs: the GNU
// long option, its short form and the Windows one.
constexpr std::string_view helpWords[] = {"--help", "-h", "/?"};

constexpr std::string_view versionWord = "--version";

// Release 1.9 keeps its server configuration as it is.
constexpr std::string_view unpatchedServerRelease = "1.9";

// The drive when the command line names none.
constexpr char defaultDrive = 'C';

}  // namespace

CommandLine readCommandLine(const std::vector<std::string>& words)
{
    CommandLine line;
    if (words.size() == 1 &&
        std::find(std::begin(helpWords), std::end(helpWords), words[0]) != std::end(helpWords)) {
        line.kind = CommandLine::Kind::help;
        return line;
    }
    if (words.size() == 1 && words[0] == versionWord) {
        line.kind = CommandLine::Kind::version;
        return line;
    }
    auto next = words.begin();
    if (words.size() >= 2 && *next == logOption) {
        line.logPath = next[1];
        next += 2;
    }
    RunMode mode = RunMode::resultsBeside;
    if (next != words.end() && (*next == applyOption || *next == undoOption)) {
        mode = *next == applyOption ? RunMode::apply : RunMode::undo;
        ++next;
    }
    const std::vector<std::string> values(next, words.end());
    line.valuesGiven = values.size();
    if (values.size() < requiredArguments) {
        return line;
    }
    line.kind = CommandLine::Kind::run;
    line.request.mode = mode;
    line.request.releaseValues.assign(values.begin(), values.begin() + requiredArguments);
    const std::string& internalVersion = values[value::internalVersion];
    line.request.release = {values[value::supportedLanguages], values[value::defaultLanguage],
                            internalVersion, externalVersionOf(internalVersion)};
    line.request.drive = driveLetterOf(values);
    line.valueFaults = attributeArgumentFaults({
        {"LANGUAGES", line.request.release.supportedLanguages},
        {"DEFAULT_LANGUAGE", line.request.release.defaultLanguage},
        {"VERSION", internalVersion},
    });
    if (!line.valueFaults.empty()) {
        line.kind = CommandLine::Kind::unusableValues;
    }
    return line;
}

std::string externalVersionOf(const std::string& internalVersion)
{
    return internalVersion.substr(0, internalVersion.rfind('.'));
}

bool serverPatchRuns(const std::string& externalVersion)
{
    return externalVersion != unpatchedServerRelease;
}

DriveLetter driveLetterOf(const std::vector<std::string>& values)
{
    if (values.size() <= value::drive) {
        return defaultDrive;
    }
    const std::string& drive = values[value::drive];
    return drive.empty() ? noDrive : DriveLetter(drive.front());
}
