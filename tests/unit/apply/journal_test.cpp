// The journal's text: what a run writes is what the next run reads, and a
// text that is not a journal of this program, or names other files, is none.

#include "apply/journal.h"

#include "apply/pairs.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// journalText writes a header and then, for each entry, a pair line naming both files with the
// drive and the Inetpub folder dropped, followed by was, result and backup lines. A backup digest
// that is absent is written as backup none.
TEST(Journal, WhatARunWritesTheNextRunReads)
{
    // The web entry carries all three digests. The database entry's backup is nullopt, which gives
    // the backup none line.
    const JournalDigests digests{sha256Of("was"), sha256Of("result"), sha256Of("earlier")};
    const std::vector<JournalEntry> written{
        {webPair, digests},
        {dbPair, JournalDigests{sha256Of("db"), sha256Of("db result"), std::nullopt}}};
    const std::string text = journalText(written);
    EXPECT_NE(text.find("pair wwwroot\\TLX\\webconfig.xml wwwroot\\TLX\\output5.txt\nwas " +
                        hexOf(sha256Of("was")) + "\nresult "),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("backup none\n"), std::string::npos);

    // Only pairs in knownPairs are accepted, and entries come back in the order written.
    const auto read = readJournalText(text, knownPairs);
    ASSERT_TRUE(read);
    ASSERT_EQ(read->size(), 2U);
    EXPECT_EQ((*read)[0].place.config, webPair.config);
    ASSERT_TRUE((*read)[0].digests);
    EXPECT_EQ((*read)[0].digests->config, digests.config);
    EXPECT_EQ((*read)[0].digests->result, digests.result);
    EXPECT_EQ((*read)[0].digests->backup, digests.backup);
    EXPECT_EQ((*read)[1].place.result, dbPair.result);
    EXPECT_FALSE((*read)[1].digests->backup);

    // A journal begun, before any digest.
    const auto begun = readJournalText(journalText({{webPair, std::nullopt}}), knownPairs);
    ASSERT_TRUE(begun);
    ASSERT_EQ(begun->size(), 1U);
    // An entry written with no digests reads back as an entry without digests, not as a refusal of
    // the whole text.
    EXPECT_FALSE((*begun)[0].digests);
}

// Each text must read as no journal at all, not as part of one. The header must be exactly
// confpatch journal 1 with LF line ends. A pair line must name one of knownPairs together with
// that pair's own result. Digest lines need a pair before them and must come complete, and no
// other kind of line may appear.
TEST(Journal, ATextThatIsNoJournalOfTheProgramIsNone)
{
    const std::string hex = hexOf(sha256Of("x"));
    // The one pair line that is accepted; the cases below put it after a header.
    const std::string pair = "pair wwwroot\\TLX\\webconfig.xml wwwroot\\TLX\\output5.txt\n";
    const struct {
        const char* name;
        std::string text;
    } cases[] = {
        {"empty", ""},
        {"another header", "confpatch journal 2\n" + pair},
        {"a pair the program does not patch",
         "confpatch journal 1\npair ..\\..\\Windows\\win.ini wwwroot\\TLX\\output5.txt\n"},
        {"a known configuration with another result",
         "confpatch journal 1\npair wwwroot\\TLX\\webconfig.xml wwwroot\\TLX\\webconfig.xml\n"},
        {"digests cut short", "confpatch journal 1\n" + pair + "was " + hex + "\nresult " + hex},
        {"a digest that is no digest",
         "confpatch journal 1\n" + pair + "was " + hex + "\nresult xyz\nbackup none\n"},
        {"digests without a pair", "confpatch journal 1\nwas " + hex + "\n"},
        {"CR LF line ends", "confpatch journal 1\r\n" + pair},
        {"a line of its own", "confpatch journal 1\n" + pair + "remove everything\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(readJournalText(c.text, knownPairs));
    }
}

}  // namespace
