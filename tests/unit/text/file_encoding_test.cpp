/*
 * Checks that encodingOf names a file's encoding from its first bytes alone.
 */
#include "text/file_encoding.h"

#include <gtest/gtest.h>

#include <string>

using namespace std::string_literals;

namespace {

// Both UTF-32 marks give the single utf32 value. A little-endian UTF-16 mark followed by two zero
// bytes counts as UTF-32, while fewer bytes after it, or the big-endian mark, keeps UTF-16. A
// UTF-8 mark, an empty file and a lone FF all give bytes.
TEST(FileEncoding, IsToldByTheFirstBytes)
{
    const struct {
        const char* name;
        std::string firstBytes;
        FileEncoding encoding;
    } cases[] = {
        {"UTF-16 little-endian mark", "\xFF\xFE<\0"s, FileEncoding::utf16LittleEndian},
        {"UTF-16 big-endian mark", "\xFE\xFF\0<"s, FileEncoding::utf16BigEndian},
        {"a UTF-16 file of its mark alone", "\xFF\xFE", FileEncoding::utf16LittleEndian},
        {"a UTF-16 mark and an odd byte", "\xFF\xFE\0"s, FileEncoding::utf16LittleEndian},
        {"UTF-16 big-endian with a zero character", "\xFE\xFF\0\0"s, FileEncoding::utf16BigEndian},
        {"UTF-32 little-endian mark", "\xFF\xFE\0\0"s, FileEncoding::utf32},
        {"UTF-32 big-endian mark", "\0\0\xFE\xFF"s, FileEncoding::utf32},
        {"UTF-16 little-endian without a mark", "<\0?\0"s, FileEncoding::utf16WithoutMark},
        {"UTF-16 big-endian without a mark", "\0<\0?"s, FileEncoding::utf16WithoutMark},
        {"UTF-8 with its mark", "\xEF\xBB\xBF<", FileEncoding::bytes},
        {"UTF-8 or ANSI", "<?xm", FileEncoding::bytes},
        {"a zero byte after other text", "a\0b\0"s, FileEncoding::bytes},
        {"an empty file", "", FileEncoding::bytes},
        {"a lone FF", "\xFF", FileEncoding::bytes},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(encodingOf(c.firstBytes), c.encoding);
    }
}

}  // namespace
