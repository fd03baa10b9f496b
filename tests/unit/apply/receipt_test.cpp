// The receipt's text: what a good run writes is what --undo reads, whatever
// bytes the release values hold, and a text that is not a receipt of this
// program, or names other files, is none.

#include "apply/receipt.h"

#include "apply/pairs.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Round trip over release words that a command line could hold: empty values, spaces, quotes, a
// line end, a backslash, a hash sign and bytes past ASCII. The receipt text must carry each value
// so that it reads back equal, along with each file's digest and size before and after.
TEST(Receipt, WhatAGoodRunWritesUndoReads)
{
    const std::vector<ReleaseWords> releases = {
        releaseWordsOf("edition", "en,de", "en", "2.1.4"),
        // Words that a command line may hold: empty, spaces, quotes, a line
        // end, bytes past ASCII.
        releaseWordsOf("", "en, de", "\"en\"", "2.1\n.4"),
        releaseWordsOf("\xC3\xA9", "a\\b", "#", "version 2"),
    };
    for (const ReleaseWords& release : releases) {
        SCOPED_TRACE(release.edition + " " + release.languages);
        // Each size is the byte count of the text hashed: "web" 3, "patched web" 11, "db" 2,
        // "patched db" 10.
        const Receipt written{release,
                              {{webPair, {sha256Of("web"), 3}, {sha256Of("patched web"), 11}},
                               {dbPair, {sha256Of("db"), 2}, {sha256Of("patched db"), 10}}}};
        const std::string text = receiptText(written);
        const std::optional<Receipt> read = readReceiptText(text, knownPairs);
        ASSERT_TRUE(read) << text;
        EXPECT_EQ(read->release, release);
        ASSERT_EQ(read->files.size(), 2U);
        EXPECT_EQ(read->files[0].place.config, webPair.config);
        EXPECT_EQ(read->files[0].original.digest, sha256Of("web"));
        EXPECT_EQ(read->files[0].original.size, 3U);
        EXPECT_EQ(read->files[1].result.digest, sha256Of("patched db"));
        EXPECT_EQ(read->files[1].result.size, 10U);
    }
}

// releaseWordsOf must keep distinct values distinct. A value with a space differs from the same
// value in quotes, and a value spelled as an escape differs from the byte that escape would stand
// for, so the receipt's way of writing values can't make one command line read as another.
TEST(Receipt, TwoCommandLinesGiveTheSameWordsExactlyWhenTheirValuesAreTheSame)
{
    EXPECT_EQ(releaseWordsOf("e", "en", "en", "2.1.4"), releaseWordsOf("e", "en", "en", "2.1.4"));
    EXPECT_NE(releaseWordsOf("e", "en", "en", "2.1.4"), releaseWordsOf("e", "en", "en", "2.1.5"));
    // A space or an escape in a value can't make it look like another.
    EXPECT_NE(releaseWordsOf("e e", "en", "en", "2.1.4"),
              releaseWordsOf("\"e e\"", "en", "en", "2.1.4"));
    EXPECT_NE(releaseWordsOf("\\x41", "en", "en", "2.1.4"),
              releaseWordsOf("A", "en", "en", "2.1.4"));
    EXPECT_NE(releaseWordsOf("\n", "en", "en", "2.1.4"),
              releaseWordsOf("\\x0A", "en", "en", "2.1.4"));
}

// Any one defect makes the whole text read as no receipt. The header must be exactly confpatch
// receipt 1 with LF ends, so a journal's header is refused. All four release lines must be
// present. Each file line must name a known configuration, only once. Its original and result
// lines each need a decimal size and a full hex digest.
TEST(Receipt, ATextThatIsNoReceiptOfTheProgramIsNone)
{
    const std::string hex = hexOf(sha256Of("x"));
    // The four release lines; the case with a value missing is these lines without the default
    // line.
    const std::string words = "edition e\nlanguages en\ndefault en\nversion 2.1.4\n";
    const std::string file =
        "file wwwroot\\TLX\\webconfig.xml\noriginal 3 " + hex + "\nresult 4 " + hex + "\n";
    const struct {
        const char* name;
        std::string text;
    } cases[] = {
        {"empty", ""},
        {"another header", "confpatch receipt 2\n" + words + file},
        {"a journal", "confpatch journal 1\n" + words + file},
        {"a value missing", "confpatch receipt 1\nedition e\nlanguages en\nversion 2.1.4\n" + file},
        {"a file the program does not patch", "confpatch receipt 1\n" + words +
                                                  "file ..\\..\\Windows\\win.ini\noriginal 3 " +
                                                  hex + "\nresult 4 " + hex + "\n"},
        {"a size that is no number", "confpatch receipt 1\n" + words +
                                         "file wwwroot\\TLX\\webconfig.xml\noriginal three " + hex +
                                         "\nresult 4 " + hex + "\n"},
        {"a digest that is no digest", "confpatch receipt 1\n" + words +
                                           "file wwwroot\\TLX\\webconfig.xml\noriginal 3 xyz\n"
                                           "result 4 " +
                                           hex + "\n"},
        {"a file cut short",
         "confpatch receipt 1\n" + words + "file wwwroot\\TLX\\webconfig.xml\noriginal 3 " + hex},
        {"the same file twice", "confpatch receipt 1\n" + words + file + file},
        {"CR LF line ends", "confpatch receipt 1\r\n" + words + file},
    };
    // The check after this loop reads the same header, words and file unchanged, so each refusal
    // here comes from its case's one change.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(readReceiptText(c.text, knownPairs));
    }
    // The same lines as a receipt are read.
    EXPECT_TRUE(readReceiptText("confpatch receipt 1\n" + words + file, knownPairs));
}

}  // namespace
