#include "text/end_of_text.h"

#include "text/chunk.h"

#include <algorithm>
#include <cstring>

void AfterEndOfText::take(std::string_view bytes)
{
    for (std::size_t at = 0; at < bytes.size() && !otherThanEnd_; ++at) {
        otherThanEnd_ = bytes[at] != unit_[(bytes_ + at) % unit_.size()];
    }
    bytes_ += bytes.size();
}

void AfterEndOfText::takeRest(std::streambuf& file)
{
    std::vector<char> chunk(chunkSize);
    for (std::streamsize got = file.sgetn(chunk.data(), static_cast<std::streamsize>(chunk.size()));
         got > 0; got = file.sgetn(chunk.data(), static_cast<std::streamsize>(chunk.size()))) {
        take({chunk.data(), static_cast<std::size_t>(got)});
    }
}

std::optional<std::uintmax_t> AfterEndOfText::lost() const
{
    if (otherThanEnd_ || bytes_ % unit_.size() != 0) {
        return bytes_;
    }
    return std::nullopt;
}

BytesBeforeEndOfText::BytesBeforeEndOfText(std::streambuf& file) : file_(file), buffer_(chunkSize)
{
}

std::optional<std::uintmax_t> BytesBeforeEndOfText::lostAfterEnd()
{
    if (!after_) {
        return std::nullopt;
    }
    after_->takeRest(file_);
    return after_->lost();
}

BytesBeforeEndOfText::int_type BytesBeforeEndOfText::underflow()
{
    if (gptr() == egptr()) {
        const std::streamsize got =
            readBefore(buffer_.data(), static_cast<std::streamsize>(buffer_.size()));
        setg(buffer_.data(), buffer_.data(), buffer_.data() + got);
    }
    return gptr() == egptr() ? traits_type::eof() : traits_type::to_int_type(*gptr());
}

// A long read goes straight into the reader's bytes, as it would without the
// end of text to look for: the bytes are looked through where they land.
std::streamsize BytesBeforeEndOfText::xsgetn(char* bytes, std::streamsize count)
{
    const std::streamsize held = std::min<std::streamsize>(count, egptr() - gptr());
    std::copy(gptr(), gptr() + held, bytes);
    gbump(static_cast<int>(held));
    std::streamsize given = held;
    while (given < count && !ended_) {
        const std::streamsize got = readBefore(bytes + given, count - given);
        given += got;
    }
    return given;
}

// Reads up to `count` bytes of the file into `bytes`, and keeps those up to
// the first Ctrl-Z: the ones after it are what follows the end.
std::streamsize BytesBeforeEndOfText::readBefore(char* bytes, std::streamsize count)
{
    if (ended_) {
        return 0;
    }
    const std::streamsize got = file_.sgetn(bytes, count);
    const auto* stop = static_cast<const char*>(
        std::memchr(bytes, endOfText, static_cast<std::size_t>(std::max<std::streamsize>(got, 0))));
    if (got <= 0) {
        ended_ = true;
        return 0;
    }
    if (stop == nullptr) {
        return got;
    }
    ended_ = true;
    after_.emplace(std::string_view(&endOfText, 1));
    const auto kept = static_cast<std::size_t>(stop - bytes);
    after_->take({stop + 1, static_cast<std::size_t>(got) - kept - 1});
    return static_cast<std::streamsize>(kept);
}
