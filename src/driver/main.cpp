#include "driver/program.h"
#include "driver/run_log.h"
#include "driver/run_sequence.h"
#include "driver/version_text.h"

#include <iostream>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace {

constexpr int usageError = 64;
constexpr int notCreated = 73;

// A command line too short to run on gets what was wrong with it and the
// synopsis alone; the description stays behind --help.
constexpr const char* synopsis =
    "usage: confpatch [--log FILE] [--apply] EDITION LANGUAGES DEFAULT_LANGUAGE VERSION [DRIVE]\n"
    "       confpatch --help | -h | /?\n"
    "       confpatch --version\n";

constexpr const char* description =
    "\n"
    "Brings the portal's configuration files under DRIVE:\\Inetpub (drive C when\n"
    "DRIVE is left out) in line with release VERSION; each result goes to a file\n"
    "beside its configuration file, which is never changed.\n"
    "1.9.x releases leave ServerConfig.xml and output6.txt alone: an old one stays.\n"
    "\n"
    "With --apply, a good run puts each result in place of its configuration file\n"
    "itself, keeps the configuration file as NAME.bak, and exits with 0; a failed\n"
    "run changes no configuration file and leaves no result behind.\n"
    "\n"
    "Exit status:\n"
    "  0, 1, 2  good: every configuration file found was patched; apply the results\n"
    "           (with --apply: 0 alone, and they are in place)\n"
    "  64       the command line is wrong: too few arguments, or a value that can't\n"
    "           stand in an XML attribute; nothing was done\n"
    "  65       a file can't be patched soundly (its layout or encoding), or its\n"
    "           result, read as XML, does not hold what the release needs\n"
    "  66       a configuration file can't be read (or is a link, or no plain file\n"
    "           of its own, or a folder on its way is a link), or none was found\n"
    "  73       a result file, the log, the lock file or the journal can't be\n"
    "           created, or a link or a second name of a file stands at its name\n"
    "  74       writing a result file, or putting it in place, failed, or a stopped\n"
    "           run's journal names a file changed since, which is left as it is\n"
    "  75       another run is patching this installation; nothing was done\n"
    "On 65 to 75 apply no result; each failure is told on standard error.\n"
    "\n"
    "With --log FILE, every message is also appended to FILE, after a line that\n"
    "names the run and before one that gives its exit status, a good run's too.\n"
    "\n"
    "A run stopped with --apply leaves DRIVE:\\Inetpub\\confpatch.journal, and the\n"
    "next run undoes it first: after a stop, run the same command again.\n";

// Refused before any configuration file is touched: 64, and what keeps each
// value from standing in an attribute.
int refuseValues(const CommandLine& line, std::ostream& messages)
{
    for (const std::string& fault : line.valueFaults) {
        messages << "confpatch: " << fault << '\n';
    }
    return usageError;
}

// A run on the full command line, its messages on standard error and, with
// --log, in the log too. A log that can't be opened stops the run before it
// touches anything else; one that can't be written later changes nothing but
// the log.
int runLogged(const CommandLine& line, const std::vector<std::string>& words)
{
    const std::unique_ptr<Disk> disk = platformDisk();
    std::optional<RunLog> log;
    if (line.logPath) {
        log.emplace(*disk, *line.logPath);
        if (log->failure()) {
            std::cerr << "confpatch: " << *log->failure() << '\n';
            return notCreated;
        }
        log->begin(words, line.request.drive);
    }
    LoggedMessages logged(*std::cerr.rdbuf(), log ? &*log : nullptr);
    std::ostream messages(&logged);
    const int status = line.kind == CommandLine::Kind::unusableValues
                           ? refuseValues(line, messages)
                           : runSequence(line.request, *disk, messages);
    if (log) {
        log->end(status, line.request.mode == RunMode::apply);
        if (const std::optional<std::string> failure = log->writeFailure()) {
            std::cerr << "confpatch: " << *failure << '\n';
        }
    }
    return status;
}

}  // namespace

int runProgram(const std::vector<std::string>& words)
{
    // With the full command line, the program prints nothing, whatever the
    // words are: an installer passes values it did not choose.
    const CommandLine line = readCommandLine(words);
    switch (line.kind) {
    case CommandLine::Kind::help:
        std::cout << synopsis << description;
        return 0;
    case CommandLine::Kind::version:
        std::cout << versionText();
        return 0;
    case CommandLine::Kind::tooShort:
        std::cerr << "confpatch: " << requiredArguments << " arguments needed, " << line.valuesGiven
                  << " given\n"
                  << synopsis << "'confpatch --help' tells what it does and its exit statuses.\n";
        return usageError;
    case CommandLine::Kind::unusableValues:
    case CommandLine::Kind::run:
        break;
    }
    return runLogged(line, words);
}
