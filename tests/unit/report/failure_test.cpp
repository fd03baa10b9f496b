#include "report/failure.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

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

}  // namespace
