/*
 * Computes SHA-256 bit by bit as bytes arrive. add copies bytes into a 64-byte block, compresses
 * each full block into state_, and counts the total length. finish pads through add itself and
 * reads the eight state words out most significant byte first. digestOfFile streams an open file
 * through a Sha256 in copyChunkSize reads, and hexOf and digestFromHex turn a digest into 64
 * lowercase hex digits and back.
 */
#include "apply/sha256.h"

#include "disk/disk.h"

#include <algorithm>
#include <vector>

namespace {

constexpr std::array<std::uint32_t, 64> roundConstants = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2,
};

constexpr std::array<std::uint32_t, 8> initialState = {
    0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a, 0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19,
};

// count must be 1 to 31, since a shift by 32 is undefined; the calls here pass 2 to 25.
constexpr std::uint32_t rotr(std::uint32_t value, int count)
{
    return (value >> count) | (value << (32 - count));
}

constexpr const char* hexDigits = "0123456789abcdef";

// Only lowercase digits count, so digestFromHex rejects uppercase hex.
int hexValue(char digit)
{
    if (digit >= '0' && digit <= '9') {
        return digit - '0';
    }
    if (digit >= 'a' && digit <= 'f') {
        return digit - 'a' + 10;
    }
    return -1;
}

}  // namespace

Sha256::Sha256() : state_(initialState) {}

void Sha256::compress(const std::uint8_t* block)
{
    // The message schedule: the block's 64 bytes read as 16 big-endian words, then extended to 64
    // words, one per round.
    std::array<std::uint32_t, 64> w{};
    for (std::size_t i = 0; i < 16; ++i) {
        w[i] = std::uint32_t{block[4 * i]} << 24 | std::uint32_t{block[4 * i + 1]} << 16 |
               std::uint32_t{block[4 * i + 2]} << 8 | std::uint32_t{block[4 * i + 3]};
    }
    for (std::size_t i = 16; i < 64; ++i) {
        const std::uint32_t s0 = rotr(w[i - 15], 7) ^ rotr(w[i - 15], 18) ^ (w[i - 15] >> 3);
        const std::uint32_t s1 = rotr(w[i - 2], 17) ^ rotr(w[i - 2], 19) ^ (w[i - 2] >> 10);
        w[i] = w[i - 16] + s0 + w[i - 7] + s1;
    }
    // A working copy of the state; each round moves every word one place down, making a new first
    // word t1 + t2 and adding t1 into the fifth. All sums wrap modulo 2^32 as unsigned arithmetic.
    std::array<std::uint32_t, 8> v = state_;
    for (std::size_t i = 0; i < 64; ++i) {
        const std::uint32_t s1 = rotr(v[4], 6) ^ rotr(v[4], 11) ^ rotr(v[4], 25);
        const std::uint32_t choice = (v[4] & v[5]) ^ (~v[4] & v[6]);
        const std::uint32_t t1 = v[7] + s1 + choice + roundConstants[i] + w[i];
        const std::uint32_t s0 = rotr(v[0], 2) ^ rotr(v[0], 13) ^ rotr(v[0], 22);
        const std::uint32_t majority = (v[0] & v[1]) ^ (v[0] & v[2]) ^ (v[1] & v[2]);
        const std::uint32_t t2 = s0 + majority;
        v = {t1 + t2, v[0], v[1], v[2], v[3] + t1, v[4], v[5], v[6]};
    }
    // The block's result is added onto the state it started from, not stored over it.
    for (std::size_t i = 0; i < 8; ++i) {
        state_[i] += v[i];
    }
}

void Sha256::add(const char* bytes, std::size_t size)
{
    length_ += size;
    while (size > 0) {
        // taken never exceeds the room left, and a full block is compressed at once, so blockUsed_
        // stays below 64 between calls.
        const std::size_t taken = std::min(size, block_.size() - blockUsed_);
        for (std::size_t i = 0; i < taken; ++i) {
            block_[blockUsed_ + i] = static_cast<std::uint8_t>(bytes[i]);
        }
        blockUsed_ += taken;
        bytes += taken;
        size -= taken;
        if (blockUsed_ == block_.size()) {
            compress(block_.data());
            blockUsed_ = 0;
        }
    }
}

Sha256Digest Sha256::finish()
{
    // The length is taken before padding, because the padding goes through add and grows length_.
    // Example: 60 bytes leave blockUsed_ at 61 after the one bit; zeros fill it to 64, it
    // compresses, and zeros go on to 56 in a fresh block.
    const std::uint64_t bits = length_ * 8;
    // A one bit, zeros up to 8 bytes short of a block's end, and the length
    // in bits, most significant byte first.
    const char one = static_cast<char>(0x80);
    add(&one, 1);
    const char zero = 0;
    while (blockUsed_ != block_.size() - 8) {
        add(&zero, 1);
    }
    // Eight bytes, shifts 56 down to 0, bring blockUsed_ from 56 to 64, so the last block is
    // compressed by add.
    for (int shift = 56; shift >= 0; shift -= 8) {
        const char byte = static_cast<char>((bits >> shift) & 0xff);
        add(&byte, 1);
    }
    Sha256Digest digest{};
    for (std::size_t i = 0; i < 8; ++i) {
        for (std::size_t b = 0; b < 4; ++b) {
            digest[4 * i + b] = static_cast<std::uint8_t>(state_[i] >> (24 - 8 * b));
        }
    }
    return digest;
}

Sha256Digest sha256Of(const std::string& text)
{
    Sha256 hash;
    hash.add(text.data(), text.size());
    return hash.finish();
}

std::optional<FileDigest> digestOfFile(FileHandle& file)
{
    Sha256 hash;
    FileDigest digest;
    // digest.size is both the read offset and the count of bytes hashed.
    std::vector<char> buffer(copyChunkSize);
    for (;;) {
        std::size_t got = 0;
        if (file.readAt(digest.size, buffer.data(), buffer.size(), got) != DiskError::none) {
            return std::nullopt;
        }
        // A read of zero bytes ends the file; an empty file gives the digest of no bytes with size
        // 0. A failed read gives none, even after earlier reads succeeded.
        if (got == 0) {
            digest.digest = hash.finish();
            return digest;
        }
        hash.add(buffer.data(), got);
        digest.size += got;
    }
}

std::string hexOf(const Sha256Digest& digest)
{
    std::string hex;
    for (const std::uint8_t byte : digest) {
        // High nibble first: the byte 0x3c gives "3c".
        hex += hexDigits[byte >> 4];
        hex += hexDigits[byte & 0xf];
    }
    return hex;
}

bool digestFromHex(const std::string& hex, Sha256Digest& digest)
{
    // Anything but exactly 64 characters is rejected before digest is touched; a bad digit later
    // returns false with digest partly overwritten.
    if (hex.size() != 2 * digest.size()) {
        return false;
    }
    for (std::size_t i = 0; i < digest.size(); ++i) {
        const int high = hexValue(hex[2 * i]);
        const int low = hexValue(hex[2 * i + 1]);
        if (high < 0 || low < 0) {
            return false;
        }
        digest[i] = static_cast<std::uint8_t>(high << 4 | low);
    }
    return true;
}
