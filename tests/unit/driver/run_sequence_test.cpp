#include "driver/run_sequence.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

namespace {

TEST(RunSequence, ExternalVersionIsCutBeforeTheLastDot)
{
    const struct {
        std::string internalVersion;
        std::string externalVersion;
    } cases[] = {
        {"2.1.4", "2.1"}, {"1.9.0", "1.9"}, {"1.9.12.3", "1.9.12"},
        {"1.9", "1"},     {"1.9.", "1.9"},  {"1.90.1", "1.90"},
        {"10", "10"},     {".5", ""},       {"", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.internalVersion);
        EXPECT_EQ(externalVersionOf(c.internalVersion), c.externalVersion);
    }
}

TEST(RunSequence, DriveLetterIsTheFirstByteOfTheFifthArgument)
{
    const std::vector<std::string> four = {"edition", "en", "en", "2.1.4"};
    const auto with = [&](std::vector<std::string> extra) {
        std::vector<std::string> arguments = four;
        arguments.insert(arguments.end(), extra.begin(), extra.end());
        return arguments;
    };
    const struct {
        const char* name;
        std::vector<std::string> arguments;
        DriveLetter drive;
    } cases[] = {
        {"absent", four, 'C'},
        {"D", with({"D"}), 'D'},
        {"Data", with({"Data"}), 'D'},
        {"lower case is kept", with({"d"}), 'd'},
        {"any byte", with({"7"}), '7'},
        {"empty names no drive", with({""}), noDrive},
        {"later arguments are ignored", with({"E", "F", "G"}), 'E'},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(driveLetterOf(c.arguments), c.drive);
    }
}

TEST(RunSequence, TheServerPatchRunsForEveryReleaseBut19)
{
    const struct {
        std::string internalVersion;
        bool serverPatched;
    } cases[] = {
        {"2.1.4", true}, {"1.9.0", false}, {"1.9.7", false},   {"1.9.", false},
        {"1.9", true},   {"1.90.1", true}, {"1.9.12.3", true}, {"", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.internalVersion);
        EXPECT_EQ(serverPatchRuns(externalVersionOf(c.internalVersion)), c.serverPatched);
    }
}

TEST(RunSequence, ExitStatusIsTheSumUnlessAFileFailed)
{
    const struct {
        int resultSum;
        FileFailure worst;
        int status;
    } cases[] = {
        {0, FileFailure::none, 0},
        {2, FileFailure::none, 2},
        {1, FileFailure::refused, 65},
        {1, FileFailure::noConfigFound, 66},
        {1, FileFailure::configUnreadable, 66},
        {0, FileFailure::resultNotCreated, 73},
        {2, FileFailure::resultNotWritten, 74},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.status);
        EXPECT_EQ(exitStatusOf(c.resultSum, c.worst), c.status);
    }
}

}  // namespace
