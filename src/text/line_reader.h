#pragma once

// How a configuration file is read: line by line, with the line ends and the
// end of a DOS text file worked out here, on the raw bytes, so that every
// platform reads a file the same way.

#include <cstddef>
#include <iosfwd>
#include <string>
#include <vector>

// Reads the lines of a configuration file opened in binary mode.
//
// LF or CR LF ends a line; a CR anywhere else stays in the line. The first
// 0x1A byte ends the input as if the file ended there. The end of the input is
// noticed only by a read that runs into it, so a file that ends with a line end
// yields one more, empty, line. A read that fails ends the input too; the
// stream keeps its bad state, so whoever opened it can tell the two apart.
class LineReader {
public:
    explicit LineReader(std::istream& input);

    bool atEnd() const { return atEnd_; }

    // The number of the line last read, counted from 1.
    std::size_t lineNumber() const { return lineNumber_; }

    // Reads the next line into the current line and returns it, without its
    // line end. At the end of the input it returns the empty line.
    const std::string& readLine();

    // Whether the line last read is the piece of a line that the input was
    // cut at for its length (`LineLengthLimit`): not a line to be handed on.
    bool cutForItsLength() const { return cutForItsLength_; }

private:
    bool refill();
    bool wasCutForItsLength() const;

    std::istream& input_;
    std::vector<char> buffer_;
    std::size_t next_ = 0;
    std::size_t filled_ = 0;
    bool sourceDone_ = false;
    bool atEnd_ = false;
    std::size_t lineNumber_ = 0;
    bool cutForItsLength_ = false;
    std::string currentLine_;
};

// Runs `handleLine` on every line of `input`, with its number counted from 1,
// testing for the end of the input before each read and never after one: the
// line that the read running into the end yields is handled like any other.
//
// The reader stays in here, so a handler sees each line once and can't read
// on while it still holds the line it was given. A line that the input was
// cut at for its length is not handed on: the input ends before it.
template <typename HandleLine> void forEachLine(std::istream& input, HandleLine handleLine)
{
    LineReader reader(input);
    while (!reader.atEnd()) {
        const std::string& line = reader.readLine();
        if (reader.cutForItsLength()) {
            break;
        }
        handleLine(line, reader.lineNumber());
    }
}
