/*
 * Tests the MYSQL database patch by running text through rewriteDbConfig on string streams and
 * comparing the exact bytes it writes. The helpers lf and crLf build inputs with LF line ends and
 * expected results with CR LF line ends, and rewrite runs one input and also checks that the patch
 * returns 0. The table shows which rules hold. Only the exact marker line opens an entry, and the
 * closing tag ends it. Inside an entry, the line after a user or password tag becomes the fixed
 * account line. Every other line is copied as it was.
 */
#include "patches/db_config.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <sstream>
#include <string>
#include <string_view>

namespace {

// The lines of an input file, each followed by LF.
std::string lf(std::initializer_list<std::string_view> lines)
{
    std::string text;
    for (const std::string_view line : lines) {
        // Every line, the last included, gets an LF, so an input built here ends with a line end;
        // cases that need a last line without one append bare text with +.
        text.append(line).append("\n");
    }
    return text;
}

// The lines of a result file, each followed by CR LF.
std::string crLf(std::initializer_list<std::string_view> lines)
{
    std::string text;
    for (const std::string_view line : lines) {
        // A trailing "" in the list yields a final CR LF, the empty last line the rewrite writes
        // when the input ended with a line end: "</Databases>\n" comes back as
        // "</Databases>\r\n\r\n".
        text.append(line).append("\r\n");
    }
    return text;
}

// The lines that mark and close a MYSQL entry, and the account lines the
// patch writes into it.
const std::string marker = R"(<Database name="MYSQL" enabled="true">)";
const std::string closing = "</Database>";
// The three leading tabs are part of the expected line, so the account lines must be written with
// them.
constexpr std::string_view userName = "\t\t\ttarvik";
constexpr std::string_view password = "\t\t\ttarvik580";

std::string rewrite(const std::string& input)
{
    std::istringstream config(input);
    std::ostringstream result;
    // EXPECT rather than ASSERT, so a wrong return value still lets the caller compare the output.
    EXPECT_EQ(rewriteDbConfig(config, result), 0);
    return result.str();
}

struct DbCase {
    const char* name;
    std::string input;
    std::string expected;
};

TEST(DbConfigPatch, WritesTheFixedAccountIntoMysqlEntries)
{
    // Each case is input and expected output. In "two entries", the lines between a closing tag
    // and the next marker are outside any entry, so the "<user>" there keeps "kept". A line
    // holding both tags counts once, as the user tag.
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
        {"a value line holding the closing tag is replaced and the entry stays open",
         lf({marker, "<user>", closing, "<password>", "b"}) + closing,
         crLf({marker, "<user>", userName, "<password>", password, closing})},
        {"a line holding both tags counts as the user tag",
         lf({marker, "<user><password>", "value", "next"}) + closing,
         crLf({marker, "<user><password>", userName, "next", closing})},
        {"a tag beside the closing tag keeps the entry open",
         lf({marker, "<user></Database>", "root", "<password>", "b"}) + closing,
         crLf({marker, "<user></Database>", userName, "<password>", password, closing})},
        {"the marker line is looked at for the marker only",
         lf({marker + "<user></Database>", "kept", "<password>", "b"}) + closing,
         crLf({marker + "<user></Database>", "kept", "<password>", password, closing})},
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
        // All cases run in one test, so the trace names the failing case.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(rewrite(c.input), c.expected);
    }
}

}  // namespace
