// A UTF-16 file, in either byte order, copied line by line through the
// decoder, the line reader and writer and the encoder comes back as its mark,
// then its code units up to the first U+001A or the first invalid one (a
// surrogate without its pair, an odd last byte), each LF or CR LF line end as
// CR LF, then one more CR LF. The decoder tells a fault exactly when an invalid
// unit comes before any U+001A, in the line that holds it, and the encoder
// replaces nothing in decoded text.
//
// Encoding any bytes gives whole code units after the mark, and replaces
// something exactly when the bytes are not well-formed UTF-8; the units decode
// without a fault, and back into the same bytes unless some were replaced, and
// encoding what they decode into gives them again.
//
// The file gives its bytes in pieces whose size the fuzz input chooses, so
// that reads split code units and surrogate pairs, and the body of a file to
// copy can be repeated so that the text crosses the decoder's own reads. An
// input is the body, then a repeat byte, then the size of each read (0 for
// whole reads), so a seed is easy to write by hand.

#include "properties.h"
#include "text/line_reader.h"
#include "text/line_writer.h"
#include "text/utf16_streams.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstring>
#include <istream>
#include <iterator>
#include <optional>
#include <ostream>
#include <utility>

namespace {

// Longer than two of the decoder's 64 KiB reads, so that what the first read
// splits is carried over into a second, whole, read. Long texts are slow to
// check, so a text is repeated only when its input asks for it with a repeat
// byte from 0xF0 up, and only for whole reads: smaller pieces split a short
// text often enough.
constexpr std::size_t repeatedSize = 2 * 65536 + 8;
constexpr std::uint8_t repeatFrom = 0xF0;

constexpr unsigned lineFeed = 0x0A;
constexpr unsigned carriageReturn = 0x0D;
constexpr unsigned endOfText = 0x1A;

bool isHighSurrogate(unsigned unit)
{
    return unit >= 0xD800 && unit <= 0xDBFF;
}

bool isLowSurrogate(unsigned unit)
{
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

std::string_view markOf(ByteOrder order)
{
    return order == ByteOrder::littleEndian ? "\xFF\xFE" : "\xFE\xFF";
}

unsigned unitAt(std::string_view bytes, std::size_t at, ByteOrder order)
{
    const unsigned first = static_cast<unsigned char>(bytes[at]);
    const unsigned second = static_cast<unsigned char>(bytes[at + 1]);
    return order == ByteOrder::littleEndian ? second << 8 | first : first << 8 | second;
}

void appendUnit(std::string& bytes, unsigned unit, ByteOrder order)
{
    const char high = static_cast<char>(unit >> 8);
    const char low = static_cast<char>(unit & 0xFF);
    bytes += order == ByteOrder::littleEndian ? low : high;
    bytes += order == ByteOrder::littleEndian ? high : low;
}

// Whether `bytes` are well-formed UTF-8, by the table of the byte ranges that
// each lead byte allows after it: no overlong form, no surrogate, nothing
// beyond U+10FFFF, no sequence cut short.
bool isUtf8(std::string_view bytes)
{
    struct Range {
        unsigned char first, last;
    };
    constexpr Range tail{0x80, 0xBF};
    struct Form {
        Range lead;
        Range second;
        int tails;
    };
    constexpr Form forms[] = {
        {{0xC2, 0xDF}, tail, 0}, {{0xE0, 0xE0}, {0xA0, 0xBF}, 1},
        {{0xE1, 0xEC}, tail, 1}, {{0xED, 0xED}, {0x80, 0x9F}, 1},
        {{0xEE, 0xEF}, tail, 1}, {{0xF0, 0xF0}, {0x90, 0xBF}, 2},
        {{0xF1, 0xF3}, tail, 2}, {{0xF4, 0xF4}, {0x80, 0x8F}, 2},
    };
    const auto within = [&](std::size_t at, Range range) {
        return at < bytes.size() && static_cast<unsigned char>(bytes[at]) >= range.first &&
               static_cast<unsigned char>(bytes[at]) <= range.last;
    };
    std::size_t at = 0;
    while (at < bytes.size()) {
        if (static_cast<unsigned char>(bytes[at]) < 0x80) {
            ++at;
            continue;
        }
        const Form* form = std::find_if(std::begin(forms), std::end(forms),
                                        [&](const Form& f) { return within(at, f.lead); });
        if (form == std::end(forms) || !within(at + 1, form->second)) {
            return false;
        }
        at += 2;
        for (int i = 0; i < form->tails; ++i, ++at) {
            if (!within(at, tail)) {
                return false;
            }
        }
    }
    return true;
}

// A file that gives at most `piece` bytes to each read, or all that is asked
// for when `piece` is 0.
class PiecewiseFile : public std::streambuf {
public:
    PiecewiseFile(std::string_view bytes, std::size_t piece) : bytes_(bytes), piece_(piece) {}

protected:
    std::streamsize xsgetn(char* out, std::streamsize count) override
    {
        std::size_t take = std::min(static_cast<std::size_t>(count), bytes_.size() - next_);
        if (piece_ != 0) {
            take = std::min(take, piece_);
        }
        if (take != 0) {
            std::memcpy(out, bytes_.data() + next_, take);
        }
        next_ += take;
        return static_cast<std::streamsize>(take);
    }

    int_type underflow() override
    {
        return next_ == bytes_.size() ? traits_type::eof()
                                      : traits_type::to_int_type(bytes_[next_]);
    }

    int_type uflow() override
    {
        const int_type byte = underflow();
        next_ += traits_type::eq_int_type(byte, traits_type::eof()) ? 0 : 1;
        return byte;
    }

private:
    std::string_view bytes_;
    std::size_t piece_;
    std::size_t next_ = 0;
};

// What copying a UTF-16 file body must give, worked out from its code units.
struct ExpectedCopy {
    std::string written;
    // The line of the first invalid unit, if one comes before any U+001A, and
    // what is wrong with it.
    std::optional<std::size_t> faultLine;
    Utf16FaultKind faultKind = Utf16FaultKind::surrogateAlone;
};

ExpectedCopy expectedCopy(std::string_view body, ByteOrder order)
{
    ExpectedCopy expected{std::string(markOf(order)), std::nullopt};
    unsigned previous = 0;
    std::size_t lineFeeds = 0;
    const auto keep = [&](unsigned unit) {
        if (unit == lineFeed) {
            if (previous != carriageReturn) {
                appendUnit(expected.written, carriageReturn, order);
            }
            ++lineFeeds;
        }
        appendUnit(expected.written, unit, order);
        previous = unit;
    };

    std::size_t at = 0;
    while (true) {
        if (at + 2 > body.size()) {
            if (at < body.size()) {
                expected.faultLine = lineFeeds + 1;
                expected.faultKind = Utf16FaultKind::oddLastByte;
            }
            break;
        }
        const unsigned unit = unitAt(body, at, order);
        if (unit == endOfText) {
            break;
        }
        if (isHighSurrogate(unit) && at + 4 <= body.size() &&
            isLowSurrogate(unitAt(body, at + 2, order))) {
            keep(unit);
            keep(unitAt(body, at + 2, order));
            at += 4;
            continue;
        }
        if (isHighSurrogate(unit) || isLowSurrogate(unit)) {
            expected.faultLine = lineFeeds + 1;
            break;
        }
        keep(unit);
        at += 2;
    }
    appendUnit(expected.written, carriageReturn, order);
    appendUnit(expected.written, lineFeed, order);
    return expected;
}

// What the program's streams gave for a file body copied line by line.
struct Copy {
    std::string written;
    std::optional<Utf16Fault> fault;
    bool replacedInvalid;
};

Copy copyLines(std::string_view body, ByteOrder order, std::size_t piece)
{
    PiecewiseFile file(body, piece);
    Utf16Decoder decoder(file, order);
    std::istream text(&decoder);
    std::stringbuf resultFile;
    Utf16Encoder encoder(resultFile, order);
    std::ostream result(&encoder);
    LineWriter writer(result);
    LineReader reader(text);
    forEachLine(reader, [&](const std::string& line, std::size_t) { writer.writeLine(line); });
    REQUIRE(!text.bad());
    REQUIRE(!writer.failed());
    return {resultFile.str(), decoder.fault(), encoder.replacedInvalid()};
}

std::pair<std::string, std::optional<Utf16Fault>> decodeAll(std::string_view body, ByteOrder order,
                                                            std::size_t piece)
{
    PiecewiseFile file(body, piece);
    Utf16Decoder decoder(file, order);
    std::string text{std::istreambuf_iterator<char>(&decoder), std::istreambuf_iterator<char>()};
    return {std::move(text), decoder.fault()};
}

// Hands `bytes` to `encoder` in pieces, one byte at a time through sputc when
// `piece` is 1, and syncs.
void encodeInto(Utf16Encoder& encoder, std::string_view bytes, std::size_t piece)
{
    while (!bytes.empty()) {
        const std::size_t take = piece == 0 ? bytes.size() : std::min(piece, bytes.size());
        if (take == 1) {
            REQUIRE(encoder.sputc(bytes.front()) == static_cast<unsigned char>(bytes.front()));
        } else {
            REQUIRE(encoder.sputn(bytes.data(), static_cast<std::streamsize>(take)) ==
                    static_cast<std::streamsize>(take));
        }
        bytes.remove_prefix(take);
    }
    REQUIRE(encoder.pubsync() == 0);
}

void requireWholeUnitsAfterMark(std::string_view encoded, ByteOrder order)
{
    REQUIRE(encoded.size() % 2 == 0);
    REQUIRE(encoded.substr(0, 2) == markOf(order));
}

void checkCopy(std::string_view body, ByteOrder order, std::size_t piece)
{
    const ExpectedCopy expected = expectedCopy(body, order);
    const Copy copy = copyLines(body, order, piece);
    REQUIRE(copy.written == expected.written);
    REQUIRE(copy.fault.has_value() == expected.faultLine.has_value());
    if (copy.fault) {
        REQUIRE(copy.fault->lineNumber == *expected.faultLine);
        REQUIRE(copy.fault->kind == expected.faultKind);
    }
    REQUIRE(!copy.replacedInvalid);
}

void checkEncoding(std::string_view bytes, ByteOrder order, std::size_t piece)
{
    std::stringbuf file;
    Utf16Encoder encoder(file, order);
    encodeInto(encoder, bytes, piece);
    requireWholeUnitsAfterMark(file.str(), order);
    // A line end finishes any UTF-8 sequence left open, as after every line
    // that the writer hands over.
    encodeInto(encoder, "\r\n", piece);
    const std::string encoded = file.str();
    requireWholeUnitsAfterMark(encoded, order);

    const std::string text = std::string(bytes) + "\r\n";
    REQUIRE(encoder.replacedInvalid() == !isUtf8(text));
    const auto [decoded, fault] = decodeAll(std::string_view(encoded).substr(2), order, piece);
    REQUIRE(!fault);
    if (!encoder.replacedInvalid()) {
        REQUIRE(decoded == text.substr(0, text.find('\x1a')));
    }

    std::stringbuf again;
    Utf16Encoder reencoder(again, order);
    encodeInto(reencoder, decoded, piece);
    REQUIRE(!reencoder.replacedInvalid());
    std::size_t end = 2;
    while (end < encoded.size() && unitAt(encoded, end, order) != endOfText) {
        end += 2;
    }
    REQUIRE(again.str() == encoded.substr(0, end));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzedDataProvider provider(data, size);
    const std::size_t piece = provider.ConsumeIntegral<std::uint8_t>();
    const bool repeat = provider.ConsumeIntegral<std::uint8_t>() >= repeatFrom && piece == 0;
    const std::string body = provider.ConsumeRemainingBytesAsString();
    std::string text = body;
    while (repeat && !body.empty() && text.size() < repeatedSize) {
        text += body;
    }

    for (const ByteOrder order : {ByteOrder::littleEndian, ByteOrder::bigEndian}) {
        checkCopy(text, order, piece);
        checkEncoding(body, order, piece);
    }
    return 0;
}
