#include "text/line_reader.h"

#include <gtest/gtest.h>

#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

using namespace std::string_literals;

namespace {

// Every line that a patch is handed for `input`, in order.
std::vector<std::string> linesOf(const std::string& input)
{
    std::istringstream config(input);
    std::vector<std::string> lines;
    forEachLine(config, [&](const std::string& line, std::size_t lineNumber) {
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
