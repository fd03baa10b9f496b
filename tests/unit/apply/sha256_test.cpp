// SHA-256 of the program's own: the published test vectors, whatever parts
// the bytes come in, and digests as text.

#include "apply/sha256.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(Sha256, GivesThePublishedDigests)
{
    const struct {
        std::string text;
        const char* digest;
    } cases[] = {
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        // 56 bytes: the length no longer fits in the first block.
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        {"abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnopqr"
         "lmnopqrsmnopqrstnopqrstu",
         "cf5b16a778af8380036ce59e7b0492370b249b11e8f07a51afac45037afee9d1"},
        {std::string(1000000, 'a'),
         "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.substr(0, 20));
        EXPECT_EQ(hexOf(sha256Of(c.text)), c.digest);
        // The same bytes in parts of 1, 63 and 65 bytes.
        for (const std::size_t part : {1, 63, 65}) {
            Sha256 hash;
            for (std::size_t at = 0; at < c.text.size(); at += part) {
                const std::string piece = c.text.substr(at, part);
                hash.add(piece.data(), piece.size());
            }
            EXPECT_EQ(hexOf(hash.finish()), c.digest) << "in parts of " << part;
        }
    }
}

TEST(Sha256, ReadsADigestBackFromItsTextAndNothingElse)
{
    const Sha256Digest digest = sha256Of("abc");
    Sha256Digest read{};
    EXPECT_TRUE(digestFromHex(hexOf(digest), read));
    EXPECT_EQ(read, digest);
    const std::string hex = hexOf(digest);
    for (const std::string& text :
         {hex.substr(1), hex + "0", "BA" + hex.substr(2), hex.substr(0, 63) + "g", std::string()}) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(digestFromHex(text, read));
    }
}

}  // namespace
