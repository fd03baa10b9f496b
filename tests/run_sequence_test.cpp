/*
 * Checks two helpers of the run sequence: the external version is the internal version cut before
 * its last dot, and the drive letter is the first byte of the fifth argument, or C when only four
 * arguments are given.
 */
#include "driver/run_sequence.h"

#include <gtest/gtest.h>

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
    // Each case is the four fixed arguments followed by its extras, so cases differ only from the
    // fifth argument on.
    const auto with = [&](std::vector<std::string> extra) {
        std::vector<std::string> arguments = four;
        arguments.insert(arguments.end(), extra.begin(), extra.end());
        return arguments;
    };
    const struct {
        const char* name;
        std::vector<std::string> arguments;
        std::string driveLetter;
    } cases[] = {
        {"absent", four, "C"},
        {"D", with({"D"}), "D"},
        {"Data", with({"Data"}), "D"},
        {"lower case is kept", with({"d"}), "d"},
        {"any byte", with({"7"}), "7"},
        {"empty gives the zero character", with({""}), std::string(1, '\0')},
        {"later arguments are ignored", with({"E", "F", "G"}), "E"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(driveLetterOf(c.arguments), c.driveLetter);
    }
}

}  // namespace
