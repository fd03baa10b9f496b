#include "text/line_limit.h"

#include <cstring>

namespace {

// Bytes passed on at a time.
constexpr std::size_t chunkSize = std::size_t{64} * 1024;

}  // namespace

LineLengthLimit::LineLengthLimit(std::streambuf& text, std::size_t limit)
    : text_(text), limit_(limit), buffer_(chunkSize)
{
}

LineLengthLimit::int_type LineLengthLimit::underflow()
{
    if (ended_) {
        return traits_type::eof();
    }
    const std::streamsize got =
        text_.sgetn(buffer_.data(), static_cast<std::streamsize>(buffer_.size()));
    if (got <= 0) {
        ended_ = true;
        return traits_type::eof();
    }
    const std::size_t allowed = allowedBytes(static_cast<std::size_t>(got));
    if (allowed == 0) {
        return traits_type::eof();
    }
    setg(buffer_.data(), buffer_.data(), buffer_.data() + allowed);
    return traits_type::to_int_type(buffer_.front());
}

// How many of the `count` bytes just read may be passed on: all of them, or
// those before the byte that takes a line past the limit.
std::size_t LineLengthLimit::allowedBytes(std::size_t count)
{
    std::size_t at = 0;
    while (at < count) {
        const char* begin = buffer_.data() + at;
        const auto* lineFeed = static_cast<const char*>(std::memchr(begin, '\n', count - at));
        const std::size_t length =
            lineFeed == nullptr ? count - at : static_cast<std::size_t>(lineFeed - begin);
        if (run_ + length > limit_) {
            if (const std::optional<std::size_t> stop = overlongAt(begin, length)) {
                ended_ = true;
                overlongLine_ = lineFeeds_ + 1;
                return at + *stop;
            }
        }
        run_ += length;
        at += length;
        if (lineFeed != nullptr) {
            ++lineFeeds_;
            run_ = 0;
            ++at;
        }
    }
    return count;
}

// Where, among the `length` bytes of a line that follow the `run_` already
// passed on, the line runs past the limit; none if it doesn't. One byte over
// the limit may still be the CR of a CR LF line end; two can't both be.
std::optional<std::size_t> LineLengthLimit::overlongAt(const char* bytes, std::size_t length) const
{
    if (length == 0) {
        return std::nullopt;
    }
    // A CR already passed on one byte over the limit, and not followed by
    // the line feed.
    if (run_ > limit_) {
        return 0;
    }
    const std::size_t firstOver = limit_ - run_;
    if (firstOver >= length) {
        return std::nullopt;
    }
    if (bytes[firstOver] != '\r') {
        return firstOver;
    }
    if (firstOver + 1 < length) {
        return firstOver + 1;
    }
    return std::nullopt;
}
