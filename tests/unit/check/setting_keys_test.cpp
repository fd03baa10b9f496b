#include "check/setting_keys.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

// A hash that is the same for every key: every name is then found by being
// compared with the others, and a table that trusted its hashes would take
// each key for the first.
std::uint64_t sameForEveryKey(std::string_view /*key*/)
{
    return 0x0123456789ABCDEF;
}

// A hash that only tells a key's length: keys of one length all collide.
std::uint64_t lengthOnly(std::string_view key)
{
    return key.size() * 0x9E3779B97F4A7C15;
}

std::map<std::string, std::size_t> linesOf(const SettingKeys& keys)
{
    std::map<std::string, std::size_t> lines;
    for (std::size_t place = 0; place < keys.places(); ++place) {
        if (const std::optional<SettingKeys::Key> key = keys.keyAt(place)) {
            EXPECT_TRUE(lines.emplace(key->name, key->line).second) << key->name;
            EXPECT_EQ(keys.placeOf(key->name), place);
        }
    }
    return lines;
}

struct HashCase {
    const char* name;
    SettingKeys::Hash hash;
};

const HashCase hashes[] = {
    {"the table's own hash", &SettingKeys::hashOf},
    {"every hash the same", &sameForEveryKey},
    {"hashes that collide by length", &lengthOnly},
};

TEST(SettingKeys, FindsAKeyOnlyByItsVeryName)
{
    for (const HashCase& row : hashes) {
        SCOPED_TRACE(row.name);
        SettingKeys keys(row.hash);
        EXPECT_EQ(keys.placeOf("k"), std::nullopt);
        keys.note("k", 1);
        keys.note("K", 2);
        keys.note("k2", 3);
        keys.note("", 4);
        keys.note("k", 5);
        EXPECT_EQ(keys.size(), 4U);
        EXPECT_EQ(linesOf(keys),
                  (std::map<std::string, std::size_t>{{"k", 5}, {"K", 2}, {"k2", 3}, {"", 4}}));
        // Names that the table lacks, beside every one that it has, of the
        // same length or differing in one byte, or cut short.
        for (const char* missing : {"j", "k3", "kk", " k", "K2"}) {
            EXPECT_EQ(keys.placeOf(missing), std::nullopt) << missing;
        }
        EXPECT_EQ(keys.placeOf(std::string_view("k\0", 2)), std::nullopt);
    }
}

// Many keys, some of them long (past the 127 bytes of a one-byte length, past
// a block of names), noted in turn and then again: each keeps its own line
// through the table's growth.
TEST(SettingKeys, KeepsEveryKeyThroughGrowth)
{
    std::vector<std::string> names;
    for (int i = 0; i < 3000; ++i) {
        names.push_back("customKey" + std::to_string(i));
    }
    names.push_back(std::string(200, 'a'));
    names.push_back(std::string(200, 'a') + "b");
    names.push_back(std::string(100000, 'x'));
    names.push_back(std::string(70000, 'x'));
    for (const HashCase& row : hashes) {
        if (row.hash == &sameForEveryKey) {
            continue;  // thousands of keys in one chain: quadratic, and shown above
        }
        SCOPED_TRACE(row.name);
        SettingKeys keys(row.hash);
        std::map<std::string, std::size_t> expected;
        for (std::size_t round = 0; round < 2; ++round) {
            for (std::size_t i = 0; i < names.size(); ++i) {
                const std::size_t line = round * names.size() + i + 1;
                keys.note(names[i], line);
                expected[names[i]] = line;
            }
        }
        EXPECT_EQ(keys.size(), names.size());
        EXPECT_GE(keys.places() * 3, keys.size() * 4);
        EXPECT_EQ(linesOf(keys), expected);
        EXPECT_EQ(keys.placeOf(std::string(99999, 'x')), std::nullopt);
        EXPECT_EQ(keys.placeOf("customKey3000"), std::nullopt);
    }
}

}  // namespace
