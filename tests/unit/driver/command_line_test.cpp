/*
 * Checks how a command line is read: the external version cut from the internal one, the drive
 * letter taken from the fifth value, which external versions get the server patch, how the words
 * are sorted into a run, a help or version question, a line too short or unusable values, and
 * where the options may stand. Each test is a table of cases run in a loop, with SCOPED_TRACE
 * naming the failing row.
 */
#include "driver/command_line.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

// Everything from the last dot on is dropped: "1.9." loses only its trailing dot, "10" has no dot
// and stays whole, and ".5" and "" both give an empty version.
TEST(CommandLine, ExternalVersionIsCutBeforeTheLastDot)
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

// The fifth value's first byte is the drive, as it stands and with no check that it is a letter; a
// missing fifth value gives 'C', an empty one gives noDrive, and values after the fifth are not
// read.
TEST(CommandLine, DriveLetterIsTheFirstByteOfTheFifthArgument)
{
    const std::vector<std::string> four = {"edition", "en", "en", "2.1.4"};
    // Builds the four release values followed by `extra`, so each case only spells out what it
    // adds.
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

// The patch is skipped only when the external version is exactly "1.9": "1.9.0" and "1.9." both
// cut to "1.9" and are skipped, while "1.9" cuts to "1", "1.90.1" to "1.90" and "" to "", and all
// of those are patched.
TEST(CommandLine, TheServerPatchRunsForEveryReleaseBut19)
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

// A help or version word counts only when it is the single word; with more words it is read as a
// value, or the line is too short.
TEST(CommandLine, TellsARunFromAQuestionAndALineTooShort)
{
    using Kind = CommandLine::Kind;
    const struct {
        const char* name;
        std::vector<std::string> words;
        Kind kind;
        std::size_t valuesGiven;
    } cases[] = {
        {"nothing", {}, Kind::tooShort, 0},
        {"--help", {"--help"}, Kind::help, 0},
        {"-h", {"-h"}, Kind::help, 0},
        {"/?", {"/?"}, Kind::help, 0},
        {"--version", {"--version"}, Kind::version, 0},
        {"a help word with more is too short", {"--apply", "--help"}, Kind::tooShort, 1},
        {"three values", {"e", "en", "en"}, Kind::tooShort, 3},
        {"--apply and three values", {"--apply", "e", "en", "en"}, Kind::tooShort, 3},
        {"four values", {"e", "en", "en", "2.1.4"}, Kind::run, 4},
        {"a help word among four values is a value", {"--help", "en", "en", "2.1.4"}, Kind::run, 4},
        {"a quote in a value written into an attribute",
         {"e", "en\"", "en", "2.1.4"},
         Kind::unusableValues,
         4},
        {"a quote in the edition word, which is written nowhere",
         {"e\"", "en", "en", "2.1.4"},
         Kind::run,
         4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const CommandLine line = readCommandLine(c.words);
        EXPECT_EQ(line.kind, c.kind);
        // A help or version question carries no count of values, so valuesGiven is compared only
        // for the other kinds.
        if (c.kind != Kind::help && c.kind != Kind::version) {
            EXPECT_EQ(line.valuesGiven, c.valuesGiven);
        }
        // Value faults are listed exactly when the kind is unusableValues, and never otherwise.
        EXPECT_EQ(line.valueFaults.empty(), c.kind != Kind::unusableValues);
    }
}

// Each fault names the value's field and the first byte that can't stand in an attribute, counted
// from 1: in "en\"" the quote is the third byte. The edition word "e\"" is not reported, so three
// faults are listed for four bad values.
TEST(CommandLine, EachValueThatCantStandInAnAttributeIsNamed)
{
    const CommandLine line = readCommandLine({"e\"", "en\"", "<de", "2.1&4"});
    ASSERT_EQ(line.kind, CommandLine::Kind::unusableValues);
    ASSERT_EQ(line.valueFaults.size(), 3U);
    // rfind from position 0 returns 0 only when the message starts with this text, so this checks
    // a prefix and leaves the rest of the message free.
    EXPECT_EQ(line.valueFaults[0].rfind("LANGUAGES holds '\"' at byte 3", 0), 0U)
        << line.valueFaults[0];
    EXPECT_EQ(line.valueFaults[1].rfind("DEFAULT_LANGUAGE holds '<' at byte 1", 0), 0U)
        << line.valueFaults[1];
    EXPECT_EQ(line.valueFaults[2].rfind("VERSION holds '&' at byte 4", 0), 0U)
        << line.valueFaults[2];
}

TEST(CommandLine, OnlyTheFirstWordMayBeTheOption)
{
    const CommandLine applying = readCommandLine({"--apply", "e", "de,en", "de", "2.1.4", "K"});
    ASSERT_EQ(applying.kind, CommandLine::Kind::run);
    EXPECT_EQ(applying.request.mode, RunMode::apply);
    EXPECT_EQ(applying.request.release.supportedLanguages, "de,en");
    EXPECT_EQ(applying.request.release.defaultLanguage, "de");
    EXPECT_EQ(applying.request.release.internalVersion, "2.1.4");
    EXPECT_EQ(applying.request.release.externalVersion, "2.1");
    EXPECT_EQ(applying.request.drive, 'K');

    // "--apply" as the second word is the languages value, and the mode stays resultsBeside.
    const CommandLine later = readCommandLine({"e", "--apply", "en", "2.1.4"});
    ASSERT_EQ(later.kind, CommandLine::Kind::run);
    EXPECT_EQ(later.request.mode, RunMode::resultsBeside);
    EXPECT_EQ(later.request.release.supportedLanguages, "--apply");
}

// The options stand first, --log FILE before --apply or --undo; in any other
// place their words are values.
TEST(CommandLine, TheOptionsStandFirstInTheirOrder)
{
    const struct {
        const char* name;
        std::vector<std::string> words;
        CommandLine::Kind kind;
        std::optional<std::string> logPath;
        RunMode mode;
        std::string supportedLanguages;
    } cases[] = {
        {"a log and --apply",
         {"--log", "c.log", "--apply", "e", "en", "de", "2.1.4"},
         CommandLine::Kind::run,
         "c.log",
         RunMode::apply,
         "en"},
        {"a log and --undo",
         {"--log", "c.log", "--undo", "e", "en", "de", "2.1.4"},
         CommandLine::Kind::run,
         "c.log",
         RunMode::undo,
         "en"},
        {"--undo alone",
         {"--undo", "e", "en", "de", "2.1.4"},
         CommandLine::Kind::run,
         std::nullopt,
         RunMode::undo,
         "en"},
        {"--undo after --apply is the edition word",
         {"--apply", "--undo", "en", "de", "2.1.4"},
         CommandLine::Kind::run,
         std::nullopt,
         RunMode::apply,
         "en"},
        {"--undo and three values",
         {"--undo", "e", "en", "de"},
         CommandLine::Kind::tooShort,
         std::nullopt,
         RunMode::resultsBeside,
         ""},
        {"a log alone",
         {"--log", "c.log", "e", "en", "de", "2.1.4"},
         CommandLine::Kind::run,
         "c.log",
         RunMode::resultsBeside,
         "en"},
        {"--log after --apply is the edition word",
         {"--apply", "--log", "c.log", "e", "en"},
         CommandLine::Kind::run,
         std::nullopt,
         RunMode::apply,
         "c.log"},
        {"the log's file may look like an option",
         {"--log", "--apply", "e", "en", "de", "2.1.4"},
         CommandLine::Kind::run,
         "--apply",
         RunMode::resultsBeside,
         "en"},
        {"a log and too few values",
         {"--log", "c.log", "e", "en", "de"},
         CommandLine::Kind::tooShort,
         "c.log",
         RunMode::resultsBeside,
         ""},
        {"--log without its file",
         {"--log"},
         CommandLine::Kind::tooShort,
         std::nullopt,
         RunMode::resultsBeside,
         ""},
        {"a value refused is still logged",
         {"--log", "c.log", "e", "en\"", "de", "2.1.4"},
         CommandLine::Kind::unusableValues,
         "c.log",
         RunMode::resultsBeside,
         "en\""},
    };
    // Each row checks the kind, the log path, the mode and the languages value, which shows where
    // the values begin once the options are taken.
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        const CommandLine line = readCommandLine(row.words);
        EXPECT_EQ(line.kind, row.kind);
        EXPECT_EQ(line.logPath, row.logPath);
        EXPECT_EQ(line.request.mode, row.mode);
        EXPECT_EQ(line.request.release.supportedLanguages, row.supportedLanguages);
    }
    // The release values as given, which a receipt names and --undo compares.
    EXPECT_EQ(readCommandLine({"--undo", "e", "en", "de", "2.1.4", "K"}).request.releaseValues,
              (std::vector<std::string>{"e", "en", "de", "2.1.4"}));
}

}  // namespace
