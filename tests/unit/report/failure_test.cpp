/*
 * Checks how failures become an exit status and a message. worstStatusOf reduces a list to one
 * status, and messageOf puts a failure's file and line before its words. failureOf with a Wording
 * lets the words about a failed file's result depend on whether the run applies results.
 */
#include "report/failure.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// In these cases each kind maps to one status (refused 65, unreadable 66, notCreated 73,
// writeFailed 74). The list gives the highest of them wherever it stands, and an empty list gives
// 0.
TEST(Failure, TheWorstOfAListIsItsMostSeriousFailure)
{
    const struct {
        const char* name;
        std::vector<FailureKind> kinds;
        int status;
    } cases[] = {
        {"no failure", {}, 0},
        {"one failure", {FailureKind::refused}, 65},
        {"the same failure twice", {FailureKind::unreadable, FailureKind::unreadable}, 66},
        {"the most serious first",
         {FailureKind::writeFailed, FailureKind::refused, FailureKind::notCreated},
         74},
        {"the most serious in the middle",
         {FailureKind::refused, FailureKind::notCreated, FailureKind::unreadable},
         73},
        {"the most serious last",
         {FailureKind::refused, FailureKind::refused, FailureKind::unreadable},
         66},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Failures failures;
        for (const FailureKind kind : c.kinds) {
            // Only the kind matters here; the path, line and words are the same for every entry.
            failures.push_back({kind, R"(D:\Inetpub\a.txt)", 0, "it failed"});
        }
        EXPECT_EQ(worstStatusOf(failures), c.status);
    }
}

TEST(Failure, AMessageNamesItsFileAndLine)
{
    const struct {
        const char* name;
        Failure failure;
        std::string message;
    } cases[] = {
        {"a file as a whole",
         {FailureKind::notCreated, R"(D:\Inetpub\DbServices\output2.txt)", 0, "not created"},
         R"(D:\Inetpub\DbServices\output2.txt: not created)"},
        {"a line of a file",
         {FailureKind::refused, R"(D:\Inetpub\DbServices\DbConfig.xml)", 15, "refused"},
         R"(D:\Inetpub\DbServices\DbConfig.xml:15: refused)"},
        {"a line past the first 64 Ki",
         {FailureKind::refused, R"(C:\a.xml)", 65537, "refused"},
         R"(C:\a.xml:65537: refused)"},
        {"no file", {FailureKind::unreadable, "", 0, "nothing found"}, "nothing found"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(messageOf(c.failure), c.message);
    }
}

// What became of a failed file's result is said where the failure's words
// leave room for it, in the words of a run without --apply (what to do with
// the result beside its configuration file) or with it (what became of it).
TEST(Failure, WhatBecameOfTheResultIsWordedForTheRun)
{
    // A Wording holds the words before the fate, the fate, and optional words after it; with no
    // fate the words are used unchanged in both runs.
    const struct {
        const char* name;
        Wording words;
        std::string beside;
        std::string applied;
    } cases[] = {
        {"nothing said of a result", {"nothing found"}, "nothing found", "nothing found"},
        {"a result not to be applied",
         {"refused; its result ", ResultFate::notPutInPlace},
         "refused; its result must not be applied",
         "refused; its result is not put in place"},
        {"a result file left empty",
         {"in UTF-32; ", ResultFate::leftEmpty},
         "in UTF-32; its result file is left empty",
         "in UTF-32; no result is written for it"},
        {"a result file empty, with words after it",
         {"a link: it is not read, and ", ResultFate::empty, "; someone may have tampered"},
         "a link: it is not read, and its result file is empty; someone may have tampered",
         "a link: it is not read, and no result is written for it; someone may have tampered"},
        {"a result holding part of its file",
         {"a full disk?; ", ResultFate::holdsPart},
         "a full disk?; it holds only part of its result",
         "a full disk?; it is not put in place"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Failure failure = failureOf(FailureKind::refused, R"(C:\a.xml)", 3, c.words);
        EXPECT_EQ(messageOf(failure, Telling::resultsBeside), R"(C:\a.xml:3: )" + c.beside);
        // Both Telling values are checked on the same failure, so only the fate's phrase differs
        // between the two messages.
        EXPECT_EQ(messageOf(failure, Telling::resultsApplied), R"(C:\a.xml:3: )" + c.applied);
    }
}

}  // namespace
