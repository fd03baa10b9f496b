/*
 * Checks how readDocumentFacts, readDocumentFactsAgainst and readWellFormedness turn a byte source
 * and its FileEncoding into DocumentFacts. Those facts hold the parse outcome with its line and
 * words, the setting keys and their lines, the values kept for the keys asked for, and the
 * appSettings, WFS and MYSQL Database findings. The helpers build inputs (utf16) and flatten
 * outputs (valueOfK, linesOf), so each table row compares plain values. Several tests read each
 * row once whole and again in reads of a few bytes, so that marks, characters, tokens and elements
 * cross the boundaries between reads.
 */
#include "check/document_facts.h"
#include "text/utf16_streams.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {

// `utf8` in UTF-16 with its mark, as a UTF-16 configuration file holds it.
std::string utf16(const std::string& utf8, ByteOrder order)
{
    std::stringbuf file;
    // file collects the encoded bytes; the encoder writes into it through the streambuf interface
    // in the byte order given.
    Utf16Encoder encoder(file, order);
    encoder.sputn(utf8.data(), static_cast<std::streamsize>(utf8.size()));
    // Flushes what the encoder may still hold into file, so str() must come after this or the end
    // of the document could be missing.
    encoder.pubsync();
    return file.str();
}

// With the defaults the document is read as bytes with no cap on a read's size, and only "k" is
// asked for, so keptSettings holds at most that key; a largestRead of 1 hands the parser one byte
// per read.
DocumentFacts factsOf(const std::string& document, FileEncoding encoding = FileEncoding::bytes,
                      std::size_t largestRead = SIZE_MAX)
{
    return readDocumentFacts(byteSourceOf(document, largestRead), encoding, {"k"});
}

// The value of the setting "k", as the facts keep it.
std::string valueOfK(const DocumentFacts& facts)
{
    // On a failed parse this only reports the parser's words and carries on; the lookup below
    // still decides whether there is a value.
    EXPECT_EQ(facts.parse.reading, Reading::wellFormed) << facts.parse.words;
    const auto found = facts.keptSettings.find("k");
    // A missing key and a key whose last add element had no value attribute both count as no
    // value; returning an empty string makes the caller's comparison fail as well, since every
    // expected value in this file is non-empty.
    if (found == facts.keptSettings.end() || !found->second.value) {
        ADD_FAILURE() << "no value of k";
        return {};
    }
    return *found->second.value;
}

// Each key and its line, as the facts keep them.
std::map<std::string, std::size_t> linesOf(const SettingKeys& keys)
{
    // Places can hold no key, so walking every place and skipping the empty ones visits just the
    // keys; emplace returning false means the same name came up twice, which the expectation flags
    // with that name.
    std::map<std::string, std::size_t> lines;
    for (std::size_t place = 0; place < keys.places(); ++place) {
        if (const std::optional<SettingKeys::Key> key = keys.keyAt(place)) {
            EXPECT_TRUE(lines.emplace(key->name, key->line).second) << key->name;
        }
    }
    // The distinct names found must match size(), so a duplicate or a key that no place leads to
    // makes the test fail.
    EXPECT_EQ(lines.size(), keys.size());
    return lines;
}

// One row of the encoding table: the raw file bytes, the encoding the caller gives for them, and
// the expected value of k.
struct EncodingCase {
    const char* name;
    std::string document;
    FileEncoding encoding;
    // The value of "k" in UTF-8, as the parser gives it.
    std::string value;
};

// With the default byte reading, a byte file is read one byte a character whatever its declaration
// or UTF-8 mark says. So a two-byte UTF-8 sequence comes back as two characters, four bytes in
// UTF-8, and a lone high byte as one character, two bytes in UTF-8. UTF-16 files are read by the
// FileEncoding passed in, and their declaration does not change it. A character beyond U+FFFF
// arrives as a surrogate pair and must come back as four UTF-8 bytes.
TEST(DocumentFacts, ReadsByteFilesAsIso88591AndUtf16ByItsMark)
{
    // An open value that each row finishes with its own bytes, then the closing quote and tag.
    const std::string setting = R"(<add key="k" value="a)";
    const EncodingCase cases[] = {
        {"UTF-8 bytes, declared as another encoding, read one byte a character",
         R"(<?xml version="1.0" encoding="Shift_JIS"?>)" + setting + "\xC3\xA9\"/>",
         FileEncoding::bytes, "a\xC3\x83\xC2\xA9"},
        {"ANSI bytes, declared UTF-8, are no error",
         R"(<?xml version="1.0" encoding="utf-8"?>)" + setting + "\xE9\"/>", FileEncoding::bytes,
         "a\xC3\xA9"},
        {"a UTF-8 mark is skipped, and the bytes after it are still ISO-8859-1",
         "\xEF\xBB\xBF" + setting + "\xC3\xA9\"/>", FileEncoding::bytes, "a\xC3\x83\xC2\xA9"},
        {"references are resolved", setting + "&amp;&lt;&#233;&#x41;\"/>", FileEncoding::bytes,
         "a&<\xC3\xA9"
         "A"},
        {"UTF-16 little-endian, declared UTF-8",
         utf16(R"(<?xml version="1.0" encoding="utf-8"?>)" + setting + "\xC3\xA4\"/>",
               ByteOrder::littleEndian),
         FileEncoding::utf16LittleEndian, "a\xC3\xA4"},
        {"UTF-16 big-endian, with a character beyond U+FFFF",
         utf16(setting + "\xF0\x9F\x98\x80\"/>", ByteOrder::bigEndian),
         FileEncoding::utf16BigEndian, "a\xF0\x9F\x98\x80"},
    };
    // Every row must give the same value from a single read as from one byte per read.
    for (const EncodingCase& row : cases) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(valueOfK(factsOf(row.document, row.encoding)), row.value);
        // Read a byte at a time, the mark and every character cross reads.
        EXPECT_EQ(valueOfK(factsOf(row.document, row.encoding, 1)), row.value);
    }
}

// Read as it declares, a byte file is what a parser of its encoding reads:
// UTF-8 without a declaration, or after a UTF-8 mark, whatever the
// declaration says; an encoding that the parser does not know is no reading.
TEST(DocumentFacts, ReadsAByteFileAsItDeclares)
{
    const std::string setting = R"(<add key="k" value="a)";
    // A row whose value is std::nullopt must read as not well-formed; any other row must give k
    // exactly that value.
    const struct {
        const char* name;
        std::string document;
        std::optional<std::string> value;
    } cases[] = {
        {"UTF-8 without a declaration", setting + "\xC3\xA9\"/>", "a\xC3\xA9"},
        {"declared ISO-8859-1",
         R"(<?xml version="1.0" encoding="ISO-8859-1"?>)" + setting + "\xC3\xA9\"/>",
         "a\xC3\x83\xC2\xA9"},
        {"a UTF-8 mark before a declaration of ISO-8859-1",
         "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>" + setting + "\xC3\xA9\"/>",
         "a\xC3\xA9"},
        {"ANSI bytes without a declaration", setting + "\xE9\"/>", std::nullopt},
        {"an encoding the parser does not know",
         R"(<?xml version="1.0" encoding="windows-1252"?>)" + setting + "\"/>", std::nullopt},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        // 1 puts every byte in a read of its own and SIZE_MAX lets one read take everything; the
        // outcome may not depend on which.
        for (const std::size_t largestRead : {std::size_t{1}, SIZE_MAX}) {
            // asDeclared is passed explicitly here, unlike factsOf, whose default reading ignores
            // the declaration.
            const DocumentFacts facts =
                readDocumentFacts(byteSourceOf(row.document, largestRead), FileEncoding::bytes,
                                  {"k"}, ByteReading::asDeclared);
            if (row.value) {
                EXPECT_EQ(valueOfK(facts), *row.value);
            } else {
                EXPECT_EQ(facts.parse.reading, Reading::notWellFormed);
            }
        }
    }
}

TEST(DocumentFacts, TellsWhereADocumentStopsBeingWellFormed)
{
    struct FailureCase {
        const char* name;
        std::string document;
        FileEncoding encoding;
        std::size_t line;
        std::string failure;
    };
    const FailureCase cases[] = {
        {"mismatched tag", "<a>\r\n<b>\r\n</a>", FileEncoding::bytes, 3, "mismatched tag"},
        {"cut short", "<a>\n<b/>\n", FileEncoding::bytes, 3, "no element found"},
        {"empty", "", FileEncoding::bytes, 1, "no element found"},
        // The text ends at its first Ctrl-Z, as the line rules read it.
        {"a Ctrl-Z inside the root", "<a>\n\x1a</a>", FileEncoding::bytes, 2, "no element found"},
        // Which expat would take for UTF-16 without its mark.
        {"a zero byte among the first two", std::string(" \0<\0a\0/\0>\0", 10), FileEncoding::bytes,
         1, "not well-formed (invalid token)"},
        // Which expat would take for the marks of other encodings.
        {"a UTF-8 mark, then UTF-16's", std::string("\xEF\xBB\xBF\xFF\xFE<\0a\0/\0>\0", 13),
         FileEncoding::bytes, 1, "not well-formed (invalid token)"},
        {"two UTF-8 marks", "\xEF\xBB\xBF\xEF\xBB\xBF<a/>", FileEncoding::bytes, 1,
         "not well-formed (invalid token)"},
        {"UTF-16 with a second mark", std::string("\xFF\xFE\xFF\xFE<\0a\0/\0>\0", 12),
         FileEncoding::utf16LittleEndian, 1, "not well-formed (invalid token)"},
        {"U+0000 among the first two characters of UTF-16",
         std::string("\xFF\xFE \0\0\0<\0a\0/\0>\0", 14), FileEncoding::utf16LittleEndian, 1,
         "not well-formed (invalid token)"},
        // The text ends before the invalid unit, as the line rules' does.
        {"UTF-16 with a low surrogate alone",
         std::string("\xFF\xFE<\0a\0>\0\r\0\n\0\x00\xDC<\0", 16), FileEncoding::utf16LittleEndian,
         2, "not valid UTF-16 (a surrogate without its pair)"},
        {"an encoding that is not parsed", "<a/>", FileEncoding::utf32, 0,
         "an encoding that is not parsed"},
    };
    for (const FailureCase& row : cases) {
        SCOPED_TRACE(row.name);
        // The full reading and readWellFormedness are both run on the same row, and they must
        // agree on reading, line and words.
        for (const DocumentFacts& facts :
             {factsOf(row.document, row.encoding),
              readWellFormedness(byteSourceOf(row.document), row.encoding)}) {
            EXPECT_EQ(facts.parse.reading, Reading::notWellFormed);
            EXPECT_EQ(facts.parse.line, row.line);
            EXPECT_EQ(facts.parse.words, row.failure);
        }
    }
}

// A file that old editors ended with one or more Ctrl-Z is read up to the
// first, in bytes as in UTF-16, so it is well-formed like the same file
// without them, and the parser sees nothing after the first.
TEST(DocumentFacts, ADocumentEndsAtItsFirstCtrlZ)
{
    // The document ends in CR LF before the ending is added, so rows differ only in what follows
    // the last line.
    const std::string document = "<c><add key=\"k\" value=\"v\"/></c>\r\n";
    const struct {
        const char* name;
        std::string ending;
    } endings[] = {
        {"one Ctrl-Z", "\x1a"},
        {"several", "\x1a\x1a\x1a"},
        {"bytes after it that are no XML", "\x1a<<&\xff"},
    };
    // Each ending is checked four ways: whole bytes; reads of at most 3 bytes, so the Ctrl-Z and
    // what follows it fall across reads; UTF-16 little-endian with its mark; and
    // readWellFormedness alone.
    for (const auto& ending : endings) {
        SCOPED_TRACE(ending.name);
        EXPECT_EQ(valueOfK(factsOf(document + ending.ending)), "v");
        EXPECT_EQ(valueOfK(factsOf(document + ending.ending, FileEncoding::bytes, 3)), "v");
        EXPECT_EQ(valueOfK(factsOf(utf16(document + ending.ending, ByteOrder::littleEndian),
                                   FileEncoding::utf16LittleEndian)),
                  "v");
        EXPECT_EQ(readWellFormedness(byteSourceOf(document + ending.ending), FileEncoding::bytes)
                      .parse.reading,
                  Reading::wellFormed);
    }
}

// The document is built to hold one fact of each kind. These are the setting k, an appSettings
// with the text x, a WFS without CrsUri, and an enabled MYSQL Database whose account has neither
// user nor password. That makes 4 for the full reading and none for readWellFormedness, though
// both parse it as well-formed.
TEST(DocumentFacts, WellFormednessAloneGathersNoFacts)
{
    const std::string document = "<c><appSettings>x<add key=\"k\" value=\"v\"/></appSettings>"
                                 "<WFS/><Database name=\"MYSQL\" enabled=\"true\"/></c>";
    const DocumentFacts all = factsOf(document);
    const DocumentFacts alone = readWellFormedness(byteSourceOf(document), FileEncoding::bytes);
    EXPECT_EQ(alone.parse.reading, Reading::wellFormed);
    EXPECT_EQ(all.settings.size() + all.appSettingsWithText.size() + all.wfsWithoutCrsUri.size() +
                  all.mysqlAccounts.size(),
              4U);
    EXPECT_EQ(alone.settings.size() + alone.appSettingsWithText.size() +
                  alone.wfsWithoutCrsUri.size() + alone.mysqlAccounts.size(),
              0U);
}

// The parser goes through a token that is not complete yet again with each
// chunk: a long one is handed over in chunks that grow, so that the time it
// takes grows with its length, not with its square.
TEST(DocumentFacts, HandsALongTokenOverInGrowingChunks)
{
    // 16 << 20 bytes make a single value token of 16 MiB, far longer than any one chunk.
    const std::size_t valueSize = std::size_t{16} << 20;
    const std::string document =
        R"(<c><add key="k" value=")" + std::string(valueSize, 'v') + R"("/></c>)";
    std::size_t reads = 0;
    const ByteSource source = byteSourceOf(document);
    // Wraps the source to count how often the parser asks for bytes; reads and source are captured
    // by reference and outlive the call below.
    const ByteSource counted = [&](char* bytes, std::size_t size) {
        ++reads;
        return source(bytes, size);
    };
    const DocumentFacts facts = readDocumentFacts(counted, FileEncoding::bytes, {"k"});
    EXPECT_EQ(facts.keptSettings.at("k").value->size(), valueSize);
    // In chunks of 64 KiB, it would take 256 reads.
    EXPECT_LT(reads, 20U);
}

// Each row gives some bytes and then a failed read. Both readers must report readFailed, not
// notWellFormed, even where the bytes given so far are an empty or cut-short document.
TEST(DocumentFacts, AFailedReadIsNoParseError)
{
    // A source that gives `bytes`, a few at a time, and then fails.
    const auto failingAfter = [](std::string bytes) {
        // The inner lambda owns its copy of bytes and its position, so each call of failingAfter
        // makes an independent source; mutable lets at advance between calls.
        return [bytes, at = std::size_t{0}](char* into, std::size_t size) mutable {
            if (at == bytes.size()) {
                return std::ptrdiff_t{-1};
            }
            // At most 3 bytes go out per call: "<a><b/>" goes out as 3, 3 and 1 bytes, and the
            // next call returns -1.
            const std::size_t count = std::min<std::size_t>({size, 3, bytes.size() - at});
            bytes.copy(into, count, at);
            at += count;
            return static_cast<std::ptrdiff_t>(count);
        };
    };
    using namespace std::string_literals;
    // The s suffix makes the UTF-16 row a std::string of the whole literal, zero bytes included.
    const struct {
        const char* name;
        std::string before;
        FileEncoding encoding;
    } cases[] = {
        {"bytes, at the start", "", FileEncoding::bytes},
        {"bytes, midway", "<a><b/>", FileEncoding::bytes},
        {"UTF-16, at the start", "", FileEncoding::utf16LittleEndian},
        {"UTF-16, after its mark", "\xFF\xFE", FileEncoding::utf16LittleEndian},
        {"UTF-16, midway", "\xFE\xFF\0<\0a\0>"s, FileEncoding::utf16BigEndian},
    };
    // A fresh source is made for each reader, because the first reader leaves its source spent.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(readDocumentFacts(failingAfter(c.before), c.encoding).parse.reading,
                  Reading::readFailed);
        EXPECT_EQ(readWellFormedness(failingAfter(c.before), c.encoding).parse.reading,
                  Reading::readFailed);
    }
}

TEST(DocumentFacts, SettingsAreTheLastAddElementOfEachKeyAnywhere)
{
    const DocumentFacts facts = factsOf("<configuration>\n"
                                        "  <add key=\"k\" value=\"first\"/>\n"
                                        "  <location><appSettings>\n"
                                        "    <add\n"
                                        "      value=\"last\" key=\"k\"/>\n"
                                        "  </appSettings></location>\n"
                                        "  <add key=\"other\" value=\"not kept\"/>\n"
                                        "  <add key=\"bare\"/>\n"
                                        "  <add value=\"no key\"/>\n"
                                        "  <!-- <add key=\"commented\" value=\"x\"/> -->\n"
                                        "  <adds key=\"x\"/><ad key=\"y\"/><add keys=\"z\"/>\n"
                                        "  <add ke=\"w\"/>\n"
                                        "</configuration>");
    ASSERT_EQ(facts.parse.reading, Reading::wellFormed);
    EXPECT_EQ(linesOf(facts.settings),
              (std::map<std::string, std::size_t>{{"k", 4}, {"other", 7}, {"bare", 8}}));
    EXPECT_EQ(facts.keptSettings.at("k").value, "last");
    EXPECT_EQ(facts.keptSettings.at("k").line, 4U);
    EXPECT_EQ(facts.keptSettings.count("other"), 0U);
}

TEST(DocumentFacts, AValueKeptHasNoValueWithoutItsAttribute)
{
    // The last add of a key replaces the kept entry as a whole, so one without a value attribute
    // leaves no value, not the earlier v.
    const DocumentFacts facts = factsOf(R"(<c><add key="k" value="v"/><add key="k"/></c>)");
    ASSERT_EQ(facts.keptSettings.count("k"), 1U);
    EXPECT_EQ(facts.keptSettings.at("k").value, std::nullopt);
    EXPECT_EQ(linesOf(facts.settings), (std::map<std::string, std::size_t>{{"k", 1}}));

    const DocumentFacts valueAgain = factsOf(
        "<c><add key=\"k\" value=\"v\"/><add key=\"k\"/>\n<add key=\"k\" value=\"w\"/></c>");
    ASSERT_EQ(valueAgain.keptSettings.count("k"), 1U);
    EXPECT_EQ(valueAgain.keptSettings.at("k").value, "w");
    EXPECT_EQ(valueAgain.keptSettings.at("k").line, 2U);
}

// A result is read against its configuration's keys: of its own settings,
// only which of those keys they name is kept, and the kept values.
TEST(DocumentFacts, ReadAgainstKeysTellsWhichOfThemAreNamed)
{
    const DocumentFacts config = factsOf("<c><add key=\"a\"/><add key=\"b\"/><add key=\"c\"/>"
                                         "<add key=\"k\" value=\"1\"/></c>");
    ASSERT_EQ(config.settings.size(), 4U);
    // In the result, b is named, a only inside a comment, A in another case, and new is no key of
    // the configuration, so only b and k are named.
    const DocumentFacts result = readDocumentFactsAgainst(
        byteSourceOf("<c><add key=\"b\"/><!-- <add key=\"a\"/> --><add key=\"A\"/>\n"
                     "<add key=\"new\"/><add key=\"k\" value=\"2\"/></c>"),
        FileEncoding::bytes, {"k"}, config.settings);
    ASSERT_EQ(result.parse.reading, Reading::wellFormed);
    std::map<std::string, bool> named;
    // keysNamed has one entry per place of the configuration's keys, and a place that holds no key
    // must stay false.
    ASSERT_EQ(result.keysNamed.size(), config.settings.places());
    for (std::size_t place = 0; place < config.settings.places(); ++place) {
        if (const std::optional<SettingKeys::Key> key = config.settings.keyAt(place)) {
            named[std::string(key->name)] = result.keysNamed[place];
        } else {
            EXPECT_FALSE(result.keysNamed[place]);
        }
    }
    EXPECT_EQ(named,
              (std::map<std::string, bool>{{"a", false}, {"b", true}, {"c", false}, {"k", true}}));
    // Read against keys, the result keeps no SettingKeys of its own, yet the value and line kept
    // for k are still gathered.
    EXPECT_EQ(result.settings.size(), 0U);
    EXPECT_EQ(result.keptSettings.at("k").value, "2");
    EXPECT_EQ(result.keptSettings.at("k").line, 2U);
}

// One row of an element table: the lines where the reported elements open, in the order the
// document gives them.
struct ElementCase {
    const char* name;
    std::string document;
    std::vector<std::size_t> expected;
};

TEST(DocumentFacts, AppSettingsWithTextDirectlyInside)
{
    const ElementCase cases[] = {
        {"whitespace, comments and children's text are not text",
         "<c>\n<appSettings> \t\r\n<!-- note --><add key=\"k\">text</add>\n</appSettings></c>",
         {}},
        {"text between settings",
         "<c>\n<appSettings>\n<add key=\"k\"/>/>\n</appSettings></c>",
         {2}},
        {"a reference is text", "<c><appSettings>&amp;</appSettings></c>", {1}},
        {"a reference to a space is whitespace", "<c><appSettings>&#32;</appSettings></c>", {}},
        {"CDATA is text", "<c><appSettings><![CDATA[x]]></appSettings></c>", {1}},
        {"each appSettings on its own", "<c><appSettings/>\n<appSettings>x</appSettings></c>", {2}},
        {"a name that only begins like it is another",
         "<c><appSettingsX>x</appSettingsX><appSetting>x</appSetting></c>",
         {}},
    };
    for (const ElementCase& row : cases) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(factsOf(row.document).appSettingsWithText, row.expected);
    }
}

// A WFS is reported at the line where it opens unless a direct child, empty or not, is named
// CrsUri. Names are compared as written, case and prefix included, so wfs and x:WFS are not sought
// and crsuri does not count. A nested WFS is judged by its own children, so only it is reported,
// not the outer WFS that has a CrsUri.
TEST(DocumentFacts, WfsElementsWithoutADirectCrsUriChild)
{
    const ElementCase cases[] = {
        {"a CrsUri child", "<s>\n<WFS enabled=\"true\">\n<CrsUri>x</CrsUri></WFS></s>", {}},
        {"an empty CrsUri child counts", "<s><WFS ><CrsUri/></WFS></s>", {}},
        {"no CrsUri", "<s>\n<WFS enabled=\"true\">\n<Title>t</Title></WFS>\n<WFS/></s>", {2, 4}},
        {"a CrsUri deeper down is no child", "<s><WFS><a><CrsUri/></a></WFS></s>", {1}},
        {"names are compared as written", "<s><wfs/><WFS><crsuri/></WFS><x:WFS/></s>", {1}},
        {"a nested WFS is held to it too", "<s><WFS><CrsUri/>\n<WFS/></WFS></s>", {2}},
        {"a name that only begins like one sought is another",
         "<s><WFSx/><WF/>\n<WFS><CrsUriX/><CrsUr/></WFS></s>",
         {2}},
    };
    for (const ElementCase& row : cases) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(factsOf(row.document).wfsWithoutCrsUri, row.expected);
    }
}

// mysqlAccounts maps each distinct account to the line where a Database holding it first opens;
// its user and password are each absent without their child. Only a Database named MYSQL and
// enabled true, case included, counts, in any attribute order or quoting. The first direct user
// and password children are read; their text is joined across comments and CDATA, without
// grandchildren's text. It is trimmed only at both ends, so " se " and "cret" give "se cret", and
// an empty password child gives an empty string.
TEST(DocumentFacts, AccountsOfEnabledMysqlDatabases)
{
    using Accounts = std::map<Account, std::size_t>;
    struct AccountCase {
        const char* name;
        std::string document;
        Accounts expected;
    };
    const AccountCase cases[] = {
        {"text trimmed and joined around a comment",
         "<d>\n<Database enabled='true' name='MYSQL'>\n<user>\r\n\t\t\tro<!-- c -->ot \t</user>"
         "<password><![CDATA[ se ]]>cret</password></Database></d>",
         {{{"root", "se cret"}, 2}}},
        {"first user and password only, direct children only",
         R"(<d><Database name="MYSQL" enabled="true"><x><user>no</user></x>)"
         "<user>a<b>no</b>b</user><user>c</user><password/><password>p</password></Database></d>",
         {{{"ab", ""}, 1}}},
        {"a child missing",
         R"(<d><Database name="MYSQL" enabled="true"><user>u</user></Database></d>)",
         {{{"u", std::nullopt}, 1}}},
        {"other Database elements are not accounts",
         R"(<d><Database name="MYSQL" enabled="false"/><Database name="mysql" enabled="true"/>)"
         R"(<Database name="MYSQL"/><DATABASE name="MYSQL" enabled="true"/></d>)",
         {}},
        {"names and values that only begin like the ones sought are others",
         R"(<d><Database name="MYSQLX" enabled="true"><user>u</user></Database>)"
         R"(<Database name="MYSQL" enabled="tru"><user>u</user></Database>)"
         R"(<Databases name="MYSQL" enabled="true"><user>u</user></Databases>)"
         R"(<Database names="MYSQL" enabled="true"><user>u</user></Database>)"
         R"(<Database name="MYSQL" enabled="true"><users>u</users><passwor>p</passwor>)"
         R"(</Database></d>)",
         {{{std::nullopt, std::nullopt}, 1}}},
        {"the same account once, at its first line",
         "<d>\n<Database name=\"MYSQL\" enabled=\"true\"><user>u</user></Database>\n"
         "<Database name=\"MYSQL\" enabled=\"true\"><user>u</user></Database>\n"
         "<Database name=\"MYSQL\" enabled=\"true\"><user>v</user></Database></d>",
         {{{"u", std::nullopt}, 2}, {{"v", std::nullopt}, 4}}},
        {"a MYSQL Database inside another keeps its own account",
         R"(<d><Database name="MYSQL" enabled="true"><user>outer</user>)"
         "\n<Database name=\"MYSQL\" enabled=\"true\"><user>inner</user></Database>"
         "<password>p</password></Database></d>",
         {{{"outer", "p"}, 1}, {{"inner", std::nullopt}, 2}}},
    };
    for (const AccountCase& row : cases) {
        SCOPED_TRACE(row.name);
        const DocumentFacts facts = factsOf(row.document);
        // The parse must succeed first, so an empty expected map means no account, not an unread
        // document.
        EXPECT_EQ(facts.parse.reading, Reading::wellFormed) << facts.parse.words;
        EXPECT_EQ(facts.mysqlAccounts, row.expected);
    }
}

// Facts are gathered across the parser's chunks: a document much longer than
// one of them, whose elements and texts cross every boundary of its reads.
TEST(DocumentFacts, GathersFactsAcrossChunks)
{
    std::string document = "<c>\n<appSettings>\n";
    for (int i = 0; i < 20000; ++i) {
        document +=
            "<add key=\"key" + std::to_string(i) + "\" value=\"" + std::to_string(i) + "\"/>\n";
    }
    document += "<add key=\"k\" value=\"" + std::string(100000, 'v') +
                "\"/>\n</appSettings>\n<Database name=\"MYSQL\" enabled=\"true\"><user>" +
                std::string(70000, 'u') + "</user></Database>\n</c>";
    // Reads of at most 7 bytes split names, values, and the 100000- and 70000-byte texts across
    // thousands of reads; SIZE_MAX gives the single-read baseline.
    for (const std::size_t largestRead : {std::size_t{7}, SIZE_MAX}) {
        SCOPED_TRACE(largestRead);
        const DocumentFacts facts = factsOf(document, FileEncoding::bytes, largestRead);
        ASSERT_EQ(facts.parse.reading, Reading::wellFormed) << facts.parse.words;
        // The 20000 numbered keys and k make 20001 settings.
        EXPECT_EQ(facts.settings.size(), 20001U);
        EXPECT_EQ(linesOf(facts.settings).at("key19999"), 20002U);
        EXPECT_EQ(facts.keptSettings.at("k").value, std::string(100000, 'v'));
        EXPECT_EQ(facts.mysqlAccounts, (std::map<Account, std::size_t>{
                                           {{std::string(70000, 'u'), std::nullopt}, 20005}}));
    }
}

}  // namespace
