#pragma once

// How a configuration file is read: line by line, with the line ends, the end
// of a DOS text file and the longest line worked out here, on the raw bytes,
// so that every platform reads a file the same way.

#include <cstddef>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

// The longest line that is read: 128 MiB, counted in the bytes that the line
// rules see (the UTF-8 of a UTF-16 file), without the line end.
constexpr std::size_t lineLimit = std::size_t{128} * 1024 * 1024;

// Reads the lines of a configuration file opened in binary mode.
//
// LF or CR LF ends a line; a CR anywhere else stays in the line. The first
// 0x1A byte ends the input as if the file ended there: nothing after it is
// looked at. The end of the input is noticed only by a read that runs into
// it, so a file that ends with a line end yields one more, empty, line. A
// read that fails ends the input like its end; whoever gives the stream tells
// the two apart.
//
// A line longer than `limit` ends the input before it, so that no input can
// make the reader hold much more than `limit` bytes: `overlongLine` then
// tells its number, and the reader is at the end.
class LineReader {
public:
    explicit LineReader(std::istream& input, std::size_t limit = lineLimit);

    bool atEnd() const { return atEnd_; }

    // The number of the line last read, counted from 1.
    std::size_t lineNumber() const { return lineNumber_; }

    // Reads the next line into the current line and returns it, without its
    // line end. At the end of the input, or at a line past the limit, it
    // returns the empty line.
    const std::string& readLine();

    // The line that ran past the limit; none while no line has.
    const std::optional<std::size_t>& overlongLine() const { return overlongLine_; }

private:
    bool refill();
    bool append(const char* bytes, std::size_t length);
    void endOverlong();

    std::istream& input_;
    std::size_t limit_;
    std::vector<char> buffer_;
    std::size_t next_ = 0;
    std::size_t filled_ = 0;
    bool sourceDone_ = false;
    bool atEnd_ = false;
    std::size_t lineNumber_ = 0;
    std::optional<std::size_t> overlongLine_;
    std::string currentLine_;
};

// Runs `handleLine` on every line that `reader` gives, with its number counted
// from 1, testing for the end of the input before each read and never after
// one: the line that the read running into the end yields is handled like any
// other. A line that ran past the limit is not handed on: the input ends
// before it.
//
// The lines are read in here, so a handler sees each line once and can't read
// on while it still holds the line it was given.
template <typename HandleLine> void forEachLine(LineReader& reader, HandleLine handleLine)
{
    while (!reader.atEnd()) {
        const std::string& line = reader.readLine();
        if (reader.overlongLine()) {
            break;
        }
        handleLine(line, reader.lineNumber());
    }
}
