#include "text/byte_source.h"

#include "text/chunk.h"

#include <algorithm>

ByteSource byteSourceOf(std::string_view bytes, std::size_t largestRead)
{
    return [bytes, largestRead](char* into, std::size_t size) mutable {
        const std::size_t count = std::min({size, largestRead, bytes.size()});
        bytes.copy(into, count);
        bytes.remove_prefix(count);
        return static_cast<std::ptrdiff_t>(count);
    };
}

FileBytes fileBytesOf(std::string_view bytes, std::size_t largestRead)
{
    return [bytes, largestRead] { return byteSourceOf(bytes, largestRead); };
}

SourceBuffer::SourceBuffer(const ByteSource& source) : source_(source), buffer_(chunkSize) {}

std::string_view SourceBuffer::peek(std::size_t count)
{
    while (static_cast<std::size_t>(egptr() - gptr()) < count && !ended_) {
        // The unread bytes move to the front, so that those read next follow
        // them in the buffer.
        const auto kept = static_cast<std::size_t>(egptr() - gptr());
        std::copy(gptr(), egptr(), buffer_.data());
        setg(buffer_.data(), buffer_.data(), buffer_.data() + kept);
        readMore(kept);
    }
    const auto available = static_cast<std::size_t>(egptr() - gptr());
    return {gptr(), std::min(available, count)};
}

SourceBuffer::int_type SourceBuffer::underflow()
{
    if (gptr() == egptr()) {
        setg(buffer_.data(), buffer_.data(), buffer_.data());
        readMore(0);
    }
    return gptr() == egptr() ? traits_type::eof() : traits_type::to_int_type(*gptr());
}

// A read of more than the bytes held goes straight from the source into the
// reader's bytes, as many as it asks for, so that no byte is copied twice.
std::streamsize SourceBuffer::xsgetn(char* bytes, std::streamsize count)
{
    const std::streamsize held = std::min<std::streamsize>(count, egptr() - gptr());
    std::copy(gptr(), gptr() + held, bytes);
    gbump(static_cast<int>(held));
    std::streamsize given = held;
    while (given < count && !ended_) {
        const std::ptrdiff_t got = source_(bytes + given, static_cast<std::size_t>(count - given));
        if (got <= 0) {
            ended_ = true;
            readFailed_ = got < 0;
            break;
        }
        given += got;
    }
    return given;
}

// Reads after the `kept` bytes at the front of the buffer.
void SourceBuffer::readMore(std::size_t kept)
{
    if (ended_) {
        return;
    }
    const std::ptrdiff_t got = source_(buffer_.data() + kept, buffer_.size() - kept);
    if (got <= 0) {
        ended_ = true;
        readFailed_ = got < 0;
        return;
    }
    setg(buffer_.data(), buffer_.data(), buffer_.data() + kept + static_cast<std::size_t>(got));
}
