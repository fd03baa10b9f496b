#include "text/line_writer.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

using namespace std::string_literals;

namespace {

TEST(LineWriter, PiecesAreJoinedAndEveryLineFeedBecomesCrLf)
{
    std::ostringstream result;
    LineWriter writer(result);
    writer.writeLine({"<a v=\"", "x\ny", "\"/>"});
    writer.writeLine({"\0z"s, "\n"});
    writer.writeLine("");
    EXPECT_EQ(result.str(), "<a v=\"x\r\ny\"/>\r\n\0z\r\n\r\n\r\n"s);
}

TEST(LineWriter, LinesLongerThanAHandOverAreWrittenWhole)
{
    const std::string longPiece(200000, 'x');
    std::ostringstream result;
    LineWriter writer(result);
    writer.writeLine({"a", longPiece, "\n", longPiece});
    EXPECT_EQ(result.str(), "a" + longPiece + "\r\n" + longPiece + "\r\n");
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
        if (++writes_ == refusedWrite_) {
            return 0;
        }
        received.append(bytes, static_cast<std::size_t>(count));
        return count;
    }
    int_type overflow(int_type byte) override
    {
        const char c = traits_type::to_char_type(byte);
        return xsputn(&c, 1) == 1 ? byte : traits_type::eof();
    }

private:
    int refusedWrite_;
    int writes_ = 0;
};

TEST(LineWriter, NothingIsWrittenAfterAFailedWrite)
{
    RefusingSink sink(2);
    std::ostream result(&sink);
    LineWriter writer(result);
    writer.writeLine("first");
    writer.writeLine("second");
    writer.writeLine("third");
    EXPECT_TRUE(writer.failed());
    EXPECT_EQ(sink.received, "first\r\n");
}

TEST(LineWriter, LongLineFailingMidwayStopsTheWriter)
{
    // The line goes in two writes, its bytes and then its line end; the
    // second is refused, so the file keeps the line without its end.
    const std::string longLine(200000, 'x');
    RefusingSink sink(2);
    std::ostream result(&sink);
    LineWriter writer(result);
    writer.writeLine(longLine);
    writer.writeLine("after");
    EXPECT_TRUE(writer.failed());
    EXPECT_TRUE(result.bad());
    EXPECT_EQ(sink.received, longLine);
}

}  // namespace
