/*
 * Tests the line conventions of LineReader, LineWriter and forEachLine on string streams and small
 * stream buffers. Reading splits at LF, drops one CR just before it and stops at the first Ctrl-Z.
 * Writing ends every line with CR LF and turns each LF inside a piece into CR LF. A final line end
 * therefore yields one more empty line, so "a\nb\n" comes back as "a\r\nb\r\n\r\n". Further tests
 * show that a throwing read ends the input and that after one refused write nothing more reaches
 * the stream.
 */
#include "patches/line_io.h"

#include <gtest/gtest.h>

#include <sstream>
#include <stdexcept>
#include <string>

using namespace std::string_literals;

namespace {

// Copies every line of `input` unchanged, the way a patch copies the lines it
// does not touch.
std::string copyLines(const std::string& input)
{
    std::istringstream config(input);
    std::ostringstream result;
    LineReader reader(config);
    LineWriter writer(result);
    forEachLine(reader, [&](const std::string& line) { writer.writeLine(line); });
    return result.str();
}

struct CopyCase {
    const char* name;
    std::string input;
    std::string expected;
};

TEST(LineConventions, CopyGivesCrLfLinesUpToTheFirstCtrlZ)
{
    // Longer than one 64 KiB read, so a line must be gathered across reads.
    const std::string longLine(100000, 'x');
    // 65535 bytes, so that the CR of a CR LF falls at the end of a 64 KiB read.
    const std::string lineBeforeBoundary(65535, 'y');

    // "CR CR LF keeps the first CR" shows that only the CR directly before an LF belongs to the
    // line end. A Ctrl-Z ends the text even mid-line, and what follows it, newline or not, is
    // dropped.
    const CopyCase cases[] = {
        {"final line end gives one more empty line", "a\nb\n", "a\r\nb\r\n\r\n"},
        {"no final line end", "a\nb", "a\r\nb\r\n"},
        {"empty file gives one empty line", "", "\r\n"},
        {"only a line end gives two empty lines", "\n", "\r\n\r\n"},
        {"CR LF comes back as CR LF", "a\r\nb\r\n", "a\r\nb\r\n\r\n"},
        {"lone CR stays in the line", "a\rb\n", "a\rb\r\n\r\n"},
        {"CR CR LF keeps the first CR", "a\r\r\n", "a\r\r\n\r\n"},
        {"CR as the last byte stays", "a\r", "a\r\r\n"},
        {"Ctrl-Z inside ends the input", "a\nb\x1Az\nd\n", "a\r\nb\r\n"},
        {"Ctrl-Z as the last byte changes nothing", "a\n\x1A", "a\r\n\r\n"},
        {"Ctrl-Z as the only byte", "\x1A", "\r\n"},
        {"CR before Ctrl-Z stays in the line", "a\r\x1A\n", "a\r\r\n"},
        {"zero byte is written whole", "a\0b\n"s, "a\0b\r\n\r\n"s},
        {"long line read and written whole", longLine + "\nz", longLine + "\r\nz\r\n"},
        {"CR LF split across reads", lineBeforeBoundary + "\r\nz",
         lineBeforeBoundary + "\r\nz\r\n"},
        {"Ctrl-Z beyond the first read", longLine + "\nz\x1Aq", longLine + "\r\nz\r\n"},
    };
    for (const CopyCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(copyLines(c.input), c.expected);
    }
}

TEST(LineConventions, ReadsAfterTheEndGiveEmptyLines)
{
    std::istringstream config("last");
    LineReader reader(config);
    EXPECT_EQ(reader.readLine(), "last");
    ASSERT_TRUE(reader.atEnd());
    // Past the end, readLine keeps returning empty lines instead of failing.
    EXPECT_EQ(reader.readLine(), "");
    EXPECT_EQ(reader.readLine(), "");
}

// A stream whose every read fails, as a device error would.
class FailingSource : public std::streambuf {
protected:
    // Throwing from underflow stands for a device error; the test below shows the reader turns it
    // into the end of input instead of letting it escape.
    int_type underflow() override { throw std::runtime_error("device error"); }
};

TEST(LineConventions, FailingReadEndsTheInput)
{
    FailingSource source;
    std::istream config(&source);
    LineReader reader(config);
    EXPECT_EQ(reader.readLine(), "");
    EXPECT_TRUE(reader.atEnd());
}

TEST(LineConventions, PiecesAreJoinedAndEveryLineFeedBecomesCrLf)
{
    std::ostringstream result;
    LineWriter writer(result);
    writer.writeLine({"<a v=\"", "x\ny", "\"/>"});
    // The s suffix keeps the zero byte in the piece. The lone "\n" piece becomes CR LF before the
    // line's own CR LF, giving "\r\n\r\n".
    writer.writeLine({"\0z"s, "\n"});
    EXPECT_EQ(result.str(), "<a v=\"x\r\ny\"/>\r\n\0z\r\n\r\n"s);
}

// A file system that refuses one write, as a full disk would, and accepts
// everything before and after it.
class RefusingSink : public std::streambuf {
public:
    explicit RefusingSink(int refusedWrite) : refusedWrite_(refusedWrite) {}
    std::string received;

protected:
    std::streamsize xsputn(const char* bytes, std::streamsize count) override
    {
        // Writes are counted from 1; returning 0 tells the stream that nothing was taken.
        if (++writes_ == refusedWrite_) {
            return 0;
        }
        received.append(bytes, static_cast<std::size_t>(count));
        return count;
    }
    // Single characters put through overflow are routed to xsputn, so they count as writes too.
    int_type overflow(int_type byte) override
    {
        const char c = traits_type::to_char_type(byte);
        return xsputn(&c, 1) == 1 ? byte : traits_type::eof();
    }

private:
    int refusedWrite_;
    int writes_ = 0;
};

TEST(LineConventions, NothingIsWrittenAfterAFailedWrite)
{
    // Receiving "first\r\n" shows the first line went out in a single write. Nothing of "third"
    // arriving shows the writer sends nothing after the refused second write.
    RefusingSink sink(2);
    std::ostream result(&sink);
    LineWriter writer(result);
    writer.writeLine("first");
    writer.writeLine("second");
    writer.writeLine("third");
    EXPECT_TRUE(writer.failed());
    EXPECT_EQ(sink.received, "first\r\n");
}

TEST(LineConventions, LongLineFailingMidwayStopsTheWriter)
{
    // The very first write is refused, so neither any part of the long line nor the later "after"
    // reaches the sink.
    RefusingSink sink(1);
    std::ostream result(&sink);
    LineWriter writer(result);
    writer.writeLine(std::string(200000, 'x'));
    writer.writeLine("after");
    EXPECT_TRUE(writer.failed());
    EXPECT_EQ(sink.received, "");
}

}  // namespace
