#include "driver/program.h"
#include "driver/run_log.h"
#include "driver/run_sequence.h"
#include "driver/version_text.h"
#include "report/messages.h"

#include <iostream>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace {

constexpr int usageError = 64;
constexpr int notCreated = 73;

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
        log->end(status, line.request.mode);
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
        std::cout << message::synopsis << message::description;
        return 0;
    case CommandLine::Kind::version:
        std::cout << versionText();
        return 0;
    case CommandLine::Kind::tooShort:
        std::cerr << "confpatch: " << message::tooFewArguments(requiredArguments, line.valuesGiven)
                  << '\n'
                  << message::synopsis << message::helpHint;
        return usageError;
    case CommandLine::Kind::unusableValues:
    case CommandLine::Kind::run:
        break;
    }
    return runLogged(line, words);
}
