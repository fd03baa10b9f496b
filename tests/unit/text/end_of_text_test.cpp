#include "text/byte_source.h"
#include "text/encoded_text.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <iterator>
#include <optional>
#include <string>

using namespace std::string_literals;

namespace {

// The UTF-16 little-endian bytes of an ASCII text, with the mark.
std::string utf16(const std::string& ascii)
{
    std::string bytes = "\xFF\xFE";
    for (const char c : ascii) {
        bytes += c;
        bytes += '\0';
    }
    return bytes;
}

struct Read {
    std::string text;
    std::optional<std::uintmax_t> lost;
};

// The text of `file` as its reader sees it, read a few bytes at a time from
// the disk, and what would be lost after its end.
Read readText(const std::string& file, FileEncoding encoding)
{
    const ByteSource source = byteSourceOf(file, 5);
    SourceBuffer bytes(source);
    DecodedText decoded(bytes, encoding);
    Read read;
    read.text.assign(std::istreambuf_iterator<char>(&decoded.text()),
                     std::istreambuf_iterator<char>());
    read.lost = decoded.lostAfterEnd();
    return read;
}

// The text of a file ends at its first Ctrl-Z; what follows is lost to
// whoever patches it, unless it is more Ctrl-Z, as old editors end a file.
TEST(EndOfText, TheTextEndsAtTheFirstCtrlZAndWhatFollowsIsCounted)
{
    const struct {
        const char* name;
        std::string text;
        std::string after;
        std::optional<std::uintmax_t> lost;
    } cases[] = {
        {"no Ctrl-Z", "<a/>\r\n", "", std::nullopt},
        {"a final Ctrl-Z", "<a/>\r\n", "\x1a", std::nullopt},
        {"several final Ctrl-Z", "<a/>", "\x1a\x1a\x1a", std::nullopt},
        {"a Ctrl-Z in a comment", "<a><!-- x ", "\x1a y -->\r\n</a>\r\n", 14},
        {"a Ctrl-Z followed by one byte", "<a/>", "\x1a\n", 1},
        {"text between Ctrl-Z", "<a/>",
         "\x1a\x1a"
         "b\x1a",
         3},
        {"a Ctrl-Z first", "", "\x1a<a/>", 4},
        // Past the bytes read at a time, which the test reads five at a time.
        {"a long tail", "<a/>", "\x1a" + std::string(70000, 'x'), 70000},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        const Read bytes = readText(row.text + row.after, FileEncoding::bytes);
        EXPECT_EQ(bytes.text, row.text);
        EXPECT_EQ(bytes.lost, row.lost);
        // The same text in UTF-16 ends at U+001A, and what follows it counts
        // twice as many bytes.
        const std::string file = utf16(row.text + row.after);
        const Read units = readText(file, FileEncoding::utf16LittleEndian);
        EXPECT_EQ(units.text, row.text);
        EXPECT_EQ(units.lost,
                  row.lost ? std::optional<std::uintmax_t>(*row.lost * 2) : std::nullopt);
    }
}

// In UTF-16 a Ctrl-Z is a whole code unit: the byte 0x1A in another
// character is no end, and an odd byte after U+001A is lost, being no
// U+001A.
TEST(EndOfText, Utf16EndsAtTheCodeUnitAlone)
{
    EXPECT_EQ(readText("\xFF\xFE<\0\x1a\x04>\0"s, FileEncoding::utf16LittleEndian).text,
              "<\xD0\x9A>");
    EXPECT_EQ(readText("\xFF\xFE<\0\x1a\0\x1a"s, FileEncoding::utf16LittleEndian).lost, 1U);
    EXPECT_EQ(readText("\xFE\xFF\0<\0\x1a\0\x1a"s, FileEncoding::utf16BigEndian).lost,
              std::nullopt);
    EXPECT_EQ(readText("\xFE\xFF\0<\0\x1a\x1a\0"s, FileEncoding::utf16BigEndian).lost, 2U);
}

}  // namespace
