#include "text/utf16_streams.h"

#include "text/chunk.h"

#include <cstring>

namespace {

// Bytes read from a UTF-16 file at a time, and bytes of encoded UTF-16
// gathered before they go to a result file.
constexpr std::size_t readSize = chunkSize;
constexpr std::size_t handOverSize = chunkSize;

// U+001A, the end of a DOS text, in each byte order.
std::string_view endOfTextUnitOf(ByteOrder order)
{
    static constexpr char littleEndian[] = {endOfText, 0};
    static constexpr char bigEndian[] = {0, endOfText};
    return order == ByteOrder::littleEndian ? std::string_view(littleEndian, 2)
                                            : std::string_view(bigEndian, 2);
}
constexpr char32_t replacementCharacter = 0xFFFD;

constexpr bool isHighSurrogate(char32_t unit)
{
    return unit >= 0xD800 && unit <= 0xDBFF;
}

constexpr bool isLowSurrogate(char32_t unit)
{
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

void appendUtf8(std::string& text, char32_t codePoint)
{
    if (codePoint < 0x80) {
        text += static_cast<char>(codePoint);
    } else if (codePoint < 0x800) {
        text += static_cast<char>(0xC0 | (codePoint >> 6));
        text += static_cast<char>(0x80 | (codePoint & 0x3F));
    } else if (codePoint < 0x10000) {
        text += static_cast<char>(0xE0 | (codePoint >> 12));
        text += static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
        text += static_cast<char>(0x80 | (codePoint & 0x3F));
    } else {
        text += static_cast<char>(0xF0 | (codePoint >> 18));
        text += static_cast<char>(0x80 | ((codePoint >> 12) & 0x3F));
        text += static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
        text += static_cast<char>(0x80 | (codePoint & 0x3F));
    }
}

// Decodes the run of ASCII code units, other than U+001A, that begins at
// `next` in `raw`, and gives where the run ends. Such a run is what most of a
// configuration file is made of, so it is gathered a piece at a time, out of
// the way of the decoder's members.
std::size_t decodeAsciiRun(const char* raw, std::size_t next, std::size_t available,
                           ByteOrder order, std::string& decoded, std::size_t& lineFeeds)
{
    const auto* bytes = reinterpret_cast<const unsigned char*>(raw);
    const std::size_t highAt = order == ByteOrder::littleEndian ? 1 : 0;
    char piece[2048];
    std::size_t length = 0;
    std::size_t pieceLineFeeds = 0;
    for (; next + 2 <= available; next += 2) {
        const unsigned char high = bytes[next + highAt];
        const unsigned char low = bytes[next + 1 - highAt];
        if (high != 0 || low >= 0x80 || low == endOfText) {
            break;
        }
        if (length == sizeof piece) {
            decoded.append(piece, length);
            length = 0;
        }
        piece[length++] = static_cast<char>(low);
        pieceLineFeeds += low == '\n' ? 1 : 0;
    }
    decoded.append(piece, length);
    lineFeeds += pieceLineFeeds;
    return next;
}

// Encodes the run of ASCII bytes that begins at `byte` into `encoded`, each
// as a code unit whose high byte is zero, as long as `encoded` stays within
// `limit` bytes, and gives where it stopped. Most of a line is such a run, so
// it is encoded a piece at a time rather than byte by byte.
const unsigned char* encodeAsciiRun(const unsigned char* byte, const unsigned char* end,
                                    ByteOrder order, std::string& encoded, std::size_t limit)
{
    const std::size_t highAt = order == ByteOrder::littleEndian ? 1 : 0;
    char piece[2048];
    std::size_t length = 0;
    const std::size_t room = limit >= encoded.size() + 2 ? limit - encoded.size() : 2;
    const std::size_t pieceLimit = room < sizeof piece ? room : sizeof piece;
    while (byte != end && *byte < 0x80 && length + 2 <= pieceLimit) {
        piece[length + highAt] = 0;
        piece[length + 1 - highAt] = static_cast<char>(*byte++);
        length += 2;
    }
    encoded.append(piece, length);
    return byte;
}

}  // namespace

std::string utf8OfUnits(std::u16string_view units)
{
    std::string text;
    for (std::size_t at = 0; at < units.size(); ++at) {
        const char32_t unit = units[at];
        if (isHighSurrogate(unit) && at + 1 < units.size() && isLowSurrogate(units[at + 1])) {
            appendUtf8(text, 0x10000 + ((unit - 0xD800) << 10) + (units[++at] - 0xDC00));
        } else {
            appendUtf8(text, unit);
        }
    }
    return text;
}

std::string_view utf16MarkOf(ByteOrder order)
{
    return order == ByteOrder::littleEndian ? "\xFF\xFE" : "\xFE\xFF";
}

Utf16Decoder::Utf16Decoder(std::streambuf& file, ByteOrder order)
    : file_(file), order_(order), raw_(readSize + 4)
{
    decoded_.reserve(readSize * 3 / 2);
}

Utf16Decoder::int_type Utf16Decoder::underflow()
{
    while (!ended_) {
        decodeMore();
        if (!decoded_.empty()) {
            char* begin = decoded_.data();
            setg(begin, begin, begin + decoded_.size());
            return traits_type::to_int_type(*begin);
        }
    }
    return traits_type::eof();
}

// Reads the next bytes of the file and decodes every whole character in
// them. A code unit, or a surrogate pair, that a read splits is carried over
// to the next read.
void Utf16Decoder::decodeMore()
{
    // A read that fails ends the file's bytes like their end; whoever gives
    // the file's stream buffer tells the two apart.
    const auto got = static_cast<std::size_t>(
        file_.sgetn(raw_.data() + carried_, static_cast<std::streamsize>(readSize)));
    const bool fileEnded = got == 0;
    const std::size_t available = carried_ + got;

    decoded_.clear();
    std::size_t next = 0;
    while (!ended_ && next + 2 <= available) {
        const char32_t unit = unitAt(next);
        if (unit < 0x80 && unit != static_cast<char32_t>(endOfText)) {
            next = decodeAsciiRun(raw_.data(), next, available, order_, decoded_, lineFeeds_);
        } else if (unit == static_cast<char32_t>(endOfText)) {
            ended_ = true;
            after_.emplace(endOfTextUnitOf(order_));
            after_->take({raw_.data() + next + 2, available - next - 2});
        } else if (isLowSurrogate(unit)) {
            endWithFault(Utf16FaultKind::surrogateAlone);
        } else if (isHighSurrogate(unit)) {
            const std::size_t taken = decodeSurrogatePair(next, available, fileEnded);
            if (taken == 0) {
                break;
            }
            next += taken;
        } else {
            appendUtf8(decoded_, unit);
            next += 2;
        }
    }
    if (ended_) {
        return;
    }
    carried_ = available - next;
    std::memmove(raw_.data(), raw_.data() + next, carried_);
    if (fileEnded) {
        if (carried_ != 0) {
            endWithFault(Utf16FaultKind::oddLastByte);
        }
        ended_ = true;
    }
}

char32_t Utf16Decoder::unitAt(std::size_t at) const
{
    const auto* bytes = reinterpret_cast<const unsigned char*>(raw_.data()) + at;
    return order_ == ByteOrder::littleEndian ? static_cast<char32_t>(bytes[1] << 8 | bytes[0])
                                             : static_cast<char32_t>(bytes[0] << 8 | bytes[1]);
}

// Decodes the surrogate pair whose high surrogate is at `at`, and gives the
// bytes it took: 0 when the read split the pair, or when it is no pair, which
// ends the text.
std::size_t Utf16Decoder::decodeSurrogatePair(std::size_t at, std::size_t available, bool fileEnded)
{
    if (at + 4 > available) {
        if (fileEnded) {
            endWithFault(Utf16FaultKind::surrogateAlone);
        }
        return 0;
    }
    const char32_t high = unitAt(at);
    const char32_t low = unitAt(at + 2);
    if (!isLowSurrogate(low)) {
        endWithFault(Utf16FaultKind::surrogateAlone);
        return 0;
    }
    appendUtf8(decoded_, 0x10000 + ((high - 0xD800) << 10) + (low - 0xDC00));
    return 4;
}

std::optional<std::uintmax_t> Utf16Decoder::lostAfterEnd()
{
    if (!after_) {
        return std::nullopt;
    }
    after_->takeRest(file_);
    return after_->lost();
}

void Utf16Decoder::endWithFault(Utf16FaultKind kind)
{
    fault_ = Utf16Fault{lineFeeds_ + 1, kind};
    ended_ = true;
}

Utf16Encoder::Utf16Encoder(std::streambuf& file, ByteOrder order)
    : file_(file), order_(order), encoded_(utf16MarkOf(order))
{
    encoded_.reserve(handOverSize + 8);
}

std::streamsize Utf16Encoder::xsputn(const char* bytes, std::streamsize count)
{
    const auto* byte = reinterpret_cast<const unsigned char*>(bytes);
    const auto* end = byte + count;
    while (byte != end) {
        if (continuationsDue_ == 0 && *byte < 0x80) {
            byte = encodeAsciiRun(byte, end, order_, encoded_, handOverSize);
        } else {
            encode(*byte++);
        }
        if (encoded_.size() >= handOverSize && !handOver()) {
            return 0;
        }
    }
    return count;
}

Utf16Encoder::int_type Utf16Encoder::overflow(int_type byte)
{
    if (traits_type::eq_int_type(byte, traits_type::eof())) {
        return traits_type::not_eof(byte);
    }
    const char c = traits_type::to_char_type(byte);
    return xsputn(&c, 1) == 1 ? byte : traits_type::eof();
}

int Utf16Encoder::sync()
{
    return handOver() ? file_.pubsync() : -1;
}

bool Utf16Encoder::handOver()
{
    const auto size = static_cast<std::streamsize>(encoded_.size());
    const bool whole = size == 0 || file_.sputn(encoded_.data(), size) == size;
    encoded_.clear();
    return whole;
}

// Takes one byte of UTF-8. A sequence that is cut short, too long for its
// character, or names a surrogate or no character at all is one U+FFFD.
void Utf16Encoder::encode(unsigned char byte)
{
    if (continuationsDue_ > 0) {
        if ((byte & 0xC0) == 0x80) {
            codePoint_ = codePoint_ << 6 | (byte & 0x3F);
            if (--continuationsDue_ == 0) {
                const bool valid = codePoint_ >= smallest_ && codePoint_ <= 0x10FFFF &&
                                   !isHighSurrogate(codePoint_) && !isLowSurrogate(codePoint_);
                valid ? putCodePoint(codePoint_) : putReplacement();
            }
            return;
        }
        continuationsDue_ = 0;
        putReplacement();
    }
    if (byte < 0x80) {
        putUnit(byte);
    } else if (byte >= 0xC2 && byte <= 0xDF) {
        codePoint_ = byte & 0x1F;
        smallest_ = 0x80;
        continuationsDue_ = 1;
    } else if ((byte & 0xF0) == 0xE0) {
        codePoint_ = byte & 0x0F;
        smallest_ = 0x800;
        continuationsDue_ = 2;
    } else if (byte >= 0xF0 && byte <= 0xF4) {
        codePoint_ = byte & 0x07;
        smallest_ = 0x10000;
        continuationsDue_ = 3;
    } else {
        putReplacement();
    }
}

void Utf16Encoder::putCodePoint(char32_t codePoint)
{
    if (codePoint < 0x10000) {
        putUnit(codePoint);
        return;
    }
    const char32_t offset = codePoint - 0x10000;
    putUnit(0xD800 + (offset >> 10));
    putUnit(0xDC00 + (offset & 0x3FF));
}

void Utf16Encoder::putUnit(char32_t unit)
{
    const char high = static_cast<char>(unit >> 8);
    const char low = static_cast<char>(unit & 0xFF);
    if (order_ == ByteOrder::littleEndian) {
        encoded_ += low;
        encoded_ += high;
    } else {
        encoded_ += high;
        encoded_ += low;
    }
}

void Utf16Encoder::putReplacement()
{
    putUnit(replacementCharacter);
    replacedInvalid_ = true;
}
