// A line may run up to the limit, its line end not counted; a longer one ends
// the text where it passes the limit and is told by its number.

#include "text/line_limit.h"
#include "text/line_reader.h"

#include <gtest/gtest.h>

#include <istream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {

TEST(LineLengthLimit, EndsTheTextAtTheFirstLineLongerThanTheLimit)
{
    const struct {
        const char* name;
        std::string text;
        std::string passedOn;
        std::optional<std::size_t> overlongLine;
    } cases[] = {
        {"lines up to the limit", "12345\n1234\r\n12345", "12345\n1234\r\n12345", std::nullopt},
        {"a CR LF after a full line is its line end", "12345\r\nab", "12345\r\nab", std::nullopt},
        {"a full line at the end of the file", "ab\n12345\r", "ab\n12345\r", std::nullopt},
        {"one byte too many", "ab\n123456\ncd", "ab\n12345", 2},
        {"a lone CR after a full line is one byte too many", "12345\rx\n", "12345\r", 1},
        {"two CRs after a full line", "12345\r\r\n", "12345\r", 1},
        {"the third line", "a\nb\n1234567890", "a\nb\n12345", 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::stringbuf text(c.text);
        LineLengthLimit limited(text, 5);
        std::istream input(&limited);
        const std::string passedOn{std::istreambuf_iterator<char>(input),
                                   std::istreambuf_iterator<char>()};
        EXPECT_EQ(passedOn, c.passedOn);
        EXPECT_EQ(limited.overlongLine(), c.overlongLine);
    }
}

TEST(LineLengthLimit, CountsALineAcrossManyReads)
{
    // Lines longer than one read's 64 KiB, one within the limit and one past
    // it, so that the count carries from read to read.
    const std::size_t limit = 200000;
    const std::string within(limit, 'x');
    const std::string past(limit + 1, 'y');
    std::stringbuf text(within + "\r\n" + past + "\n");
    LineLengthLimit limited(text, limit);
    std::istream input(&limited);
    const std::string passedOn{std::istreambuf_iterator<char>(input),
                               std::istreambuf_iterator<char>()};
    EXPECT_EQ(passedOn, within + "\r\n" + past.substr(0, limit));
    EXPECT_EQ(limited.overlongLine(), 2U);
}

TEST(LineLengthLimit, TheLineCutForItsLengthIsNotHandedOn)
{
    const struct {
        const char* name;
        std::string text;
        std::vector<std::string> lines;
    } cases[] = {
        {"a line past the limit ends the lines before it", "ab\r\n123456\ncd\n", {"ab"}},
        {"the first line", "123456", {}},
        {"a last line at the limit, without a line end", "ab\n12345", {"ab", "12345"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::stringbuf text(c.text);
        LineLengthLimit limited(text, 5);
        std::istream input(&limited);
        std::vector<std::string> lines;
        forEachLine(input, [&](const std::string& line, std::size_t /*lineNumber*/) {
            lines.push_back(line);
        });
        EXPECT_EQ(lines, c.lines);
    }
}

}  // namespace
