#include "check/setting_keys.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace {

// A slot holds the low bits of its key's hash, which spare comparing names
// whose hashes differ there, and above them where the key's record stands,
// plus one: a block's number and the offset in it.
constexpr unsigned hashBits = 26;
constexpr std::uint64_t hashMask = (std::uint64_t{1} << hashBits) - 1;
constexpr unsigned offsetBits = 16;
// Blocks hold 64 KiB of records; a longer record has a block of its own, so a
// record always starts within the first 64 KiB of its block.
constexpr std::size_t blockSize = std::size_t{1} << offsetBits;
// So many blocks take 256 GiB: past them, the table is out of room.
constexpr std::size_t mostBlocks = (std::size_t{1} << (64 - hashBits - offsetBits)) - 1;
constexpr std::size_t fewestSlots = 16;

// A record: the line of the key's last setting, the length of its name, seven
// bits a byte, and the name.
constexpr std::size_t lineBytes = sizeof(std::uint64_t);

std::size_t lengthBytes(std::size_t length)
{
    std::size_t bytes = 1;
    for (; length >= 0x80; length >>= 7) {
        ++bytes;
    }
    return bytes;
}

std::string_view nameIn(const char* record)
{
    std::size_t length = 0;
    const char* at = record + lineBytes;
    for (unsigned shift = 0;; shift += 7) {
        const auto byte = static_cast<unsigned char>(*at++);
        length |= std::size_t{byte & 0x7FU} << shift;
        if (byte < 0x80) {
            break;
        }
    }
    return {at, length};
}

std::size_t lineIn(const char* record)
{
    std::uint64_t line = 0;
    std::memcpy(&line, record, lineBytes);
    return static_cast<std::size_t>(line);
}

void setLine(char* record, std::size_t line)
{
    const auto stored = static_cast<std::uint64_t>(line);
    std::memcpy(record, &stored, lineBytes);
}

}  // namespace

std::uint64_t SettingKeys::hashOf(std::string_view key)
{
    // Eight bytes at a time, multiplied in, and the result mixed so that its
    // high bits, which pick the place, depend on every byte.
    constexpr std::uint64_t multiplier = 0x9E3779B97F4A7C15;
    std::uint64_t hash = 0xCBF29CE484222325 ^ key.size();
    while (!key.empty()) {
        std::uint64_t word = 0;
        const std::size_t taken = std::min<std::size_t>(key.size(), sizeof word);
        std::memcpy(&word, key.data(), taken);
        key.remove_prefix(taken);
        hash = (hash ^ word) * multiplier;
        hash ^= hash >> 29;
    }
    hash ^= hash >> 33;
    hash *= 0xFF51AFD7ED558CCD;
    hash ^= hash >> 33;
    hash *= 0xC4CEB9FE1A85EC53;
    return hash ^ (hash >> 33);
}

void SettingKeys::note(std::string_view key, std::size_t line)
{
    // At most three places in four hold a key, so that a search meets an
    // empty one soon.
    if ((count_ + 1) * 4 > slots_.size() * 3) {
        grow();
    }
    const std::uint64_t hash = hash_(key);
    const std::size_t place = find(key, hash);
    if (slots_[place] != 0) {
        setLine(recordAt(slots_[place]), line);
        return;
    }
    slots_[place] = record(key, line, hash);
    ++count_;
}

std::optional<std::size_t> SettingKeys::placeOf(std::string_view key) const
{
    if (slots_.empty()) {
        return std::nullopt;
    }
    const std::size_t place = find(key, hash_(key));
    return slots_[place] != 0 ? std::optional<std::size_t>(place) : std::nullopt;
}

std::optional<SettingKeys::Key> SettingKeys::keyAt(std::size_t place) const
{
    if (slots_[place] == 0) {
        return std::nullopt;
    }
    const char* at = recordAt(slots_[place]);
    return Key{nameIn(at), lineIn(at)};
}

// The place that holds `key`, or the empty place where it would go: the
// places from the one that the hash's high bits pick, in turn. The names are
// compared wherever the low bits of the hashes are the same: only an equal
// name ends the search.
std::size_t SettingKeys::find(std::string_view key, std::uint64_t hash) const
{
    const std::size_t last = slots_.size() - 1;
    std::size_t place = static_cast<std::size_t>(hash >> (64 - placeBits_)) & last;
    for (;; place = (place + 1) & last) {
        const Slot slot = slots_[place];
        if (slot == 0 ||
            ((slot & hashMask) == (hash & hashMask) && nameIn(recordAt(slot)) == key)) {
            return place;
        }
    }
}

SettingKeys::Slot SettingKeys::record(std::string_view key, std::size_t line, std::uint64_t hash)
{
    const std::size_t size = lineBytes + lengthBytes(key.size()) + key.size();
    if (blocks_.empty() || blockUsed_ + size > blockSize_) {
        if (blocks_.size() == mostBlocks) {
            throw std::bad_alloc();
        }
        blockSize_ = std::max(blockSize, size);
        blocks_.push_back(std::make_unique<char[]>(blockSize_));
        blockUsed_ = 0;
    }
    char* at = blocks_.back().get() + blockUsed_;
    const std::uint64_t position = ((blocks_.size() - 1) << offsetBits) | blockUsed_;
    blockUsed_ += size;
    setLine(at, line);
    at += lineBytes;
    std::size_t length = key.size();
    for (; length >= 0x80; length >>= 7) {
        *at++ = static_cast<char>((length & 0x7FU) | 0x80U);
    }
    *at++ = static_cast<char>(length);
    std::memcpy(at, key.data(), key.size());
    return ((position + 1) << hashBits) | (hash & hashMask);
}

char* SettingKeys::recordAt(Slot slot) const
{
    const std::uint64_t position = (slot >> hashBits) - 1;
    return blocks_[position >> offsetBits].get() + (position & (blockSize - 1));
}

// Twice the places, each key put where its hash picks among them.
void SettingKeys::grow()
{
    std::vector<Slot> old(std::max(fewestSlots, slots_.size() * 2), 0);
    old.swap(slots_);
    placeBits_ = 0;
    while ((std::size_t{1} << placeBits_) < slots_.size()) {
        ++placeBits_;
    }
    for (const Slot slot : old) {
        if (slot != 0) {
            const std::string_view name = nameIn(recordAt(slot));
            slots_[find(name, hash_(name))] = slot;
        }
    }
}
