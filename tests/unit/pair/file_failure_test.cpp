/*
 * Ranks file failures by seriousness and checks the three ways that ranking is used. rankOf gives
 * each failure a number that rises along bySeriousness. moreSerious picks the higher-ranked of two
 * failures, and worstOf picks the highest of a list of reports. messageOf joins a report's path,
 * its line when nonzero, and its words. The bySeriousness table is the one source of the expected
 * order: the pairwise test takes each expected answer from the larger index, so a new failure kind
 * only needs its place in that table.
 */
#include "pair/file_failure.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <string>
#include <vector>

namespace {

// From the least serious to the most serious: the order in which the exit
// statuses 65, 66, 73 and 74 outrank each other.
constexpr FileFailure bySeriousness[] = {
    FileFailure::none,
    FileFailure::refused,
    FileFailure::noConfigFound,
    FileFailure::configUnreadable,
    FileFailure::resultNotCreated,
    FileFailure::resultNotWritten,
};

TEST(FileFailure, RanksRiseWithSeriousness)
{
    // none is pinned to rank 0, so an empty list or an absent failure compares below every real
    // one.
    EXPECT_EQ(rankOf(FileFailure::none), 0);
    // Only neighbours are compared, but each rank is strictly below the next, so the whole table
    // is ordered.
    for (std::size_t i = 1; i < std::size(bySeriousness); ++i) {
        SCOPED_TRACE(i);
        EXPECT_LT(rankOf(bySeriousness[i - 1]), rankOf(bySeriousness[i]));
    }
}

// The most serious failure is put first, in the middle and last, so a scan that stopped early or
// kept only the last entry fails one of these cases.
TEST(FileFailure, TheWorstOfAReportListIsItsMostSeriousFailure)
{
    const struct {
        const char* name;
        std::vector<FileFailure> failures;
        FileFailure worst;
    } cases[] = {
        {"no report", {}, FileFailure::none},
        {"one report", {FileFailure::refused}, FileFailure::refused},
        {"the same failure twice",
         {FileFailure::configUnreadable, FileFailure::configUnreadable},
         FileFailure::configUnreadable},
        {"the most serious first",
         {FileFailure::resultNotWritten, FileFailure::refused, FileFailure::resultNotCreated},
         FileFailure::resultNotWritten},
        {"the most serious in the middle",
         {FileFailure::refused, FileFailure::resultNotCreated, FileFailure::configUnreadable},
         FileFailure::resultNotCreated},
        {"the most serious last",
         {FileFailure::refused, FileFailure::refused, FileFailure::configUnreadable},
         FileFailure::configUnreadable},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<FailureReport> reports;
        for (const FileFailure failure : c.failures) {
            // Path, line and words are the same in every report, so only the failure can decide
            // which one is worst.
            reports.push_back({failure, R"(D:\Inetpub\a.txt)", 0, "it failed"});
        }
        EXPECT_EQ(worstOf(reports), c.worst);
    }
}

TEST(FileFailure, AMessageNamesItsFileAndLine)
{
    const struct {
        const char* name;
        FailureReport report;
        std::string message;
    } cases[] = {
        {"a file as a whole",
         {FileFailure::resultNotCreated, R"(D:\Inetpub\DbServices\output2.txt)", 0, "not created"},
         R"(D:\Inetpub\DbServices\output2.txt: not created)"},
        {"a line of a file",
         {FileFailure::refused, R"(D:\Inetpub\DbServices\DbConfig.xml)", 15, "refused"},
         R"(D:\Inetpub\DbServices\DbConfig.xml:15: refused)"},
        {"a line past the first 64 Ki",
         {FileFailure::refused, R"(C:\a.xml)", 65537, "refused"},
         R"(C:\a.xml:65537: refused)"},
        {"no file", {FileFailure::noConfigFound, "", 0, "nothing found"}, "nothing found"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(messageOf(c.report), c.message);
    }
}

TEST(FileFailure, TheMoreSeriousOfTwoDecides)
{
    for (std::size_t i = 0; i < std::size(bySeriousness); ++i) {
        for (std::size_t j = 0; j < std::size(bySeriousness); ++j) {
            SCOPED_TRACE(testing::Message() << i << " against " << j);
            // Every ordered pair is tried, including each failure against itself. The expected
            // answer is the entry at the larger index, so this also checks that moreSerious is
            // symmetric and that worstOf agrees with it for two reports.
            const FileFailure worse = bySeriousness[std::max(i, j)];
            EXPECT_EQ(moreSerious(bySeriousness[i], bySeriousness[j]), worse);
            const std::vector<FailureReport> reports = {{bySeriousness[i], "a", 0, "x"},
                                                        {bySeriousness[j], "b", 0, "y"}};
            EXPECT_EQ(worstOf(reports), worse);
        }
    }
}

}  // namespace
