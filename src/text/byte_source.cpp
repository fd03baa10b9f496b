/*
 * Turns bytes in memory into byte sources, and byte sources into stream buffers. ReadThroughBuffer
 * refills its chunk-sized buffer only once the get area is empty and sends long reads past it;
 * SourceBuffer supplies those reads from a ByteSource and latches its end.
 */
#include "text/byte_source.h"

#include "text/chunk.h"

#include <algorithm>

ByteSource byteSourceOf(std::string_view bytes, std::size_t largestRead)
{
    return [bytes, largestRead](char* into, std::size_t size) mutable {
        // The smallest bound wins: with 10 bytes left, largestRead 4 and size 100, the call gives
        // 4; an empty view gives 0, the end.
        const std::size_t count = std::min({size, largestRead, bytes.size()});
        bytes.copy(into, count);
        bytes.remove_prefix(count);
        return static_cast<std::ptrdiff_t>(count);
    };
}

FileBytes fileBytesOf(std::string_view bytes, std::size_t largestRead)
{
    // Each call copies the view afresh, so every source starts at the first byte.
    return [bytes, largestRead] { return byteSourceOf(bytes, largestRead); };
}

ReadThroughBuffer::ReadThroughBuffer() : buffer_(chunkSize) {}

ReadThroughBuffer::int_type ReadThroughBuffer::underflow()
{
    if (gptr() == egptr()) {
        const std::streamsize got =
            readThrough(buffer_.data(), static_cast<std::streamsize>(buffer_.size()));
        setg(buffer_.data(), buffer_.data(), buffer_.data() + got);
    }
    return gptr() == egptr() ? traits_type::eof() : traits_type::to_int_type(*gptr());
}

std::streamsize ReadThroughBuffer::xsgetn(char* bytes, std::streamsize count)
{
    // Held bytes go first, then reads go straight into the caller's bytes until count or the end,
    // since a read may fall short.
    const std::streamsize held = std::min<std::streamsize>(count, egptr() - gptr());
    std::copy(gptr(), gptr() + held, bytes);
    gbump(static_cast<int>(held));
    std::streamsize given = held;
    while (given < count) {
        const std::streamsize got = readThrough(bytes + given, count - given);
        if (got == 0) {
            break;
        }
        given += got;
    }
    return given;
}

SourceBuffer::SourceBuffer(const ByteSource& source) : source_(source) {}

std::string_view SourceBuffer::peek(std::size_t count)
{
    // Loops since a source may give fewer bytes than asked, and stops at the end, so fewer bytes
    // may come back.
    while (static_cast<std::size_t>(egptr() - gptr()) < count && !ended_) {
        // The unread bytes move to the front, so that those read next follow
        // them in the buffer.
        const auto kept = static_cast<std::size_t>(egptr() - gptr());
        std::copy(gptr(), egptr(), buffer_.data());
        const std::streamsize got =
            readThrough(buffer_.data() + kept, static_cast<std::streamsize>(buffer_.size() - kept));
        setg(buffer_.data(), buffer_.data(), buffer_.data() + kept + got);
    }
    const auto available = static_cast<std::size_t>(egptr() - gptr());
    return {gptr(), std::min(available, count)};
}

std::streamsize SourceBuffer::readThrough(char* bytes, std::streamsize count)
{
    if (ended_) {
        return 0;
    }
    const std::ptrdiff_t got = source_(bytes, static_cast<std::size_t>(count));
    // The end and a failure both latch ended_, so the source is never called again.
    if (got <= 0) {
        ended_ = true;
        readFailed_ = got < 0;
        return 0;
    }
    return static_cast<std::streamsize>(got);
}
