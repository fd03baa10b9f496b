#include "text/line_reader.h"

#include <gtest/gtest.h>

#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

using namespace std::string_literals;

namespace {

// Every line that a patch is handed for `input`, in order, with lines of up
// to `limit` bytes.
std::vector<std::string> linesOf(const std::string& input, std::size_t limit = lineLimit)
{
    std::istringstream config(input);
    LineReader reader(config, limit);
    std::vector<std::string> lines;
    forEachLine(reader, [&](const std::string& line, std::size_t lineNumber) {
        lines.push_back(line);
        EXPECT_EQ(lineNumber, lines.size());
    });
    return lines;
}

struct ReadCase {
    const char* name;
    std::string input;
    std::vector<std::string> lines;
};

TEST(LineReader, SplitsAtLfOrCrLfUpToTheFirstCtrlZ)
{
    const std::string longLine(100000, 'x');
    // 65535 bytes, so that the CR of a CR LF falls at the end of a 64 KiB read.
    const std::string lineBeforeBoundary(65535, 'y');

    const ReadCase cases[] = {
        {"final line end gives one more empty line", "a\nb\n", {"a", "b", ""}},
        {"no final line end", "a\nb", {"a", "b"}},
        {"empty file gives one empty line", "", {""}},
        {"only a line end gives two empty lines", "\n", {"", ""}},
        {"CR LF ends a line like LF", "a\r\nb\r\n", {"a", "b", ""}},
        {"lone CR stays in the line", "a\rb\n", {"a\rb", ""}},
        {"CR CR LF keeps the first CR", "a\r\r\n", {"a\r", ""}},
        {"CR as the last byte stays", "a\r", {"a\r"}},
        {"Ctrl-Z inside ends the input", "a\nb\x1Az\nd\n", {"a", "b"}},
        {"Ctrl-Z as the last byte changes nothing", "a\n\x1A", {"a", ""}},
        {"Ctrl-Z as the only byte", "\x1A", {""}},
        {"CR before Ctrl-Z stays in the line", "a\r\x1A\n", {"a\r"}},
        {"zero byte stays in the line", "a\0b\n"s, {"a\0b"s, ""}},
        {"long line read whole", longLine + "\nz", {longLine, "z"}},
        {"CR LF split across reads", lineBeforeBoundary + "\r\nz", {lineBeforeBoundary, "z"}},
        {"Ctrl-Z beyond the first read", longLine + "\nz\x1Aq", {longLine, "z"}},
    };
    for (const ReadCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(linesOf(c.input), c.lines);
    }
}

TEST(LineReader, ReadsAfterTheEndGiveEmptyLines)
{
    std::istringstream config("last");
    LineReader reader(config);
    EXPECT_EQ(reader.readLine(), "last");
    ASSERT_TRUE(reader.atEnd());
    EXPECT_EQ(reader.readLine(), "");
    EXPECT_EQ(reader.readLine(), "");
}

TEST(LineReader, EndsTheInputBeforeTheFirstLineLongerThanTheLimit)
{
    // Lines of up to 5 bytes, their line end not counted; the line after the
    // first Ctrl-Z is not counted either, since the input ends there.
    const struct {
        const char* name;
        std::string input;
        std::vector<std::string> lines;
        std::optional<std::size_t> overlongLine;
    } cases[] = {
        {"lines up to the limit", "12345\n1234\r\n12345", {"12345", "1234", "12345"}, {}},
        {"a CR LF after a full line is its line end", "12345\r\nab", {"12345", "ab"}, {}},
        {"one byte too many", "ab\n123456\ncd", {"ab"}, 2},
        {"a lone CR after a full line is one byte too many", "12345\rx\n", {}, 1},
        {"a lone CR after a full line at the end", "ab\n12345\r", {"ab"}, 2},
        {"two CRs after a full line", "12345\r\r\n", {}, 1},
        {"the third line", "a\nb\n1234567890", {"a", "b"}, 3},
        {"the first line, without a line end", "123456", {}, 1},
        {"a Ctrl-Z a few bytes before the limit",
         "ab\x1A"
         "123456\n",
         {"ab"},
         {}},
        {"a Ctrl-Z right after a full line",
         "12345\x1A"
         "6789\n",
         {"12345"},
         {}},
        {"a Ctrl-Z after a line too long", "123456\x1A\n", {}, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::istringstream config(c.input);
        LineReader reader(config, 5);
        std::vector<std::string> lines;
        forEachLine(reader, [&](const std::string& line, std::size_t /*lineNumber*/) {
            lines.push_back(line);
        });
        EXPECT_EQ(lines, c.lines);
        EXPECT_EQ(reader.overlongLine(), c.overlongLine);
    }
}

TEST(LineReader, CountsALineAcrossManyReads)
{
    // Lines longer than one read's 64 KiB, one within the limit and one past
    // it, so that the count carries from read to read.
    const std::size_t limit = 200000;
    const std::string within(limit, 'x');
    const std::string past(limit + 1, 'y');
    EXPECT_EQ(linesOf(within + "\r\n" + within + "\n" + past + "\n", limit),
              (std::vector<std::string>{within, within}));
}

// A stream whose every read fails, as a device error would.
class FailingSource : public std::streambuf {
protected:
    int_type underflow() override { throw std::runtime_error("device error"); }
};

TEST(LineReader, FailingReadEndsTheInput)
{
    FailingSource source;
    std::istream config(&source);
    LineReader reader(config);
    EXPECT_EQ(reader.readLine(), "");
    EXPECT_TRUE(reader.atEnd());
}

}  // namespace
