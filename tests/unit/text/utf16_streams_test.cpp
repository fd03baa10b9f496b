#include "text/line_reader.h"
#include "text/line_writer.h"
#include "text/utf16_streams.h"

#include <gtest/gtest.h>

#include <istream>
#include <optional>
#include <sstream>
#include <string>

using namespace std::string_literals;

namespace {

// The UTF-16 bytes of `text`, without a mark, worked out here from the code
// points rather than with the program's own encoder.
std::string unitsOf(const std::u32string& text, ByteOrder order)
{
    std::string bytes;
    const auto putUnit = [&](char32_t unit) {
        const char high = static_cast<char>(unit >> 8);
        const char low = static_cast<char>(unit & 0xFF);
        bytes += order == ByteOrder::littleEndian ? std::string{low, high} : std::string{high, low};
    };
    for (const char32_t c : text) {
        if (c < 0x10000) {
            putUnit(c);
        } else {
            putUnit(0xD800 + ((c - 0x10000) >> 10));
            putUnit(0xDC00 + ((c - 0x10000) & 0x3FF));
        }
    }
    return bytes;
}

std::string withMark(const std::string& units, ByteOrder order)
{
    return std::string(utf16MarkOf(order)) + units;
}

// What copying every line of a UTF-16 file body (after its mark) gives, as
// the file pair copies an untouched file, and where its text stopped being
// valid.
struct Copied {
    std::string result;
    std::optional<std::size_t> faultLine;
};

Copied copyThrough(const std::string& body, ByteOrder order)
{
    std::stringbuf file(body);
    Utf16Decoder decoder(file, order);
    std::istream text(&decoder);
    std::stringbuf resultFile;
    Utf16Encoder encoder(resultFile, order);
    std::ostream result(&encoder);
    LineWriter writer(result);
    LineReader reader(text);
    forEachLine(reader, [&](const std::string& line, std::size_t /*lineNumber*/) {
        writer.writeLine(line);
    });
    EXPECT_FALSE(encoder.replacedInvalid());
    Copied copied{resultFile.str(), std::nullopt};
    if (decoder.fault()) {
        copied.faultLine = decoder.fault()->lineNumber;
    }
    return copied;
}

constexpr ByteOrder bothOrders[] = {ByteOrder::littleEndian, ByteOrder::bigEndian};

const char* nameOf(ByteOrder order)
{
    return order == ByteOrder::littleEndian ? "little-endian" : "big-endian";
}

TEST(Utf16Streams, AnUntouchedFileComesBackLineForLine)
{
    // 32767 characters fill the first read but for one code unit, so the
    // surrogate pair after them is split between two reads.
    const std::u32string fullRead(32767, U'x');
    const struct {
        const char* name;
        std::u32string input;
        std::u32string result;
    } cases[] = {
        {"final line end gives one more empty line", U"a\nb\n", U"a\r\nb\r\n\r\n"},
        {"no final line end", U"a\r\nb", U"a\r\nb\r\n"},
        {"the mark alone gives one empty line", U"", U"\r\n"},
        {"a lone CR stays in the line", U"a\rb\r\r\n", U"a\rb\r\r\n\r\n"},
        {"U+001A ends the text", U"a\n\x1A\nb", U"a\r\n\r\n"},
        {"U+041A, whose low byte is a Ctrl-Z, is a character", U"\u041A\n", U"\u041A\r\n\r\n"},
        {"units whose bytes look like line ends are characters", U"\u0A0D\u0D0A\u1A00",
         U"\u0A0D\u0D0A\u1A00\r\n"},
        {"a zero character stays", U"a\0b"s, U"a\0b\r\n"s},
        {"characters of every length", U"\u00E9\u20AC\U0001F5FA", U"\u00E9\u20AC\U0001F5FA\r\n"},
        {"a surrogate pair split between reads", fullRead + U"\U0001F5FA\n",
         fullRead + U"\U0001F5FA\r\n\r\n"},
    };
    for (const ByteOrder order : bothOrders) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(nameOf(order)) + ": " + c.name);
            const Copied copied = copyThrough(unitsOf(c.input, order), order);
            EXPECT_EQ(copied.result, withMark(unitsOf(c.result, order), order));
            EXPECT_EQ(copied.faultLine, std::nullopt);
        }
    }
}

TEST(Utf16Streams, InvalidTextEndsBeforeTheFirstInvalidUnit)
{
    const struct {
        const char* name;
        std::u32string valid;
        // Bytes after the valid text, big-endian; each pair is swapped for
        // little-endian, and an odd last byte stays.
        std::string rest;
        std::u32string result;
        std::optional<std::size_t> faultLine;
    } cases[] = {
        {"an odd last byte", U"a\nb", "\x41", U"a\r\nb\r\n", 2},
        {"a high surrogate at the end", U"a", "\xD8\x00", U"a\r\n", 1},
        {"a high surrogate and an odd byte", U"a", "\xD8\x00\x41", U"a\r\n", 1},
        {"a high surrogate before a character", U"a\n\nb", "\xD8\x00\x00\x41", U"a\r\n\r\nb\r\n",
         3},
        {"a high surrogate before another", U"", "\xD8\x00\xD8\x00\xDC\x00", U"\r\n", 1},
        {"a low surrogate alone", U"\n", "\xDC\x00\x00\x41", U"\r\n\r\n", 2},
        {"nothing after U+001A is looked at", U"a\x1A", "\xDC\x00\x41", U"a\r\n", std::nullopt},
    };
    for (const ByteOrder order : bothOrders) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(nameOf(order)) + ": " + c.name);
            std::string rest = c.rest;
            for (std::size_t i = 0; order == ByteOrder::littleEndian && i + 1 < rest.size();
                 i += 2) {
                std::swap(rest[i], rest[i + 1]);
            }
            const Copied copied = copyThrough(unitsOf(c.valid, order) + rest, order);
            EXPECT_EQ(copied.result, withMark(unitsOf(c.result, order), order));
            EXPECT_EQ(copied.faultLine, c.faultLine);
        }
    }
}

TEST(Utf16Streams, BytesThatAreNotUtf8AreWrittenAsReplacementCharacters)
{
    const struct {
        const char* name;
        std::string utf8;
        std::u32string written;
        bool replaced;
    } cases[] = {
        {"ASCII", "en,de", U"en,de", false},
        {"sequences of every length", "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x97\xBA",
         U"\u00E9\u20AC\U0001F5FA", false},
        {"a Latin-1 byte", "caf\xE9!", U"caf\uFFFD!", true},
        {"a lone continuation byte", "\x80x", U"\uFFFDx", true},
        {"a sequence cut short", "\xE2\x82x", U"\uFFFDx", true},
        {"an overlong sequence", "\xE0\x80\xAF", U"\uFFFD", true},
        {"a surrogate", "\xED\xA0\x80", U"\uFFFD", true},
        {"beyond U+10FFFF", "\xF4\x90\x80\x80", U"\uFFFD", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::stringbuf file;
        Utf16Encoder encoder(file, ByteOrder::bigEndian);
        std::ostream result(&encoder);
        result << c.utf8 << std::flush;
        EXPECT_EQ(file.str(),
                  withMark(unitsOf(c.written, ByteOrder::bigEndian), ByteOrder::bigEndian));
        EXPECT_EQ(encoder.replacedInvalid(), c.replaced);
    }
}

TEST(Utf16Streams, ASequenceSplitBetweenWritesIsOneCharacter)
{
    std::stringbuf file;
    Utf16Encoder encoder(file, ByteOrder::littleEndian);
    encoder.sputn("a\xE2\x82", 3);
    encoder.sputn("\xAC", 1);
    encoder.pubsync();
    EXPECT_EQ(file.str(),
              withMark(unitsOf(U"a\u20AC", ByteOrder::littleEndian), ByteOrder::littleEndian));
    EXPECT_FALSE(encoder.replacedInvalid());
}

}  // namespace

namespace {

// A Windows command line comes as UTF-16 code units; its words are handed on
// as UTF-8, and a surrogate without its pair stays no UTF-8, to be refused.
TEST(Utf8OfUnits, GivesTheUtf8OfEachCharacter)
{
    const struct {
        const char* name;
        std::u16string units;
        std::string utf8;
    } cases[] = {
        {"ASCII", u"en,de", "en,de"},
        {"a letter of the ANSI code pages", u"en,\u00E9", "en,\xC3\xA9"},
        {"a character beyond U+FFFF", u"\U0001F600", "\xF0\x9F\x98\x80"},
        {"a high surrogate alone", std::u16string(1, char16_t{0xD83D}) + u"x", "\xED\xA0\xBDx"},
        {"a low surrogate alone", std::u16string(1, char16_t{0xDE00}), "\xED\xB8\x80"},
        {"a high surrogate at the end", u"a" + std::u16string(1, char16_t{0xD800}),
         "a\xED\xA0\x80"},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(utf8OfUnits(row.units), row.utf8);
    }
}

}  // namespace
