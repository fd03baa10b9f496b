#pragma once

// A bound on the length of a line, so that no input, however it is made, can
// make the program hold more than a fixed amount of memory.

#include <cstddef>
#include <optional>
#include <streambuf>
#include <vector>

// The longest line that is patched: 128 MiB, counted in the bytes that the
// line rules see (the UTF-8 of a UTF-16 file), without the line end.
constexpr std::size_t lineLimit = std::size_t{128} * 1024 * 1024;

// The text of a configuration file, passed on as it is until a line runs
// past `limit` bytes: the text then ends there, and `overlongLine` tells
// which line it was. A line reader on top of it never holds more than
// `limit` bytes of a line, and hands on nothing of the line that ran past it.
class LineLengthLimit : public std::streambuf {
public:
    explicit LineLengthLimit(std::streambuf& text, std::size_t limit = lineLimit);

    // The line, counted from 1, that ran past the limit; none while no line
    // has.
    const std::optional<std::size_t>& overlongLine() const { return overlongLine_; }

    // The line that the text passed on so far ends in, counted from 1.
    std::size_t lineNumber() const { return lineFeeds_ + 1; }

protected:
    int_type underflow() override;

private:
    std::size_t allowedBytes(std::size_t count);
    std::optional<std::size_t> overlongAt(const char* bytes, std::size_t length) const;

    std::streambuf& text_;
    std::size_t limit_;
    std::vector<char> buffer_;
    // The bytes since the last line feed, the line end's CR included.
    std::size_t run_ = 0;
    std::size_t lineFeeds_ = 0;
    bool ended_ = false;
    std::optional<std::size_t> overlongLine_;
};
