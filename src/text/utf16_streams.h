#pragma once

// UTF-16 files seen as UTF-8: a configuration file in UTF-16 is decoded for
// the line rules, which work on bytes, and its result is encoded back.

#include "text/end_of_text.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <streambuf>
#include <string>
#include <string_view>
#include <vector>

enum class ByteOrder { littleEndian, bigEndian };

// The byte-order mark of UTF-16, U+FEFF, in each byte order.
std::string_view utf16MarkOf(ByteOrder order);

// How a UTF-16 text stops being valid.
enum class Utf16FaultKind {
    // A high surrogate without a low one after it, or a low one alone.
    surrogateAlone,
    // A byte left over at the end of the file, half a code unit.
    oddLastByte,
};

// Where a UTF-16 text stops being valid, and how.
struct Utf16Fault {
    // The line in which the invalid code unit stands, counted from 1.
    std::size_t lineNumber;
    Utf16FaultKind kind;
};

// UTF-16 code units, such as a Windows command line gives, as UTF-8. A
// surrogate without its pair is written as the three bytes that its number
// would take, which are no UTF-8: whoever checks the text for UTF-8 finds it.
std::string utf8OfUnits(std::u16string_view units);

// The UTF-16 text of a file, after its byte-order mark, read as UTF-8.
//
// Line feeds, carriage returns and U+001A stay single bytes in UTF-8, so the
// line reader finds the line ends and the end of the text as it does in a
// byte file, and a character such as U+041A is no end of text. The text ends
// at the first U+001A, and nothing after it is looked at. It also ends before
// the first code unit that is not valid UTF-16 (a surrogate without its pair,
// an odd last byte), which `fault` then tells.
class Utf16Decoder : public std::streambuf {
public:
    Utf16Decoder(std::streambuf& file, ByteOrder order);

    const std::optional<Utf16Fault>& fault() const { return fault_; }

    // Once the text has been read to its end: how many bytes follow its
    // U+001A, reading the file on to its end, when any code unit of them is
    // not U+001A (`AfterEndOfText::lost`). Nothing while the text has not
    // ended at a U+001A.
    std::optional<std::uintmax_t> lostAfterEnd();

protected:
    int_type underflow() override;

private:
    void decodeMore();
    char32_t unitAt(std::size_t at) const;
    std::size_t decodeSurrogatePair(std::size_t at, std::size_t available, bool fileEnded);
    void endWithFault(Utf16FaultKind kind);

    std::streambuf& file_;
    ByteOrder order_;
    std::vector<char> raw_;
    std::size_t carried_ = 0;
    std::string decoded_;
    bool ended_ = false;
    std::size_t lineFeeds_ = 0;
    std::optional<Utf16Fault> fault_;
    std::optional<AfterEndOfText> after_;
};

// A result file in UTF-16, written to as UTF-8: it begins with the byte-order
// mark, and every line handed over is encoded in the same byte order.
//
// The encoded bytes go to the file a chunk (`chunkSize`, 64 KiB) at a time,
// and what is left of them at each sync. A line whose UTF-16 takes up to
// 64 KiB, its line end included
// (and the mark, on the first line), so up to 32,766 characters of ASCII,
// reaches the file in one write, as a line of up to 64 KiB does in a byte
// file. A longer line takes several writes: one of 40,000 characters (80,004
// bytes) is written as 65,536 bytes and then 14,468, and a failed write
// leaves the file with part of the line, without its line end.
//
// Bytes that are not UTF-8 (a command-line value in another encoding) can't be
// written as the characters they were meant to be: each is written as U+FFFD,
// and `replacedInvalid` tells it.
class Utf16Encoder : public std::streambuf {
public:
    Utf16Encoder(std::streambuf& file, ByteOrder order);

    bool replacedInvalid() const { return replacedInvalid_; }

protected:
    std::streamsize xsputn(const char* bytes, std::streamsize count) override;
    int_type overflow(int_type byte) override;
    int sync() override;

private:
    void encode(unsigned char byte);
    void putUnit(char32_t unit);
    void putCodePoint(char32_t codePoint);
    void putReplacement();
    bool handOver();

    std::streambuf& file_;
    ByteOrder order_;
    std::string encoded_;
    // A UTF-8 sequence begun but not finished.
    char32_t codePoint_ = 0;
    char32_t smallest_ = 0;
    int continuationsDue_ = 0;
    bool replacedInvalid_ = false;
};
