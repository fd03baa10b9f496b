#include "text/line_reader.h"

#include "text/chunk.h"
#include "text/end_of_text.h"

#include <cstring>
#include <istream>

LineReader::LineReader(std::istream& input, std::size_t limit)
    : input_(input), limit_(limit), buffer_(chunkSize)
{
}

const std::string& LineReader::readLine()
{
    currentLine_.clear();
    ++lineNumber_;
    while (!atEnd_) {
        if (next_ == filled_ && !refill()) {
            atEnd_ = true;
            if (currentLine_.size() > limit_) {
                endOverlong();
            }
            break;
        }
        const char* begin = buffer_.data() + next_;
        const std::size_t available = filled_ - next_;
        const auto* lineFeed = static_cast<const char*>(std::memchr(begin, '\n', available));
        const std::size_t length =
            lineFeed == nullptr ? available : static_cast<std::size_t>(lineFeed - begin);
        if (!append(begin, length)) {
            break;
        }
        next_ += length;
        if (lineFeed == nullptr) {
            continue;
        }
        ++next_;
        // CR LF is one line end; a CR anywhere else belongs to the line.
        if (!currentLine_.empty() && currentLine_.back() == '\r') {
            currentLine_.pop_back();
        }
        if (currentLine_.size() > limit_) {
            endOverlong();
        }
        break;
    }
    return currentLine_;
}

// Appends bytes of the line being read, unless they take it past the limit.
// One byte over the limit may still be the CR of a CR LF line end, which the
// line end then takes away; two can't both be.
bool LineReader::append(const char* bytes, std::size_t length)
{
    if (currentLine_.size() + length > limit_ + 1) {
        endOverlong();
        return false;
    }
    currentLine_.append(bytes, length);
    return true;
}

void LineReader::endOverlong()
{
    overlongLine_ = lineNumber_;
    atEnd_ = true;
    currentLine_.clear();
}

bool LineReader::refill()
{
    if (sourceDone_) {
        return false;
    }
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
