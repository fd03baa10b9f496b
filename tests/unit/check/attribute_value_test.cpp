/*
 * Checks whether a command-line value can stand as it is between the quotes of an XML attribute.
 * attributeValueFault gives nothing for a value that can, or else one message naming the first
 * fault and its byte position, counted from 1. attributeArgumentFaults applies it to named
 * arguments, keeps only those with a fault, and puts the argument's name before each message.
 */
#include "check/attribute_value.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

// Message endings shared by the cases; each message is "holds", what was found and at which byte,
// then one of these.
const char* const badAmpersand = " that begins none of &amp; &lt; &gt; &quot; &apos; &#DIGITS; "
                                 "&#xHEXDIGITS;: write a '&' as &amp;";
const char* const forbiddenReference = " to a character that XML does not allow";
const char* const notUtf8 = ", which is not UTF-8: values are taken as UTF-8";

struct ValueCase {
    std::string value;
    // What is wrong with it; nothing when it can stand in an attribute.
    std::optional<std::string> fault;
};

TEST(AttributeValue, TellsWhatKeepsAValueFromStandingInAnAttribute)
{
    // Traced: in "en<de" the '<' is the third byte, so byte 3; "&amp;\"" reports byte 6 because
    // the reference before the quote is accepted. Named references are case sensitive and limited
    // to the five XML names, a numeric reference needs its closing ';' and a lower case x, and hex
    // digits may be in any case. Raw tab, LF, CR and NUL are refused, but &#9;, &#10; and &#13;
    // are accepted. A decimal reference far past the largest code point is refused as a forbidden
    // character, the same as &#0;.
    const ValueCase cases[] = {
        {"", std::nullopt},
        {"en,de", std::nullopt},
        {"2.1.4-rc1 'beta' > alpha", std::nullopt},
        {"\xC3\xA9\x7F\xE2\x82\xAC\xF0\x9F\x98\x80\xEF\xBF\xBD", std::nullopt},
        {"a&amp;b&lt;&gt;&quot;&apos;", std::nullopt},
        {"&#9;&#10;&#13;&#32;&#55295;&#57344;&#65533;&#65536;&#1114111;", std::nullopt},
        {"&#x9;&#xD7FF;&#xe000;&#xFffD;&#x10000;&#x10FFFF;&#x0041;", std::nullopt},
        {"en\"de", "holds '\"' at byte 3, which would end the attribute value"},
        {"en<de", "holds '<' at byte 3, which an attribute value can't hold: write it as &lt;"},
        {"2.1\n", "holds the control character 0x0A (a line end) at byte 4, which an attribute "
                  "value can't hold as it is"},
        {"\r", "holds the control character 0x0D (a line end) at byte 1, which an attribute "
               "value can't hold as it is"},
        {"a\tb", "holds the control character 0x09 at byte 2, which an attribute value can't "
                 "hold as it is"},
        {std::string("a\0b", 3), "holds the control character 0x00 at byte 2, which an attribute "
                                 "value can't hold as it is"},
        {"a & b", std::string("holds '&' at byte 3") + badAmpersand},
        {"&amp", std::string("holds '&' at byte 1") + badAmpersand},
        {"&AMP;", std::string("holds '&' at byte 1") + badAmpersand},
        {"&nbsp;", std::string("holds '&' at byte 1") + badAmpersand},
        {"&#;", std::string("holds '&' at byte 1") + badAmpersand},
        {"&#x;", std::string("holds '&' at byte 1") + badAmpersand},
        {"&#X41;", std::string("holds '&' at byte 1") + badAmpersand},
        {"&#65", std::string("holds '&' at byte 1") + badAmpersand},
        {"&#6A;", std::string("holds '&' at byte 1") + badAmpersand},
        {"&#x4G;", std::string("holds '&' at byte 1") + badAmpersand},
        {"ok&#0;", std::string("holds a character reference at byte 3") + forbiddenReference},
        {"&#x1F;", std::string("holds a character reference at byte 1") + forbiddenReference},
        {"&#xD800;", std::string("holds a character reference at byte 1") + forbiddenReference},
        {"&#xFFFE;", std::string("holds a character reference at byte 1") + forbiddenReference},
        {"&#1114112;", std::string("holds a character reference at byte 1") + forbiddenReference},
        {"&#99999999999999999999999;",
         std::string("holds a character reference at byte 1") + forbiddenReference},
        {"&amp;\"", "holds '\"' at byte 6, which would end the attribute value"},
        // Values are taken as UTF-8.
        {"\xFF", std::string("holds the byte 0xFF at byte 1") + notUtf8},
        {"\xC3\xA9\xE9", std::string("holds the byte 0xE9 at byte 3") + notUtf8},
        {"a\xC3", std::string("holds the byte 0xC3 at byte 2") + notUtf8},
        {"\xA9", std::string("holds the byte 0xA9 at byte 1") + notUtf8},
        {"\xC0\xAF", std::string("holds the byte 0xC0 at byte 1") + notUtf8},
        {"\xE0\x80\xAF", std::string("holds the byte 0xE0 at byte 1") + notUtf8},
        {"\xED\xA0\x80", std::string("holds the byte 0xED at byte 1") + notUtf8},
        {"\xF4\x90\x80\x80", std::string("holds the byte 0xF4 at byte 1") + notUtf8},
        {"\xC3(", std::string("holds the byte 0xC3 at byte 1") + notUtf8},
        {"x\xEF\xBF\xBE", "holds a character at byte 2 that XML does not allow"},
    };
    // For bytes that are not UTF-8, the fault is reported at the lead byte of a sequence that is
    // cut short, badly formed or broken by the next byte, as "\xC3(" at byte 1 shows, or at a
    // stray byte itself. A well-formed sequence for a character XML excludes gets its own message.
    for (const ValueCase& row : cases) {
        SCOPED_TRACE(row.value);
        EXPECT_EQ(attributeValueFault(row.value), row.fault);
    }
}

// Arguments are checked in the order given and only faulty ones appear: in "en&" the '&' is byte
// 3, and in "2.1\"4" the quote is byte 4. Arguments with no fault give an empty list.
TEST(AttributeValue, NamesEachArgumentWhoseValueCanNotStand)
{
    EXPECT_EQ(attributeArgumentFaults(
                  {{"LANGUAGES", "en,de"}, {"DEFAULT_LANGUAGE", "en&"}, {"VERSION", "2.1\"4"}}),
              (std::vector<std::string>{
                  std::string("DEFAULT_LANGUAGE holds '&' at byte 3") + badAmpersand,
                  "VERSION holds '\"' at byte 4, which would end the attribute value"}));
    EXPECT_EQ(attributeArgumentFaults({{"LANGUAGES", "en,de"}, {"VERSION", "2.1.4"}}),
              std::vector<std::string>{});
}

}  // namespace
