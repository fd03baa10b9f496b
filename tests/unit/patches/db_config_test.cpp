/*
 * Checks, through case tables, how rewriteDbConfig rewrites a configuration file read line by
 * line. Inside an entry opened by the exact MYSQL marker line, the line after a <user> or
 * <password> tag line is replaced by the fixed account line, and every line written ends in CR LF.
 * Each case goes through rewrite, which runs the patch on an in-memory stream, expects
 * DbResult::ran and returns the written text with the numbers of the refused lines. The tables
 * also fix which lines are refused and with what reason, and show that a tag cut short by one
 * character is not recognised.
 */
#include "patches/db_config.h"
#include "patches/rewritten.h"
#include "text/line_reader.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace {

// The lines of an input file, each followed by LF.
std::string lf(std::initializer_list<std::string_view> lines)
{
    std::string text;
    for (const std::string_view line : lines) {
        // A final LF leaves one more, empty line for the patch, which writes it back with its own
        // CR LF; this is why the served layout's expected lines end in "".
        text.append(line).append("\n");
    }
    return text;
}

// The lines of a result file, each followed by CR LF.
std::string crLf(std::initializer_list<std::string_view> lines)
{
    std::string text;
    for (const std::string_view line : lines) {
        text.append(line).append("\r\n");
    }
    return text;
}

// The lines that mark and close a MYSQL entry, and the account lines the
// patch writes into it.
const std::string marker = R"(<Database name="MYSQL" enabled="true">)";
const std::string closing = "</Database>";
// The replaced value lines in the tables carry no indent, yet the account lines written in their
// place start with three tabs.
constexpr std::string_view userName = "\t\t\ttarvik";
constexpr std::string_view password = "\t\t\ttarvik580";

// What the patch writes for `input`, and the lines it refuses.
Rewritten rewrite(const std::string& input)
{
    // A different result fails a non-fatal check inside rewriteExpecting, and the text and
    // refusals are still returned, so the case's own checks also run.
    return rewriteExpecting(DbResult::ran, input, rewriteDbConfig);
}

struct DbCase {
    const char* name;
    std::string input;
    std::string expected;
    // Empty by default, so cases that refuse nothing can leave it out; the numbers are 1-based, in
    // the order refused.
    std::vector<std::size_t> refused = {};
};

// A tag on the last line still gets the account line appended. With a final LF, the empty line
// after the tag becomes the value, so both inputs give the same three lines. Empty input still
// gives one CR LF.
TEST(DbConfigPatch, WritesTheFixedAccountIntoMysqlEntries)
{
    const DbCase cases[] = {
        {"served layout",
         lf({"<Databases>", marker, "<user>", "root", "</user>", "<password>", "secret",
             "</password>", closing, "</Databases>"}),
         crLf({"<Databases>", marker, "<user>", userName, "</user>", "<password>", password,
               "</password>", closing, "</Databases>", ""})},
        {"markers that do not match leave everything as it is",
         lf({R"(<Database name="MYSQL" enabled="false">)", "<user>", "root", closing,
             R"(<Database enabled="true" name="MYSQL">)", "<user>", "root", closing,
             R"(<Database name="MYSQL"  enabled="true">)", "<user>", "root", closing,
             R"(<Database name='MYSQL' enabled='true'>)", "<user>", "root", closing,
             R"(<Database name="mysql" enabled="true">)", "<user>"}) +
             "root",
         crLf({R"(<Database name="MYSQL" enabled="false">)", "<user>", "root", closing,
               R"(<Database enabled="true" name="MYSQL">)", "<user>", "root", closing,
               R"(<Database name="MYSQL"  enabled="true">)", "<user>", "root", closing,
               R"(<Database name='MYSQL' enabled='true'>)", "<user>", "root", closing,
               R"(<Database name="mysql" enabled="true">)", "<user>", "root"})},
        {"user and password of another entry are kept",
         lf({R"(<Database name="ORACLE" enabled="true">)", "<user>", "scott", "<password>",
             "tiger"}) +
             closing,
         crLf({R"(<Database name="ORACLE" enabled="true">)", "<user>", "scott", "<password>",
               "tiger", closing})},
        {"two entries are both patched, lines between them kept",
         lf({marker, "<user>", "a", closing, "<user>", "kept", marker, "<password>", "b"}) +
             closing,
         crLf({marker, "<user>", userName, closing, "<user>", "kept", marker, "<password>",
               password, closing})},
        {"a value line holding the closing tag is replaced, the entry stays open, and it is "
         "refused",
         lf({marker, "<user>", closing, "<password>", "b"}) + closing,
         crLf({marker, "<user>", userName, "<password>", password, closing}),
         {3}},
        {"a line holding both tags counts as the user tag",
         lf({marker, "<user><password>", "value", "next"}) + closing,
         crLf({marker, "<user><password>", userName, "next", closing})},
        {"a tag beside the closing tag keeps the entry open",
         lf({marker, "<user></Database>", "root", "<password>", "b"}) + closing,
         crLf({marker, "<user></Database>", userName, "<password>", password, closing})},
        {"the marker line is looked at for the marker only, and is refused",
         lf({marker + "<user></Database>", "kept", "<password>", "b"}) + closing,
         crLf({marker + "<user></Database>", "kept", "<password>", password, closing}),
         {1}},
        {"a user tag as the last line still gets the account line", lf({marker}) + "<user>",
         crLf({marker, "<user>", userName})},
        {"a user tag with a final line end gets it once", lf({marker, "<user>"}),
         crLf({marker, "<user>", userName})},
        {"a password tag as the last line still gets the account line", lf({marker}) + "<password>",
         crLf({marker, "<password>", password})},
        {"an entry left open at the end is copied through",
         lf({marker, "<password>", "b"}) + "rest", crLf({marker, "<password>", password, "rest"})},
        {"empty input", "", crLf({""})},
    };
    for (const DbCase& c : cases) {
        SCOPED_TRACE(c.name);
        // rewrite builds a fresh reader, stream and refusal list for each case, so nothing carries
        // over from one case to the next.
        const Rewritten rewritten = rewrite(c.input);
        EXPECT_EQ(rewritten.result, c.expected);
        EXPECT_EQ(rewritten.refused, c.refused);
    }
}

struct RefusalCase {
    const char* name;
    std::string input;
    std::vector<std::size_t> refused;
};

// A value on its own tag line is refused there. The patch still takes the following line as the
// value, so if that line holds markup it is refused as well, giving {2, 3}. Only the closing tag
// of the tag that counts matters: with both tags, <password>…</password> after <user> is not
// refused, and a closing tag before the opening one is no value. A space or tab before the closing
// tag's > still counts.
TEST(DbConfigPatch, RefusesAValueOnItsTagLine)
{
    const RefusalCase cases[] = {
        // The line after it is taken for the value and dropped: markup too.
        {"the user name", lf({marker, "<user>root</user>", "<password>", "b", closing}), {2, 3}},
        {"the password", lf({marker, "<password>secret</password>", closing}), {2, 3}},
        {"an empty value", lf({marker, "<user></user>", "tail"}), {2}},
        {"a user's closing tag with a space before its end",
         lf({marker, "<user>root</user >", "tail", closing}),
         {2}},
        {"a password's closing tag with a tab before its end",
         lf({marker, "<password>b</password\t>", "tail", closing}),
         {2}},
        {"both tags: the user tag counts",
         lf({marker, "<user><password>b</password>", "root", closing}),
         {}},
        {"a closing tag before the opening one",
         lf({marker, "</user><user>", "root", closing}),
         {}},
        {"outside the MYSQL entry",
         lf({R"(<Database name="ORACLE" enabled="true">)", "<user>scott</user>",
             "<password>tiger</password>", closing}),
         {}},
        {"the served layout", lf({marker, "<user>", "root", "</user>", closing}), {}},
    };
    for (const RefusalCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(rewrite(c.input).refused, c.refused);
    }
}

// A tag on the value line, opening or closing, is refused; an entity or a > without a tag leaves a
// plain value, which is replaced without refusal.
TEST(DbConfigPatch, RefusesMarkupOnAValueLine)
{
    const RefusalCase cases[] = {
        {"the closing tag right after the opening one",
         lf({marker, "<password>", "</password>", closing}),
         {3}},
        {"a value in its own element", lf({marker, "<user>", "<name>root</name>", closing}), {3}},
        {"the next tag", lf({marker, "<user>", "<password>", "b", closing}), {3}},
        {"a value with an entity", lf({marker, "<user>", "r&amp;d", closing}), {}},
        {"a value with a greater-than sign", lf({marker, "<password>", "a>b", closing}), {}},
    };
    for (const RefusalCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(rewrite(c.input).refused, c.refused);
    }
}

TEST(DbConfigPatch, RefusesTagsOnTheLineThatOpensTheEntry)
{
    const RefusalCase cases[] = {
        {"the user tag", lf({marker + "<user>", "root", closing}), {1}},
        {"the password tag", lf({marker + "<password>", "b", closing}), {1}},
        {"the closing tag", lf({R"(<Database name="MYSQL" enabled="true"></Database>)"}), {1}},
        {"other attributes",
         lf({R"(<Database name="MYSQL" enabled="true" port="3306">)", "<user>", "root", closing}),
         {}},
        {"tags on the line of another entry",
         lf({R"(<Database name="MYSQL" enabled="false"><user></Database>)"}),
         {}},
    };
    for (const RefusalCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(rewrite(c.input).refused, c.refused);
    }
}

// Calls the patch directly, not through rewrite, so that the reason text can be read. Each input
// causes exactly one refusal, and ASSERT_EQ stops the case before list()[0] is read if it does
// not.
TEST(DbConfigPatch, ARefusalSaysWhatStandsThereAndWhatToDo)
{
    const struct {
        const char* name;
        std::string input;
        std::size_t line;
        std::string_view reason;
    } cases[] = {
        {"tags on the line that opens the entry", lf({marker + "<password>", "b", closing}), 1,
         "the MYSQL entry's opening line holds <user>, <password> or </Database> too, which the "
         "patch passes over: put them on lines of their own"},
        {"the user name on its tag line", lf({marker, "<user>root</user>", "b", closing}), 2,
         "the user name stands on the <user> line, so the line after it would be lost: put the "
         "value on a line of its own"},
        {"the password on its tag line", lf({marker, "<password>b</password>", "b", closing}), 2,
         "the password stands on the <password> line, so the line after it would be lost: put "
         "the value on a line of its own"},
        {"markup on a value line", lf({marker, "<user>", "<name>root</name>", closing}), 3,
         "the line after <user> or <password> holds markup, not the value alone, and would be "
         "lost: put the value on a line of its own"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::istringstream file(c.input);
        LineReader config(file);
        std::ostringstream result;
        Refusals refusals;
        rewriteDbConfig(config, result, refusals);
        ASSERT_EQ(refusals.list().size(), 1U);
        EXPECT_EQ(refusals.list()[0].lineNumber, c.line);
        EXPECT_EQ(refusals.list()[0].reason, c.reason);
    }
}

// Each text loses its first or its last character. Neither cut may act as the full text: no entry
// opens, no tag makes the next line a value, and a cut closing tag leaves the entry open, so a
// later <user> value is still replaced.
TEST(DbConfigPatch, ATextOneCharacterShortIsNotRecognised)
{
    // Only the attribute text is cut, so the CUT line never holds the <Database part.
    const std::string markerText = R"(name="MYSQL" enabled="true")";
    const struct {
        std::string text;
        // The lines before and after the one that holds the text cut short
        // (written as CUT), and the result.
        std::vector<std::string_view> lines;
        std::vector<std::string_view> result;
    } cases[] = {
        // No entry opens: the value is kept.
        {markerText, {"CUT", "<user>", "root", closing}, {"CUT", "<user>", "root", closing}},
        // No tag: the next line is no value.
        {"<user>", {marker, "CUT", "root", closing}, {marker, "CUT", "root", closing}},
        {"<password>", {marker, "CUT", "b", closing}, {marker, "CUT", "b", closing}},
        // The entry stays open: a later value is replaced.
        {"</Database>", {marker, "CUT", "<user>", "root"}, {marker, "CUT", "<user>", userName}},
    };
    for (const auto& c : cases) {
        for (const std::string& cut : {c.text.substr(1), c.text.substr(0, c.text.size() - 1)}) {
            SCOPED_TRACE(cut);
            const auto withCut = [&](std::vector<std::string_view> lines) {
                std::vector<std::string> filled;
                for (const std::string_view line : lines) {
                    filled.emplace_back(line == "CUT" ? std::string_view(cut) : line);
                }
                return filled;
            };
            std::string input;
            std::string expected;
            for (const std::string& line : withCut(c.lines)) {
                input += line + "\n";
            }
            for (const std::string& line : withCut(c.result)) {
                expected += line + "\r\n";
            }
            // Each input ends in LF, so the patch writes one more, empty line; the extra CR LF
            // stands for it.
            EXPECT_EQ(rewrite(input).result, expected + "\r\n");
        }
    }
}

}  // namespace
