#include "check/result_checks.h"
#include "patches/db_config.h"
#include "patches/server_config.h"
#include "patches/web_config.h"
#include "text/line_reader.h"
#include "text/utf16_streams.h"

#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The release every web row uses unless it says otherwise; webResult writes the same versions and
// languages.
const WebConfigParams release{"en,de", "en", "2.1.4", "2.1"};
// All four release keys, as if the rewrite had written each of them.
const WrittenKeys allReleaseKeys{"internalVersion", "externalVersion", "supportedLanguages",
                                 "defaultLanguage"};

// Findings as a table spells them: "line N: message".
std::vector<std::string> described(const CheckFindings& findings)
{
    // Findings keep their order, so every table compares order as well as wording.
    std::vector<std::string> lines;
    for (const CheckFinding& finding : findings) {
        lines.push_back("line " + std::to_string(finding.line) + ": " + finding.message);
    }
    return lines;
}

// UTF-8 in, little-endian UTF-16 with its mark out; pubsync flushes the encoder before str() reads
// the bytes.
std::string utf16LittleEndian(const std::string& utf8)
{
    std::stringbuf file;
    Utf16Encoder encoder(file, ByteOrder::littleEndian);
    encoder.sputn(utf8.data(), static_cast<std::streamsize>(utf8.size()));
    encoder.pubsync();
    return file.str();
}

const std::string latin1Declared = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n";
const std::string asciiDeclared = "<?xml version=\"1.0\" encoding=\"US-ASCII\"?>\n";

const std::string webConfig = R"(<configuration>
  <appSettings>
    <add key="internalVersion" value="2.0.7"/>
    <add key="smtpServer" value="mail"/>
  </appSettings>
</configuration>
)";

// The web result that holds the release: the internalVersion line replaced,
// the other three added before the end of the settings.
std::string webResult(const std::string& internalVersion = "2.1.4",
                      const std::string& defaultLanguage = "en",
                      const std::string& lastSettings = "")
{
    return R"(<configuration>
  <appSettings>
        <add key="internalVersion" value=")" +
           internalVersion + R"("/>
    <add key="smtpServer" value="mail"/>
        <add key="externalVersion" value="2.1"/>
        <add key="supportedLanguages" value="en,de"/>
        <add key="defaultLanguage" value=")" +
           defaultLanguage + "\"/>\n" + lastSettings + R"(  </appSettings>
</configuration>
)";
}

// The defaults give the usual release, all four keys written and a byte file, so a row names only
// what it changes.
struct WebRuleCase {
    const char* name;
    std::string config;
    std::string result;
    std::vector<std::string> findings;
    WrittenKeys written = allReleaseKeys;
    WebConfigParams params = release;
    FileEncoding encoding = FileEncoding::bytes;
};

// Byte files are read as they declare: UTF-8 without a declaration or after a UTF-8 mark, one byte
// a character under ISO-8859-1. Only when the configuration is not well-formed as declared are
// both files read one byte a character. The release values go through the same reading. Under
// ISO-8859-1 a two-byte parameter shows as four bytes in the message, while the result's single
// byte shows as two. In UTF-16 files the parameter's UTF-8 is compared as its characters.
TEST(WebResultCheck, HoldsTheResultToEachRule)
{
    // Inside a comment the add stays text, so the parser finds no defaultLanguage setting there.
    const std::string inComment = "<!--\n<add key=\"defaultLanguage\" value=\"en\"/>\n-->";
    WebConfigParams escaped = release;
    // The release value holds &amp; and the result's value &#38;; the row expects no finding, so
    // both are compared as resolved text, not as written.
    escaped.supportedLanguages = "en&amp;de";
    WebConfigParams nonAscii = release;
    nonAscii.defaultLanguage = "\xC3\xA9";  // U+00E9 in UTF-8, as a command line gives it
    const WebRuleCase cases[] = {
        {"every rule holds", webConfig, webResult(), {}},
        {"a configuration that does not parse: the result stands",
         webConfig.substr(0, webConfig.size() - 5),
         "<configuration>",
         {}},
        {"the result does not parse",
         webConfig,
         webResult().substr(0, webResult().size() - 17),
         {"line 9: well-formed: the result is not well-formed XML: no element found"}},
        {"a setting lost",
         webConfig,
         R"(<c><add key="internalVersion" value="2.1.4"/></c>)",
         {"line 0: no setting lost: \"smtpServer\" (line 4 of the configuration) is not among "
          "the result's settings",
          "line 0: release values take effect: externalVersion was written, but is not among the "
          "result's settings (is it inside a comment?)",
          "line 0: release values take effect: supportedLanguages was written, but is not among "
          "the result's settings (is it inside a comment?)",
          "line 0: release values take effect: defaultLanguage was written, but is not among the "
          "result's settings (is it inside a comment?)"}},
        {"the settings lost are told in the order of their keys, each at its last line",
         "<c>\n<add key=\"zeta\"/>\n<add key=\"alpha\"/><add key=\"kept\"/>\n"
         "<add key=\"zeta\"/><add key=\"Beta\"/></c>",
         "<c><add key=\"kept\"/><add key=\"alphA\"/><add key=\"zet\"/></c>",
         {"line 0: no setting lost: \"Beta\" (line 4 of the configuration) is not among the "
          "result's settings",
          "line 0: no setting lost: \"alpha\" (line 3 of the configuration) is not among the "
          "result's settings",
          "line 0: no setting lost: \"zeta\" (line 4 of the configuration) is not among the "
          "result's settings"},
         {}},
        {"an old value after the release's takes effect",
         webConfig,
         webResult("2.1.4", "en", "    <add key=\"internalVersion\" value=\"2.0.7\"/>\n"),
         {"line 8: release values take effect: internalVersion is \"2.0.7\" where it takes "
          "effect, not the release's \"2.1.4\""}},
        {"a value shown in a message: a quote and a backslash in hex",
         webConfig,
         webResult("2.1.4", "en", "    <add key=\"internalVersion\" value=\"C:\\v&quot;2\"/>\n"),
         {"line 8: release values take effect: internalVersion is \"C:\\x5Cv\\x222\" where it "
          "takes effect, not the release's \"2.1.4\""}},
        {"a value attribute missing",
         webConfig,
         webResult("2.1.4", "en", "    <add key=\"defaultLanguage\"/>\n"),
         {"line 8: release values take effect: defaultLanguage has no value where it takes "
          "effect, not the release's \"en\""}},
        {"a key written into a comment",
         webConfig,
         R"(<configuration><appSettings>
<add key="internalVersion" value="2.1.4"/><add key="smtpServer" value="mail"/>
<add key="externalVersion" value="2.1"/><add key="supportedLanguages" value="en,de"/>)" +
             inComment + "</appSettings></configuration>",
         {"line 0: release values take effect: defaultLanguage was written, but is not among the "
          "result's settings (is it inside a comment?)"}},
        {"a key neither written nor there",
         webConfig,
         R"(<c><add key="internalVersion" value="2.1.4"/><add key="smtpServer" value="x"/></c>)",
         {},
         {"internalVersion"}},
        {"a value compared as the parser reads it, references resolved",
         webConfig,
         webResult("2.1.4", "en",
                   "        <add key=\"supportedLanguages\" value=\"en&#38;de\"/>\n"),
         {},
         allReleaseKeys,
         escaped},
        {"in a byte file, a value's bytes are the same characters",
         webConfig,
         webResult("2.1.4", "\xC3\xA9"),
         {},
         allReleaseKeys,
         nonAscii},
        // A byte file is read as it declares, UTF-8 without a declaration: a
        // result that a UTF-8 parser rejects is refused.
        {"in a UTF-8 file, a byte that is no UTF-8",
         webConfig,
         webResult("2.1.4", "\xE9"),
         {"line 7: well-formed: the result is not well-formed XML: not well-formed (invalid "
          "token)"},
         allReleaseKeys,
         nonAscii},
        {"in a file declared ISO-8859-1, a value's bytes are its characters",
         latin1Declared + webConfig,
         latin1Declared + webResult("2.1.4", "\xC3\xA9"),
         {},
         allReleaseKeys,
         nonAscii},
        {"in a file declared ISO-8859-1, the same character in other bytes is another value",
         latin1Declared + webConfig,
         latin1Declared + webResult("2.1.4", "\xE9"),
         {"line 8: release values take effect: defaultLanguage is \"\\xC3\\xA9\" where it takes "
          "effect, not the release's \"\\xC3\\x83\\xC2\\xA9\""},
         allReleaseKeys,
         nonAscii},
        {"a UTF-8 mark says UTF-8 before a declaration of an encoding the parser doesn't know",
         "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"utf-z\"?>\n" + webConfig,
         "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"utf-z\"?>\n" +
             webResult("2.1.4", "\xC3\xA9"),
         {},
         allReleaseKeys,
         nonAscii},
        {"in a file declared US-ASCII, a character it can't hold",
         asciiDeclared + webConfig,
         asciiDeclared + webResult("2.1.4", "\xC3\xA9"),
         {"line 8: well-formed: the result is not well-formed XML: not well-formed (invalid "
          "token)"},
         allReleaseKeys,
         nonAscii},
        // Only where the configuration is not well-formed as it declares (an
        // ANSI file without a declaration) is each byte read as one
        // character, the result's too.
        {"in an ANSI file without a declaration, a value's bytes are its characters",
         "<!-- caf\xE9 -->\n" + webConfig,
         "<!-- caf\xE9 -->\n" + webResult("2.1.4", "\xC3\xA9"),
         {},
         allReleaseKeys,
         nonAscii},
        {"in an ANSI file without a declaration, other bytes are another value",
         "<!-- caf\xE9 -->\n" + webConfig,
         "<!-- caf\xE9 -->\n" + webResult("2.1.4", "\xE9"),
         {"line 8: release values take effect: defaultLanguage is \"\\xC3\\xA9\" where it takes "
          "effect, not the release's \"\\xC3\\x83\\xC2\\xA9\""},
         allReleaseKeys,
         nonAscii},
        {"in a UTF-16 file, a value is its characters",
         utf16LittleEndian(webConfig),
         utf16LittleEndian(webResult("2.1.4", "\xC3\xA9")),
         {},
         allReleaseKeys,
         nonAscii,
         FileEncoding::utf16LittleEndian},
        {"in a UTF-16 file, another character is another value",
         utf16LittleEndian(webConfig),
         utf16LittleEndian(webResult("2.1.4", "\xC3\x83\xC2\xA9")),
         {"line 7: release values take effect: defaultLanguage is \"\\xC3\\x83\\xC2\\xA9\" where "
          "it takes effect, not the release's \"\\xC3\\xA9\""},
         allReleaseKeys,
         nonAscii,
         FileEncoding::utf16LittleEndian},
        {"a long value is cut short in its message",
         webConfig,
         webResult(std::string(100, '9')),
         {"line 3: release values take effect: internalVersion is \"" + std::string(60, '9') +
          "\"... where it takes effect, not the release's \"2.1.4\""}},
        {"stray text in appSettings",
         webConfig,
         webResult("2.1.4", "en", "    />\n"),
         {"line 2: no stray text: appSettings holds text directly inside it, which no "
          "appSettings of the configuration does"}},
        {"stray text that the configuration had already",
         "<c><appSettings>old</appSettings></c>",
         "<c><appSettings>new</appSettings></c>",
         {},
         {}},
    };
    for (const WebRuleCase& row : cases) {
        SCOPED_TRACE(row.name);
        // The configuration is handed over as whole bytes and the result as a byte source, the two
        // forms the checks take.
        EXPECT_EQ(described(checkWebResult(fileBytesOf(row.config), byteSourceOf(row.result),
                                           row.encoding, row.params, row.written)),
                  row.findings);
    }
}

// One row of a server or database table; both are read as byte files.
struct RuleCase {
    const char* name;
    std::string config;
    std::string result;
    std::vector<std::string> findings;
};

using Check = std::function<CheckFindings(const FileBytes&, const ByteSource&, FileEncoding)>;

// The bound 5 is part of the parameter's type, so each table passed here must have exactly five
// rows.
void expectFindings(const RuleCase (&cases)[5], const Check& check)
{
    for (const RuleCase& row : cases) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(described(check(fileBytesOf(row.config), byteSourceOf(row.result),
                                  FileEncoding::bytes)),
                  row.findings);
    }
}

// A CrsUri inside a comment is no element, so that WFS still lacks one. A configuration that does
// not parse leaves even the broken result "<" without findings.
TEST(ServerResultCheck, EveryWfsHasACrsUriChild)
{
    const std::string config = "<ServerConfig>\n<WFS>\n</WFS>\n</ServerConfig>";
    const RuleCase cases[] = {
        {"a CrsUri child",
         config,
         "<ServerConfig>\n<WFS>\n<CrsUri>u</CrsUri></WFS>\n</ServerConfig>",
         {}},
        {"no CrsUri",
         config,
         config,
         {"line 2: every WFS has a CrsUri: the WFS element has no CrsUri child element"}},
        {"a CrsUri inside a comment is none",
         config,
         "<ServerConfig>\n<WFS>\n<!-- <CrsUri>u</CrsUri> -->\n</WFS>\n</ServerConfig>",
         {"line 2: every WFS has a CrsUri: the WFS element has no CrsUri child element"}},
        {"a configuration that does not parse: the result stands", "<ServerConfig>", "<", {}},
        {"the result does not parse",
         config,
         "<ServerConfig>\n<WFS>\n</ServerConfig>",
         {"line 3: well-formed: the result is not well-formed XML: mismatched tag"}},
    };
    // checkServerResult can be called with Check's three arguments, so it converts to Check
    // directly.
    expectFindings(cases, checkServerResult);
}

// Whitespace around the portal's user and password is trimmed before comparing, so the first row
// passes. A wrong user is shown in its finding, a wrong password never is, and a Database with
// neither child gets one finding for each, user first.
TEST(DbResultCheck, EveryEnabledMysqlDatabaseHoldsThePortalsAccount)
{
    const std::string config = "<Databases>\n<Database name=\"MYSQL\" enabled=\"true\">\n"
                               "<user>root</user><password>secret</password>\n"
                               "</Database>\n</Databases>";
    const auto result = [](const std::string& account) {
        return "<Databases>\n<Database name=\"MYSQL\" enabled=\"true\">\n" + account +
               "\n</Database>\n</Databases>";
    };
    const RuleCase cases[] = {
        {"the portal's account",
         config,
         result("<user>\n\t\t\ttarvik\n</user><password>\n\t\t\ttarvik580\n</password>"),
         {}},
        {"another user",
         config,
         result("<user>root</user><password>tarvik580</password>"),
         {"line 2: account written: the MYSQL Database element's first user is \"root\", not "
          "the portal's \"tarvik\""}},
        {"another password, which the message does not show",
         config,
         result("<user>tarvik</user><password>secret</password>"),
         {"line 2: account written: the MYSQL Database element's first password is not the "
          "portal's password"}},
        {"no account at all",
         config,
         result(""),
         {"line 2: account written: the MYSQL Database element has no user child element",
          "line 2: account written: the MYSQL Database element has no password child element"}},
        {"a configuration that does not parse: the result stands", "<Databases>", "", {}},
    };
    expectFindings(cases, checkDbResult);
}

TEST(ResultCheck, AResultThatCanNotBeReadBackIsRefused)
{
    const std::string config = "<ServerConfig/>";
    const ByteSource failing = [](char* /*bytes*/, std::size_t /*size*/) -> std::ptrdiff_t {
        return -1;
    };
    EXPECT_EQ(described(checkServerResult(fileBytesOf(config), failing, FileEncoding::bytes)),
              std::vector<std::string>{
                  "line 0: well-formed: the result could not be read back to check it"});
}

// What a line machine and the check of its result make of a configuration.
struct Checked {
    // refusals collects what the line machine refused to patch, and findings what the check made
    // of its output.
    Refusals refusals;
    CheckFindings findings;
};
using CheckedRun = std::function<Checked(const std::string& config)>;

template <typename LineMachine, typename Check>
CheckedRun checkedRun(LineMachine rewrite, Check check)
{
    // rewrite and check are captured by value, so the returned run can outlive this call.
    return [rewrite, check](const std::string& config) {
        std::istringstream file(config);
        LineReader in(file);
        std::ostringstream out;
        Checked checked;
        rewrite(in, out, checked.refusals);
        const std::string result = out.str();
        // The result is checked against the configuration it was rewritten from.
        checked.findings = check(fileBytesOf(config), byteSourceOf(result), FileEncoding::bytes);
        return checked;
    };
}

// The web rewrite needs the release and fills WrittenKeys, which checkWebResult needs in turn, so
// it does not fit checkedRun's three-argument call.
Checked checkedWebRun(const std::string& config)
{
    std::istringstream file(config);
    LineReader in(file);
    std::ostringstream out;
    Checked checked;
    WrittenKeys written;
    // written must be filled by the rewrite before the check reads it.
    rewriteWebConfig(release, in, out, checked.refusals, &written);
    const std::string result = out.str();
    checked.findings = checkWebResult(fileBytesOf(config), byteSourceOf(result),
                                      FileEncoding::bytes, release, written);
    return checked;
}

std::string databases(const std::string& opening, const std::string& userTag)
{
    return "<Databases>\n" + opening + "\n" + userTag +
           "\n\t\t\troot\n</user>\n<password>\n\t\t\tsecret\n</password>\n</Database>\n"
           "</Databases>\n";
}

// The layouts that formatters and hand edits give, which the line rules patch
// without refusing a line, and get wrong: the check of each result refuses it.
TEST(ResultCheck, RefusesTheLayoutsThatTheLineRulesGetWrong)
{
    // Each layout is one the rewriters patch without a refusal, as the loop demands. Yet their
    // results keep old values or lack a CrsUri, which the findings must name.
    struct LayoutCase {
        const char* name;
        CheckedRun run;
        std::string config;
        std::vector<std::string> findings;
    };
    // checkedWebRun converts straight to CheckedRun; the server and database runs are built by
    // checkedRun from their rewriter and check.
    const CheckedRun web = checkedWebRun;
    const CheckedRun server = checkedRun(rewriteServerConfig, checkServerResult);
    const CheckedRun db = checkedRun(rewriteDbConfig, checkDbResult);
    // Messages shared by several rows below; each row lists the ones its result must give, in
    // order.
    const std::string oldVersion =
        "line 13: release values take effect: internalVersion is \"2.0.7\" where it takes "
        "effect, not the release's \"2.1.4\"";
    const std::string noCrsUri =
        "line 2: every WFS has a CrsUri: the WFS element has no CrsUri child element";
    const std::string oldUser = "line 2: account written: the MYSQL Database element's first "
                                "user is \"root\", not the portal's \"tarvik\"";
    const std::string oldPassword = "line 2: account written: the MYSQL Database element's "
                                    "first password is not the portal's password";
    const LayoutCase cases[] = {
        {"web: <add alone on its line, its key on the next",
         web,
         "<configuration>\n  <appSettings>\n    <add key=\"defaultLanguage\" value=\"de\"/>\n"
         "    <add\n      key=\"internalVersion\" value=\"2.0.7\"/>\n  </appSettings>\n"
         "</configuration>\n",
         {oldVersion}},
        {"web: the value before the key",
         web,
         "<configuration>\n  <appSettings>\n    <add key=\"defaultLanguage\" value=\"de\"/>\n"
         "    <add value=\"2.0.7\" key=\"internalVersion\"/>\n  </appSettings>\n"
         "</configuration>\n",
         {oldVersion}},
        {"server: <WFS> with an attribute",
         server,
         "<ServerConfig>\n<WFS enabled=\"true\">\n<Title>t</Title>\n</WFS>\n</ServerConfig>\n",
         {noCrsUri}},
        {"server: <WFS > with a space",
         server,
         "<ServerConfig>\n<WFS >\n<Title>t</Title>\n</WFS>\n</ServerConfig>\n",
         {noCrsUri}},
        {"database: <user> with an attribute",
         db,
         databases(R"(<Database name="MYSQL" enabled="true">)", R"(<user type="plain">)"),
         {oldUser}},
        {"database: the name in single quotes",
         db,
         databases(R"(<Database name='MYSQL' enabled="true">)", "<user>"),
         {oldUser, oldPassword}},
        {"database: enabled before name",
         db,
         databases(R"(<Database enabled="true" name="MYSQL">)", "<user>"),
         {oldUser, oldPassword}},
    };
    for (const LayoutCase& row : cases) {
        SCOPED_TRACE(row.name);
        const Checked checked = row.run(row.config);
        // The line rules refuse nothing here, so the check alone refuses these results.
        EXPECT_TRUE(checked.refusals.empty());
        EXPECT_EQ(described(checked.findings), row.findings);
    }
}

}  // namespace
