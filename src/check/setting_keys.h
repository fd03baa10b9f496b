#pragma once

// The keys of a document's settings, each with the line of its last setting:
// an exact set of names that takes little memory for each key, so that a
// configuration with a hundred thousand keys is checked in a few MiB.
//
// Each name is kept once, in blocks of names (its line, its length, its
// bytes), and found by a hash of it in an open-addressing table of one 64-bit
// word a place: where its name stands in the blocks, and part of its hash. A
// key is found only when its place holds the very same name: the hash only
// tells where to look and which names need not be compared, so two keys whose
// hashes are equal are still two keys, and a key that a document lacks is
// never taken for another that it has. The check can then never pass a result
// because of a hash, whatever the names.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

class SettingKeys {
public:
    using Hash = std::uint64_t (*)(std::string_view);

    // The hash that places the keys; another may be given, for a test that
    // makes every key's hash the same.
    static std::uint64_t hashOf(std::string_view key);
    explicit SettingKeys(Hash hash = &SettingKeys::hashOf) : hash_(hash) {}

    // A setting of `key` on `line`: the key is kept, and `line` becomes its
    // line.
    void note(std::string_view key, std::size_t line);

    // The place that holds `key`, or nothing when no setting named it. Places
    // count from 0 up to `places()`; they stay as they are until the next
    // `note`.
    std::optional<std::size_t> placeOf(std::string_view key) const;
    std::size_t places() const { return slots_.size(); }

    struct Key {
        std::string_view name;
        std::size_t line = 0;
    };
    // The key at `place`, or nothing when the place holds none.
    std::optional<Key> keyAt(std::size_t place) const;

    // How many keys there are.
    std::size_t size() const { return count_; }

private:
    // A place: 0 when empty, else where the key's record stands (plus one)
    // above the low bits of its hash.
    using Slot = std::uint64_t;

    std::size_t find(std::string_view key, std::uint64_t hash) const;
    Slot record(std::string_view key, std::size_t line, std::uint64_t hash);
    char* recordAt(Slot slot) const;
    void grow();

    Hash hash_;
    // A number of places that is a power of two: 2 to the `placeBits_`.
    std::vector<Slot> slots_;
    unsigned placeBits_ = 0;
    std::size_t count_ = 0;
    // The records of the names, in blocks that never move.
    std::vector<std::unique_ptr<char[]>> blocks_;
    std::size_t blockUsed_ = 0;
    std::size_t blockSize_ = 0;
};
