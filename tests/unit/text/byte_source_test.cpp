#include "text/byte_source.h"

#include <gtest/gtest.h>

#include <iterator>
#include <string>

namespace {

// The first bytes of a file are looked at to tell its encoding before they
// are read; whatever the reads give at a time, every byte is then read once,
// in order.
TEST(SourceBuffer, BytesLookedAtFirstAreReadAfterwards)
{
    using namespace std::string_literals;
    const std::string file = "\xFF\xFE<\0a\0>\0"s;
    for (const std::size_t largestRead : {std::size_t{1}, std::size_t{3}, file.size()}) {
        SCOPED_TRACE(largestRead);
        const ByteSource source = byteSourceOf(file, largestRead);
        SourceBuffer buffer(source);
        EXPECT_EQ(buffer.peek(4), file.substr(0, 4));
        EXPECT_EQ(buffer.peek(2), file.substr(0, 2));
        // Looking further after a byte was read keeps the bytes not read yet.
        EXPECT_EQ(buffer.sbumpc(), 0xFF);
        EXPECT_EQ(buffer.peek(6), file.substr(1, 6));
        const std::string read{std::istreambuf_iterator<char>(&buffer),
                               std::istreambuf_iterator<char>()};
        EXPECT_EQ(read, file.substr(1));
        EXPECT_FALSE(buffer.readFailed());
    }
}

TEST(SourceBuffer, AFailedReadEndsTheBytesAndIsTold)
{
    int calls = 0;
    const ByteSource failing = [&calls](char* bytes, std::size_t /*size*/) -> std::ptrdiff_t {
        if (calls++ == 0) {
            bytes[0] = '<';
            return 1;
        }
        return -1;
    };
    SourceBuffer buffer(failing);
    EXPECT_EQ(buffer.peek(4), "<");
    EXPECT_TRUE(buffer.readFailed());
    const std::string read{std::istreambuf_iterator<char>(&buffer),
                           std::istreambuf_iterator<char>()};
    EXPECT_EQ(read, "<");
}

}  // namespace
