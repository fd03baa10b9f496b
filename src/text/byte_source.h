#pragma once

// Where the bytes of a file come from, for whoever reads them in chunks: the
// line rules through a stream, the check through its parser.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <streambuf>
#include <string_view>
#include <vector>

// Each call fills `bytes` with up to `size` next bytes and returns how many,
// 0 at the end, or -1 when a read failed. A call may give fewer bytes than
// asked for before the end.
using ByteSource = std::function<std::ptrdiff_t(char* bytes, std::size_t size)>;

// A byte source over `bytes`, which must outlive it, giving at most
// `largestRead` bytes a call.
ByteSource byteSourceOf(std::string_view bytes, std::size_t largestRead = SIZE_MAX);

// The bytes of a file from its first one, as often as a reader needs them:
// each call gives a source of its own.
using FileBytes = std::function<ByteSource()>;

// The bytes of `bytes`, which must outlive every source given, as a file's.
FileBytes fileBytesOf(std::string_view bytes, std::size_t largestRead = SIZE_MAX);

// The bytes of a source as a stream buffer. A read that fails ends the bytes
// like their end; `readFailed` tells the two apart. The first bytes can be
// looked at before they are read, to tell a file's encoding.
class SourceBuffer : public std::streambuf {
public:
    // `source` must outlive the buffer.
    explicit SourceBuffer(const ByteSource& source);

    bool readFailed() const { return readFailed_; }

    // Up to `count` first unread bytes, fewer only at the end, left unread.
    std::string_view peek(std::size_t count);

protected:
    int_type underflow() override;
    std::streamsize xsgetn(char* bytes, std::streamsize count) override;

private:
    void readMore(std::size_t kept);

    const ByteSource& source_;
    std::vector<char> buffer_;
    bool ended_ = false;
    bool readFailed_ = false;
};
