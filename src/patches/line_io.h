#pragma once

// The line conventions that every patch shares: how a configuration file is
// read line by line, how a result line is written, and how a patch opens and
// closes its two files. This is the only code that knows about bytes; the
// patches see whole lines.

#include <functional>
#include <initializer_list>
#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

// Whether `line` holds `text` as a contiguous, case-sensitive run of bytes.
// It is the only test the patches make on a line.
inline bool holds(std::string_view line, std::string_view text)
{
    return line.find(text) != std::string_view::npos;
}

// Reads the lines of a configuration file opened in binary mode.
//
// LF or CR LF ends a line; a CR anywhere else stays in the line. The first
// 0x1A byte ends the input as if the file ended there. The end of the input is
// noticed only by a read that runs into it, so a file that ends with a line end
// yields one more, empty, line.
class LineReader {
public:
    explicit LineReader(std::istream& input);

    bool atEnd() const { return atEnd_; }

    // Reads the next line into the current line and returns it, without its
    // line end. At the end of the input it returns the empty line.
    const std::string& readLine();

private:
    bool refill();

    std::istream& input_;
    std::vector<char> buffer_;
    std::size_t next_ = 0;
    std::size_t filled_ = 0;
    bool sourceDone_ = false;
    bool atEnd_ = false;
    std::string currentLine_;
};

// Writes the lines of a result file, each followed by CR LF and a flush, so
// that the file always holds whole lines.
//
// Every LF inside a piece becomes CR LF too; every other byte, a zero byte
// included, is written as it is. Once a write fails (a full disk), nothing more
// is written, so the file keeps exactly what the file system accepted.
class LineWriter {
public:
    explicit LineWriter(std::ostream& output);

    void writeLine(std::initializer_list<std::string_view> pieces);
    void writeLine(std::string_view line) { writeLine({line}); }

    bool failed() const { return failed_; }

private:
    void put(std::string_view bytes);
    void handOver();
    void send(std::string_view bytes);

    std::ostream& output_;
    std::string pending_;
    bool failed_ = false;
};

// Runs `handleLine` on every line of the input, testing for the end of the
// input before each read and never after one: the line that the read running
// into the end yields is handled like any other.
template <typename HandleLine> void forEachLine(LineReader& reader, HandleLine handleLine)
{
    while (!reader.atEnd()) {
        handleLine(reader.readLine());
    }
}

// The two files of a patch, each named by its path after the drive letter.
struct PatchFiles {
    std::string_view config;
    std::string_view result;
};

// Rewrites a configuration file into its result file: a patch's line machine,
// run on the two open files.
using RewriteLines = std::function<int(std::istream& config, std::ostream& result)>;

// Opens the configuration file and its result file on `driveLetter`, runs
// `rewrite` over them, closes both and returns what `rewrite` returned.
//
// The result file is created or emptied even when the configuration file can't
// be opened; then nothing is read and `resultWhenUnread` is returned. When the
// result file can't be opened, the configuration file is still read through,
// so the patch's result still says what it found, but nothing is written.
int patchConfigFile(const std::string& driveLetter, const PatchFiles& files, int resultWhenUnread,
                    const RewriteLines& rewrite);
