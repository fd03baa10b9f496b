#include "text/refusals.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <string_view>
#include <vector>

namespace {

// A file's refusals are told one message per line: when the rules of a line
// machine refuse a line for a second reason, the first one is what is told.
TEST(Refusals, ALineIsRefusedOnce)
{
    const struct {
        const char* name;
        std::vector<Refusal> refused;
        std::vector<Refusal> kept;
    } cases[] = {
        {"none", {}, {}},
        {"one line", {{3, "a"}}, {{3, "a"}}},
        {"a second reason for the same line", {{3, "a"}, {3, "b"}}, {{3, "a"}}},
        {"three reasons for one line, between two others",
         {{2, "a"}, {5, "b"}, {5, "c"}, {5, "d"}, {6, "e"}},
         {{2, "a"}, {5, "b"}, {6, "e"}}},
        {"lines next to each other",
         {{1, "a"}, {2, "a"}, {3, "b"}},
         {{1, "a"}, {2, "a"}, {3, "b"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Refusals refusals;
        for (const Refusal& refusal : c.refused) {
            refusals.refuse(refusal.lineNumber, refusal.reason);
        }
        EXPECT_EQ(refusals.empty(), c.kept.empty());
        ASSERT_EQ(refusals.list().size(), c.kept.size());
        for (std::size_t i = 0; i < c.kept.size(); ++i) {
            EXPECT_EQ(refusals.list()[i].lineNumber, c.kept[i].lineNumber);
            EXPECT_EQ(refusals.list()[i].reason, c.kept[i].reason);
        }
    }
}

}  // namespace
