#pragma once

// SHA-256 over the bytes of a file: what the journal of a run holds of each
// configuration file and result, so that the next run can tell whether a file
// still holds what it held, byte for byte.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

class FileHandle;

using Sha256Digest = std::array<std::uint8_t, 32>;

// A SHA-256 computed over bytes handed over in any number of parts.
class Sha256 {
public:
    Sha256();
    void add(const char* bytes, std::size_t size);
    // The digest of every byte added; the hash takes no more bytes after it.
    Sha256Digest finish();

private:
    void compress(const std::uint8_t* block);

    std::array<std::uint32_t, 8> state_;
    std::array<std::uint8_t, 64> block_{};
    std::size_t blockUsed_ = 0;
    std::uint64_t length_ = 0;
};

// The digest of `text`, for the tests and for small files held in memory.
Sha256Digest sha256Of(const std::string& text);

// What a file holds: the digest of its bytes, and how many there are.
struct FileDigest {
    Sha256Digest digest{};
    std::uint64_t size = 0;
};

// The digest of every byte of an open file, read from its first byte; none
// when a read fails.
std::optional<FileDigest> digestOfFile(FileHandle& file);

// A digest as 64 lowercase hexadecimal digits, and back; `digestFromHex` is false
// for anything else.
std::string hexOf(const Sha256Digest& digest);
bool digestFromHex(const std::string& hex, Sha256Digest& digest);
