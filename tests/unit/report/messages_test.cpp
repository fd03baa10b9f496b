/*
 * Checks that namedPath writes a drive letter as it is when it is printable ASCII, and otherwise
 * as a \x escape with two hex digits.
 */
#include "report/messages.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(Messages, NameAPathAsOnWindowsInPlainAscii)
{
    const struct {
        char letter;
        std::string named;
    } cases[] = {
        {'D', R"(D:\Inetpub\a.txt)"},
        {'\x07', R"(\x07:\Inetpub\a.txt)"},
        {'\xC3', R"(\xC3:\Inetpub\a.txt)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.named);
        EXPECT_EQ(namedPath(c.letter, R"(:\Inetpub\a.txt)"), c.named);
    }
}

}  // namespace
