#include "text/line_reader.h"

#include "text/line_limit.h"

#include <cstring>
#include <istream>

namespace {

// Bytes read from a configuration file at a time. It does not depend on the
// length of a line, so memory stays bounded by the longest line.
constexpr std::size_t readSize = std::size_t{64} * 1024;

// A DOS text file ends at its first Ctrl-Z byte.
constexpr char endOfText = 0x1A;

}  // namespace

LineReader::LineReader(std::istream& input) : input_(input), buffer_(readSize) {}

const std::string& LineReader::readLine()
{
    currentLine_.clear();
    ++lineNumber_;
    while (!atEnd_) {
        if (next_ == filled_ && !refill()) {
            atEnd_ = true;
            cutForItsLength_ = wasCutForItsLength();
            break;
        }
        const char* begin = buffer_.data() + next_;
        const std::size_t available = filled_ - next_;
        const auto* lineFeed = static_cast<const char*>(std::memchr(begin, '\n', available));
        if (lineFeed == nullptr) {
            currentLine_.append(begin, available);
            next_ = filled_;
            continue;
        }
        const auto length = static_cast<std::size_t>(lineFeed - begin);
        currentLine_.append(begin, length);
        next_ += length + 1;
        // CR LF is one line end; a CR anywhere else belongs to the line.
        if (!currentLine_.empty() && currentLine_.back() == '\r') {
            currentLine_.pop_back();
        }
        break;
    }
    return currentLine_;
}

// A line-length limit between the file and the reader ends the input in the
// middle of the line that runs past it; that line is the one read last.
bool LineReader::wasCutForItsLength() const
{
    const auto* limit = dynamic_cast<const LineLengthLimit*>(input_.rdbuf());
    return limit != nullptr && limit->overlongLine() == lineNumber_;
}

bool LineReader::refill()
{
    if (sourceDone_) {
        return false;
    }
    // istream::read turns a failing read into a stream state rather than an
    // exception; a read that fails ends the input like the end of the file.
    input_.read(buffer_.data(), static_cast<std::streamsize>(buffer_.size()));
    const auto got = static_cast<std::size_t>(input_.gcount());
    const void* stop = std::memchr(buffer_.data(), endOfText, got);
    filled_ = stop == nullptr
                  ? got
                  : static_cast<std::size_t>(static_cast<const char*>(stop) - buffer_.data());
    sourceDone_ = got == 0 || stop != nullptr;
    next_ = 0;
    return filled_ > 0;
}
