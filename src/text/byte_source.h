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

// A stream buffer that reads a chunk at a time, and hands a longer read
// straight through: the bytes it holds first, then the rest read into the
// reader's own bytes, so that no byte is copied twice.
class ReadThroughBuffer : public std::streambuf {
protected:
    ReadThroughBuffer();

    // Reads up to `count` next bytes into `bytes`; 0 at the end.
    virtual std::streamsize readThrough(char* bytes, std::streamsize count) = 0;

    int_type underflow() override;
    std::streamsize xsgetn(char* bytes, std::streamsize count) override;

    std::vector<char> buffer_;
};

// The bytes of a source as a stream buffer. A read that fails ends the bytes
// like their end; `readFailed` tells the two apart. The first bytes can be
// looked at before they are read, to tell a file's encoding.
class SourceBuffer : public ReadThroughBuffer {
public:
    // `source` must outlive the buffer.
    explicit SourceBuffer(const ByteSource& source);

    bool readFailed() const { return readFailed_; }

    // Up to `count` first unread bytes, fewer only at the end, left unread.
    std::string_view peek(std::size_t count);

protected:
    std::streamsize readThrough(char* bytes, std::streamsize count) override;

private:
    const ByteSource& source_;
    bool ended_ = false;
    bool readFailed_ = false;
};
