/*
 * Checks rewriteWebConfig, which reads a configuration through a LineReader and writes it to a
 * stream line by line, records refused lines in Refusals and, when asked, the keys of the lines it
 * writes itself. A line holding the exact text `<add key=` anywhere is a settings line;
 * consecutive settings lines form a run, and the first other line closes it. A settings line
 * naming a release key or an import limit is replaced by a composed line, while other settings
 * lines are copied unchanged. Just before the closing line, a block adds the keys that no line of
 * the file has named so far; the version pair is added only if neither version key was named and
 * no earlier block wrote it.
 */
#include "patches/rewritten.h"
#include "patches/web_config.h"
#include "text/line_reader.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace {

// Field order is supported languages, default language, internal version, external version, as the
// composed lines below show: "en,de" goes to supportedLanguages and "2.1" to externalVersion.
const WebConfigParams release{"en,de", "en", "2.1.4", "2.1"};

// A line the patch composes: eight spaces, the text, the line end.
std::string composed(const std::string& text)
{
    // Replaced and added lines always take this indent whatever the input indent was, and every
    // output line in these cases ends in "\r\n" even though the inputs use "\n".
    return "        " + text + "\r\n";
}

// The lines the patch composes for `release`.
const std::string internalVersionLine = composed(R"(<add key="internalVersion" value="2.1.4"/>)");
const std::string externalVersionLine = composed(R"(<add key="externalVersion" value="2.1"/>)");
const std::string supportedLanguagesLine =
    composed(R"(<add key="supportedLanguages" value="en,de"/>)");
const std::string defaultLanguageLine = composed(R"(<add key="defaultLanguage" value="en"/>)");
// The two import limits are replaced when a line names them, but a block never adds them; like the
// six fixed settings, their text has a space before "/>", unlike the four release lines.
const std::string shpImportMaxErrorsLine =
    composed(R"(<add key="shpImportMaxErrors" value="100" />)");
const std::string shpImportMaxFeaturesLine =
    composed(R"(<add key="shpImportMaxFeatures" value="9999999" />)");
// A line naming one of the six fixed settings is copied unchanged, so these composed values appear
// only in a block.
const std::string skyloompathLine =
    composed(R"(<add key="skyloompath" value="/load/?module=Skyloom&amp;type=api" />)");
const std::string portalpathLine =
    composed(R"(<add key="portalpath" value="/Skyloom/portal/?" />)");
const std::string skyloomcsspathLine =
    composed(R"(<add key="skyloomcsspath" value="/load/?module=Skyloom&amp;type=css" />)");
const std::string defaultmapconfigLine =
    composed(R"(<add key="defaultmapconfig" value="../js/XML/RIV_Config_OSM.xml" />)");
const std::string adminmapconfigLine =
    composed(R"(<add key="adminmapconfig" value="../js/XML/AdminMapConfig_OSM.xml" />)");
const std::string customerLine = composed(R"(<add key="defaultSubscribeCustomer_id" value="0" />)");

// The six fixed settings in the order a missing-settings block adds them.
const std::string fixedSettings = skyloompathLine + portalpathLine + skyloomcsspathLine +
                                  defaultmapconfigLine + adminmapconfigLine + customerLine;
// The whole block, for a file that names none of the keys.
const std::string fullBlock = internalVersionLine + externalVersionLine + supportedLanguagesLine +
                              defaultLanguageLine + fixedSettings;

// blockWritten comes back once any run was closed, even when its block adds no line; noBlock comes
// back when there is no settings line or the only run is still open at the end.
constexpr WebResult blockWritten = WebResult::missingSettingsWritten;
constexpr WebResult noBlock = WebResult::noMissingSettingsBlock;

// One rewrite: input with "\n" ends, the exact expected output, the result, the refused line
// numbers counted from 1, and the release to put in.
struct WebCase {
    const char* name;
    std::string input;
    std::string expected;
    WebResult result;
    // The lines that the patch can't patch soundly; none for most layouts.
    std::vector<std::size_t> refused = {};
    // Only the empty-value and escaping cases put in another release.
    WebConfigParams params = release;
};

// In the served layout, defaultLanguage, internalVersion and shpImportMaxFeatures are replaced,
// skyloompath and smtpServer are copied, and the block before </appSettings> adds the six keys
// still missing; externalVersion is left out because internalVersion was named.
TEST(WebConfigPatch, PutsTheReleaseIntoSettingsRunsAndAddsWhatTheyLack)
{
    // In the two-keys case defaultLanguage wins over portalpath, so portalpath stays unnamed and
    // the block adds it. In the longer-key case the value "/skyloompath/" makes its line count as
    // skyloompath, so that key is left out of the block while skyloomcsspath is still added.
    const WebCase cases[] = {
        {"served layout",
         "<configuration>\n"
         "  <appSettings>\n"
         "    <add key=\"defaultLanguage\" value=\"de\" />\n"
         "    <add key=\"internalVersion\" value=\"2.0.7\"/>\n"
         "    <add key=\"shpImportMaxFeatures\" value=\"5000\" />\n"
         "    <add key=\"skyloompath\" value=\"/custom/\" />\n"
         "    <add key=\"smtpServer\" value=\"mail\" />\n"
         "  </appSettings>\n"
         "</configuration>",
         "<configuration>\r\n"
         "  <appSettings>\r\n" +
             defaultLanguageLine + internalVersionLine + shpImportMaxFeaturesLine +
             "    <add key=\"skyloompath\" value=\"/custom/\" />\r\n"
             "    <add key=\"smtpServer\" value=\"mail\" />\r\n" +
             supportedLanguagesLine + portalpathLine + skyloomcsspathLine + defaultmapconfigLine +
             adminmapconfigLine + customerLine +
             "  </appSettings>\r\n"
             "</configuration>\r\n",
         blockWritten},
        {"every key present: the block writes nothing and still counts",
         "<add key=\"externalVersion\" value=\"1\"/>\n"
         "<add key=\"supportedLanguages\" value=\"de\"/>\n"
         "<add key=\"defaultLanguage\" value=\"de\"/>\n"
         "<add key=\"shpImportMaxErrors\" value=\"1\"/>\n"
         "<add key=\"skyloompath\" value=\"a\"/>\n"
         "<add key=\"skyloomcsspath\" value=\"b\"/>\n"
         "<add key=\"portalpath\" value=\"c\"/>\n"
         "<add key=\"defaultmapconfig\" value=\"d\"/>\n"
         "<add key=\"adminmapconfig\" value=\"e\"/>\n"
         "<add key=\"defaultSubscribeCustomer_id\" value=\"7\"/>\n"
         "</appSettings>",
         externalVersionLine + supportedLanguagesLine + defaultLanguageLine +
             shpImportMaxErrorsLine +
             "<add key=\"skyloompath\" value=\"a\"/>\r\n"
             "<add key=\"skyloomcsspath\" value=\"b\"/>\r\n"
             "<add key=\"portalpath\" value=\"c\"/>\r\n"
             "<add key=\"defaultmapconfig\" value=\"d\"/>\r\n"
             "<add key=\"adminmapconfig\" value=\"e\"/>\r\n"
             "<add key=\"defaultSubscribeCustomer_id\" value=\"7\"/>\r\n"
             "</appSettings>\r\n",
         blockWritten},
        {"no version key: the first block adds the pair, a later block neither",
         "<add key=\"a\"/>\n</one>\n<add key=\"b\"/>\n</two>",
         "<add key=\"a\"/>\r\n" + fullBlock + "</one>\r\n<add key=\"b\"/>\r\n" +
             supportedLanguagesLine + defaultLanguageLine + fixedSettings + "</two>\r\n",
         blockWritten},
        {"only the external version: no internal version is added",
         "<add key=\"externalVersion\" value=\"1\"/>\n</appSettings>",
         externalVersionLine + supportedLanguagesLine + defaultLanguageLine + fixedSettings +
             "</appSettings>\r\n",
         blockWritten},
        {"a key on two lines: both are replaced",
         "<add key=\"defaultLanguage\" value=\"de\"/>\n<add key=\"defaultLanguage\" "
         "value=\"fr\"/>\n</a>",
         defaultLanguageLine + defaultLanguageLine + internalVersionLine + externalVersionLine +
             supportedLanguagesLine + fixedSettings + "</a>\r\n",
         blockWritten},
        {"two keys on one line: the first in priority order counts, and the line is refused",
         "<add key=\"portalpath\" value=\"/p/\"/><add key=\"defaultLanguage\" value=\"de\"/>\n</a>",
         defaultLanguageLine + internalVersionLine + externalVersionLine + supportedLanguagesLine +
             fixedSettings + "</a>\r\n",
         blockWritten,
         {1}},
        {"a key inside a longer key or a value counts as that key",
         "<add key=\"defaultLanguageFallback\" value=\"fr\"/>\n"
         "<add key=\"skyloomcsspath\" value=\"/skyloompath/\"/>\n"
         "</a>",
         defaultLanguageLine + "<add key=\"skyloomcsspath\" value=\"/skyloompath/\"/>\r\n" +
             internalVersionLine + externalVersionLine + supportedLanguagesLine + portalpathLine +
             skyloomcsspathLine + defaultmapconfigLine + adminmapconfigLine + customerLine +
             "</a>\r\n",
         blockWritten},
        {"a commented-out settings line counts",
         "<!-- <add key=\"supportedLanguages\" value=\"fr\"/> -->\n</a>",
         supportedLanguagesLine + internalVersionLine + externalVersionLine + defaultLanguageLine +
             fixedSettings + "</a>\r\n",
         blockWritten},
        {"other capitals, two spaces or a tab make no settings line; a key in capitals is unknown",
         "<Add key=\"defaultLanguage\"/>\n"
         "<add  key=\"defaultLanguage\"/>\n"
         "<add\tkey=\"defaultLanguage\"/>\n"
         "<add key=\"DefaultLanguage\" value=\"de\"/>\n"
         "</a>",
         "<Add key=\"defaultLanguage\"/>\r\n"
         "<add  key=\"defaultLanguage\"/>\r\n"
         "<add\tkey=\"defaultLanguage\"/>\r\n"
         "<add key=\"DefaultLanguage\" value=\"de\"/>\r\n" +
             fullBlock + "</a>\r\n",
         blockWritten},
        {"a blank line splits a run: each part gets a block, the second without what the first run "
         "named",
         "<add key=\"externalVersion\" value=\"1\"/>\n"
         "<add key=\"defaultLanguage\" value=\"de\"/>\n"
         "\n"
         "<add key=\"portalpath\" value=\"/mine/\"/>\n"
         "<add key=\"supportedLanguages\" value=\"de\"/>\n"
         "</a>",
         externalVersionLine + defaultLanguageLine + supportedLanguagesLine + fixedSettings +
             "\r\n"
             "<add key=\"portalpath\" value=\"/mine/\"/>\r\n" +
             supportedLanguagesLine + skyloompathLine + skyloomcsspathLine + defaultmapconfigLine +
             adminmapconfigLine + customerLine + "</a>\r\n",
         blockWritten},
        {"a run still open at the end of the input gets no block",
         "<a>\n<add key=\"defaultLanguage\" value=\"de\"/>", "<a>\r\n" + defaultLanguageLine,
         noBlock},
        {"the empty line after a final line end closes the run",
         "<add key=\"defaultLanguage\" value=\"de\"/>\n",
         defaultLanguageLine + internalVersionLine + externalVersionLine + supportedLanguagesLine +
             fixedSettings + "\r\n",
         blockWritten},
        {"an empty release value gives an empty value attribute",
         "<add key=\"defaultLanguage\" value=\"de\"/>\n</a>",
         composed(R"(<add key="defaultLanguage" value=""/>)") + internalVersionLine +
             composed(R"(<add key="externalVersion" value=""/>)") + supportedLanguagesLine +
             fixedSettings + "</a>\r\n",
         blockWritten,
         {},
         {"en,de", "", "2.1.4", ""}},
        {"release values are written as received, without escaping",
         "<add key=\"a\"/>\n</a>",
         "<add key=\"a\"/>\r\n" + composed(R"(<add key="internalVersion" value="1<2"/>)") +
             composed(R"(<add key="externalVersion" value="1&amp;"/>)") +
             composed(R"(<add key="supportedLanguages" value="en&de"/>)") +
             composed(R"(<add key="defaultLanguage" value="e"n"/>)") + fixedSettings + "</a>\r\n",
         blockWritten,
         {},
         {"en&de", "e\"n", "1<2", "1&amp;"}},
        {"a file without settings lines is copied",
         "<configuration>\n  <system.web/>\n</configuration>\n",
         "<configuration>\r\n  <system.web/>\r\n</configuration>\r\n\r\n", noBlock},
    };
    for (const WebCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh stream, reader and Refusals for each case, so no marks or refusals carry over
        // from one case to the next.
        std::istringstream file(c.input);
        LineReader config(file);
        std::ostringstream result;
        Refusals refusals;
        EXPECT_EQ(rewriteWebConfig(c.params, config, result, refusals), c.result);
        EXPECT_EQ(result.str(), c.expected);
        // In these cases refusedLines gives ascending line numbers counted from 1, and an empty
        // list when nothing was refused.
        EXPECT_EQ(refusedLines(refusals), c.refused);
    }
}

// Which lines of a file are refused, one table for each rule: the layouts
// that the line rules would damage, and the nearby ones that they serve.
struct RefusalCase {
    const char* name;
    std::string input;
    std::vector<std::size_t> refused;
};

// Runs the rewrite with the standard release and keeps only the refused line numbers; the output
// and the result are thrown away.
std::vector<std::size_t> refusedIn(const std::string& input)
{
    std::istringstream file(input);
    LineReader config(file);
    std::ostringstream result;
    Refusals refusals;
    rewriteWebConfig(release, config, result, refusals);
    return refusedLines(refusals);
}

// An element opened on a settings line must close on that line; each line that leaves one open is
// refused, whether its key is replaced, copied or unknown, but an open element followed by a
// closed one on the same line is not.
TEST(WebConfigPatch, RefusesASettingThatGoesOnToTheNextLine)
{
    const RefusalCase cases[] = {
        {"key and value on two lines", "<add key=\"smtpServer\"\n value=\"m\" />\n</a>", {1}},
        {"a replaced key on two lines", "<a>\n<add key=\"defaultLanguage\"\n value=\"de\"/>", {2}},
        {"a second element that goes on", "<add key=\"a\" value=\"1\"/><add key=\"b\"\n/>", {1}},
        {"each open element is refused", "<add key=\"a\"\n/>\n<add key=\"b\"\n/>", {1, 3}},
        {"the element closes on its line", "<add key=\"smtpServer\" value=\"m\" />\n</a>", {}},
        {"an open element before a closed one", "<add key=\"a\" <add key=\"b\"/>\n</a>", {}},
    };
    for (const RefusalCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(refusedIn(c.input), c.refused);
    }
}

// A line whose key is replaced is refused when other markup shares it, including a comment that is
// not closed on the line. Leading spaces, a trailing comment closed on the line, or an enclosing
// comment closed on the line are accepted, and copied or unknown settings beside markup are not
// refused, as the last cases show.
TEST(WebConfigPatch, RefusesAReplacedSettingThatSharesItsLineWithOtherMarkup)
{
    const RefusalCase cases[] = {
        {"the opening tag of the settings before it",
         "<appSettings><add key=\"defaultLanguage\" value=\"de\"/>\n</appSettings>",
         {1}},
        {"the closing tag after it",
         "<add key=\"internalVersion\" value=\"1\"/></appSettings>",
         {1}},
        {"another setting after it",
         "<add key=\"shpImportMaxErrors\" value=\"1\"/><add key=\"a\" value=\"1\"/>",
         {1}},
        {"a comment that goes on to the next line",
         "<add key=\"externalVersion\" value=\"1\"/> <!-- note\n-->",
         {1}},
        {"a commented-out setting whose comment goes on",
         "<!-- <add key=\"supportedLanguages\" value=\"de\"/>\n-->",
         {1}},
        {"an import limit after other markup",
         "<x><add key=\"shpImportMaxFeatures\" value=\"5\"/>",
         {1}},
        {"the served layout", "  <add key=\"defaultLanguage\" value=\"de\" />\n</a>", {}},
        {"a trailing comment",
         "<add key=\"defaultLanguage\" value=\"de\"/> <!-- set by <b>setup</b> -->\n</a>",
         {}},
        {"a commented-out setting",
         "<!-- <add key=\"defaultLanguage\" value=\"de\"/> -->\n</a>",
         {}},
        {"a copied setting beside other markup",
         "<appSettings><add key=\"portalpath\" value=\"/p/\"/></appSettings>\n</a>",
         {}},
        {"an unknown setting beside other markup",
         "<appSettings><add key=\"smtpServer\" value=\"m\"/></appSettings>\n</a>",
         {}},
    };
    for (const RefusalCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(refusedIn(c.input), c.refused);
    }
}

// A recognition text with a character missing at either end, as in a custom
// setting "supportedLanguage".
std::vector<std::string> cutShort(const std::string& text)
{
    // For "portalpath" this gives "ortalpath" and "portalpat".
    return {text.substr(1), text.substr(0, text.size() - 1)};
}

// Recognition needs the whole text: dropping one character from either end of any of the twelve
// keys, or from "<add key", stops the line from counting as that key or as a settings line.
TEST(WebConfigPatch, AKeyOneCharacterShortIsNotRecognised)
{
    const std::string keys[] = {
        "defaultLanguage",  "supportedLanguages", "internalVersion",
        "externalVersion",  "shpImportMaxErrors", "shpImportMaxFeatures",
        "skyloompath",      "skyloomcsspath",     "portalpath",
        "defaultmapconfig", "adminmapconfig",     "defaultSubscribeCustomer_id",
    };
    for (const std::string& key : keys) {
        for (const std::string& cut : cutShort(key)) {
            SCOPED_TRACE(cut);
            // Copied as it is, and it sets no mark: the block adds every key.
            const std::string line = R"(<add key=")" + cut + R"(" value="x"/>)";
            // The following "</a>" line closes the run, so a block is written before it.
            std::istringstream file(line + "\n</a>");
            LineReader config(file);
            std::ostringstream result;
            Refusals refusals;
            EXPECT_EQ(rewriteWebConfig(release, config, result, refusals), blockWritten);
            EXPECT_EQ(result.str(), line + "\r\n" + fullBlock + "</a>\r\n");
        }
    }
    // Gives "add key" and "<add ke"; neither makes the line a settings line, so the known key
    // after it is ignored.
    for (const std::string& cut : cutShort("<add key")) {
        SCOPED_TRACE(cut);
        // No settings line: nothing is replaced, and no run gets a block.
        const std::string line = cut + R"(="defaultLanguage" value="x"/>)";
        std::istringstream file(line + "\n</a>");
        LineReader config(file);
        std::ostringstream result;
        Refusals refusals;
        EXPECT_EQ(rewriteWebConfig(release, config, result, refusals), noBlock);
        EXPECT_EQ(result.str(), line + "\r\n</a>\r\n");
    }
}

// The keys whose lines the machine writes of its own, which the check of its
// result holds it to.
TEST(WebConfigPatch, ReportsTheKeysItWrites)
{
    // The ten keys a block can write; the two import limits are absent because they enter the set
    // only through a replaced line.
    const WrittenKeys blockKeys = {"internalVersion",    "externalVersion",
                                   "supportedLanguages", "defaultLanguage",
                                   "skyloompath",        "portalpath",
                                   "skyloomcsspath",     "defaultmapconfig",
                                   "adminmapconfig",     "defaultSubscribeCustomer_id"};
    // Copies the full set and erases the given keys, for a block that leaves out keys the input
    // already named.
    const auto without = [&blockKeys](std::initializer_list<std::string_view> keys) {
        WrittenKeys written = blockKeys;
        for (const std::string_view key : keys) {
            written.erase(key);
        }
        return written;
    };
    struct WrittenCase {
        const char* name;
        std::string input;
        WrittenKeys written;
    };
    const WrittenCase cases[] = {
        {"no settings run", "<a>\n</a>", {}},
        {"replaced lines, and a block without the copied key",
         "<add key=\"defaultLanguage\" value=\"de\"/>\n<add key=\"shpImportMaxErrors\" "
         "value=\"1\"/>\n<add key=\"portalpath\" value=\"/p/\"/>\n</a>",
         [&] {
             // portalpath is only copied, so neither a line nor the block writes it;
             // defaultLanguage is still in the set through its replaced line.
             WrittenKeys written = without({"portalpath"});
             // shpImportMaxErrors enters only through its replaced line, since no block writes it.
             written.insert("shpImportMaxErrors");
             return written;
         }()},
        {"a run still open at the end gets no block",
         "<add key=\"internalVersion\" value=\"1\"/>",
         {"internalVersion"}},
        {"a commented-out setting is replaced all the same",
         "<!-- <add key=\"supportedLanguages\" value=\"de\"/> -->\n</a>", blockKeys},
        {"an unknown setting is copied", "<add key=\"smtpServer\" value=\"m\"/>\n</a>", blockKeys},
        {"a line that only a later run replaces is reported too",
         "<add key=\"smtpServer\" value=\"m\"/>\n</b>\n<add key=\"shpImportMaxFeatures\" "
         "value=\"1\"/>\n</a>",
         [&] {
             // The first run's block writes the full set; the second run's replaced line adds
             // shpImportMaxFeatures, and its block's keys are already in the set.
             WrittenKeys written = blockKeys;
             written.insert("shpImportMaxFeatures");
             return written;
         }()},
    };
    for (const WrittenCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::istringstream file(c.input);
        LineReader config(file);
        std::ostringstream result;
        Refusals refusals;
        WrittenKeys written;
        // Passing &written asks for the keys; the result and the output are not checked here.
        rewriteWebConfig(release, config, result, refusals, &written);
        EXPECT_EQ(written, c.written);
    }
}

}  // namespace
