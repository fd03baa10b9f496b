#include "check/document_facts.h"
#include "check/result_checks.h"
#include "element/element_patch.h"
#include "element/fixtures.h"
#include "element/place_finders.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

// A release whose external version holds a ', which an attribute quoted with
// ' must write as &apos;.
const WebConfigParams release{"en,de,fr", "de", "3.2.1.4", "3.2 'R2'"};

struct Patched {
    ElementResult outcome;
    std::string result;
};

Patched patched(ElementPatch which, const std::string& config, std::size_t largestRead = SIZE_MAX,
                std::size_t valuesHeld = valuesHeldAtMost)
{
    std::ostringstream result;
    const ElementResult outcome = patchByElement(
        which, release, [&] { return byteSourceOf(config, largestRead); },
        encodingOf(std::string_view(config).substr(0, encodingPrefixSize)), result, valuesHeld);
    return {outcome, result.str()};
}

// The web configuration's values held from the first walk, and found again
// along with the copy: every case is patched both ways.
constexpr std::size_t valuesHeldWays[] = {valuesHeldAtMost, 0};

CheckFindings checked(ElementPatch which, const std::string& config, const std::string& result)
{
    const FileEncoding encoding =
        encodingOf(std::string_view(config).substr(0, encodingPrefixSize));
    switch (which) {
    case ElementPatch::web:
        return checkWebResult(fileBytesOf(config), byteSourceOf(result), encoding, release, {});
    case ElementPatch::server:
        return checkServerResult(fileBytesOf(config), byteSourceOf(result), encoding);
    case ElementPatch::db:
        return checkDbResult(fileBytesOf(config), byteSourceOf(result), encoding);
    }
    return {};
}

std::string messages(const CheckFindings& findings)
{
    std::string all;
    for (const CheckFinding& finding : findings) {
        all += "line " + std::to_string(finding.line) + ": " + finding.message + "\n";
    }
    return all;
}

// The refusal of a patch by element as it is told, without a file's name.
std::string refusalOf(const ElementResult& outcome)
{
    return outcome.refusal ? messageOf(*outcome.refusal) : "";
}

struct LayoutCase {
    // The folder of tests/unit/element/fixtures that holds its config.xml and
    // expected.xml.
    const char* name;
    ElementPatch which;
    int result;
};

const LayoutCase layoutCases[] = {
    {"web_setting_over_lines", ElementPatch::web, 0},
    {"web_settings_in_comment", ElementPatch::web, 0},
    {"web_tags_share_lines", ElementPatch::web, 0},
    {"web_value_before_key_attributes_on_lines", ElementPatch::web, 0},
    {"web_quotes_and_missing_value", ElementPatch::web, 0},
    {"web_cr_only", ElementPatch::web, 0},
    {"web_utf16", ElementPatch::web, 0},
    {"web_empty_appsettings", ElementPatch::web, 0},
    {"web_first_appsettings_with_a_setting", ElementPatch::web, 0},
    {"web_without_appsettings", ElementPatch::web, 1},
    {"server_wfs_layouts", ElementPatch::server, 1},
    {"server_two_wfs_first_with_crsuri", ElementPatch::server, 1},
    {"server_nested_wfs_cr_only", ElementPatch::server, 1},
    {"db_user_layouts", ElementPatch::db, 0},
    {"db_attribute_order_and_quotes", ElementPatch::db, 0},
    {"db_missing_children", ElementPatch::db, 0},
    {"db_utf16_big_endian", ElementPatch::db, 0},
};

// The layouts that the line rules can't serve, each patched by element into
// the result kept beside it, which passes the check of its file.
TEST(ElementPatch, PatchesEachLayoutIntoItsExpectedResult)
{
    for (const LayoutCase& row : layoutCases) {
        SCOPED_TRACE(row.name);
        const std::string folder = row.name;
        const std::string& config = elementFixtures().at(folder + "/config.xml");
        const std::string& expected = elementFixtures().at(folder + "/expected.xml");
        for (const std::size_t valuesHeld : valuesHeldWays) {
            SCOPED_TRACE(valuesHeld);
            const Patched whole = patched(row.which, config, SIZE_MAX, valuesHeld);
            EXPECT_TRUE(whole.outcome.patched) << refusalOf(whole.outcome);
            EXPECT_EQ(whole.outcome.result, row.result);
            EXPECT_EQ(whole.result, expected);
            // A source that gives a byte at a time gives the same result.
            EXPECT_EQ(patched(row.which, config, 1, valuesHeld).result, expected);
        }
        EXPECT_EQ(messages(checked(row.which, config, expected)), "");
    }
}

// Every fixture is a row of the table above, so that none is left untried.
TEST(ElementPatch, EveryFixtureIsACase)
{
    for (const auto& [path, bytes] : elementFixtures()) {
        const std::string folder = path.substr(0, path.find('/'));
        EXPECT_TRUE(std::any_of(std::begin(layoutCases), std::end(layoutCases),
                                [&](const LayoutCase& row) { return folder == row.name; }))
            << path;
    }
}

struct RefusalCase {
    const char* name;
    ElementPatch which;
    std::string config;
    // How the parse ended, where, and in what words.
    Reading reading;
    std::size_t line;
    std::string words;
};

TEST(ElementPatch, RefusesADocumentWithoutAPlaceForEveryChange)
{
    const std::string entityDoctype =
        "<!DOCTYPE configuration [\n"
        "<!ENTITY release '<add key=\"defaultLanguage\" value=\"en\"/>'>\n"
        "]>\n";
    const RefusalCase cases[] = {
        {"an element from an entity of the DOCTYPE", ElementPatch::web,
         entityDoctype + "<configuration>\n  <appSettings>\n    &release;\n  </appSettings>\n"
                         "</configuration>\n",
         Reading::elementFromEntity, 6, ""},
        {"an entity's element refused though it is no setting", ElementPatch::server,
         "<!DOCTYPE c [<!ENTITY e '<x/>'>]>\n<c>\n<WFS/>&e;</c>", Reading::elementFromEntity, 3,
         ""},
        {"a configuration that doesn't parse", ElementPatch::db,
         "<DbConfig>\n  <Database name=\"MYSQL\" enabled=\"true\">\n</DbConfig>\n",
         Reading::notWellFormed, 3, "mismatched tag"},
        {"UTF-32 is not parsed", ElementPatch::web, std::string("\xFF\xFE\0\0", 4),
         Reading::notWellFormed, 0, "an encoding that is not parsed"},
    };
    for (const RefusalCase& row : cases) {
        SCOPED_TRACE(row.name);
        const Patched refused = patched(row.which, row.config);
        EXPECT_FALSE(refused.outcome.patched);
        EXPECT_EQ(refused.outcome.parse.reading, row.reading);
        EXPECT_EQ(refused.outcome.parse.line, row.line);
        EXPECT_EQ(refused.outcome.parse.words, row.words);
        EXPECT_EQ(refused.result, "");
    }
}

// The parser reads a document in chunks of 64 KiB and keeps only part of the
// chunks before: the places found in a later chunk, and one whose tag
// straddles two, are where they belong. Padding the document with a comment
// changes nothing in its result but the comment.
TEST(ElementPatch, FindsPlacesInEveryChunk)
{
    const std::string& config = elementFixtures().at("web_setting_over_lines/config.xml");
    const std::string& expected = elementFixtures().at("web_setting_over_lines/expected.xml");
    const std::string before = "<configuration>\r\n";
    for (const std::size_t padding : {65000, 65480, 65500, 65536, 140000}) {
        SCOPED_TRACE(padding);
        const std::string comment = "<!--" + std::string(padding, 'x') + "-->";
        const auto padded = [&](std::string text) {
            return text.insert(text.find(before) + before.size(), comment + "\r\n");
        };
        for (const std::size_t valuesHeld : valuesHeldWays) {
            const Patched result = patched(ElementPatch::web, padded(config), SIZE_MAX, valuesHeld);
            EXPECT_TRUE(result.outcome.patched) << refusalOf(result.outcome);
            EXPECT_TRUE(result.result == padded(expected));
        }
    }
}

// The first walk holds the values to replace up to its limit; one more, and
// they are all found again along with the copy, which reads the file once
// more. Either way the result is the same. (Before the walks, the file is read
// once to tell whether it is plain ASCII.)
TEST(ElementPatch, HoldsTheValuesUpToItsLimit)
{
    std::string config = "<configuration>\r\n  <appSettings>\r\n";
    for (int i = 0; i < 3; ++i) {
        config += "    <add key=\"internalVersion\"\r\n         value=\"1.0\"/>\r\n";
    }
    config += "  </appSettings>\r\n</configuration>\r\n";
    const FoundPlaces found =
        findPlaces(ElementPatch::web, release, byteSourceOf(config), FileEncoding::bytes);
    ASSERT_EQ(found.places.size(), 4U);
    std::ostringstream expected;
    HeldPlaces held(found.places);
    std::stringbuf heldText(config);
    copyWithPlaces(heldText, held, found.walk.lineEnd, true, expected);

    const struct {
        std::size_t valuesHeld;
        int sources;
    } cases[] = {{0, 4}, {2, 4}, {3, 3}, {4, 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.valuesHeld);
        int sources = 0;
        std::ostringstream result;
        const ElementResult outcome = patchByElement(
            ElementPatch::web, release,
            [&] {
                ++sources;
                return byteSourceOf(config, 100);
            },
            FileEncoding::bytes, result, c.valuesHeld);
        EXPECT_TRUE(outcome.patched) << refusalOf(outcome);
        EXPECT_EQ(sources, c.sources);
        EXPECT_EQ(result.str(), expected.str());
    }
}

// Reading the configuration again, a read that fails is no result. Where the
// web configuration's values are too many to hold, they are found again by a
// walk that goes along with the copy, each reading the file by itself: a read
// that fails for either fails the patch, before or after the other's last
// read. Elsewhere the places were found before the copy.
TEST(ElementPatch, ARereadThatFailsIsRefused)
{
    const struct {
        const char* name;
        ElementPatch which;
        const char* fixture;
        std::size_t valuesHeld;
        // Which source of the configuration fails (1: the look for plain
        // ASCII, 2: the first walk's), at which of its reads, and how many
        // sources are taken.
        int failingSource;
        int failingRead;
        int sources;
    } cases[] = {
        {"database, the copy's first read", ElementPatch::db, "db_user_layouts/config.xml",
         valuesHeldAtMost, 3, 1, 3},
        {"web, values held, the copy's first read", ElementPatch::web,
         "web_setting_over_lines/config.xml", valuesHeldAtMost, 3, 1, 3},
        {"web, values held, the copy's read of its end", ElementPatch::web,
         "web_setting_over_lines/config.xml", valuesHeldAtMost, 3, 2, 3},
        {"web, the second walk's first read", ElementPatch::web,
         "web_setting_over_lines/config.xml", 0, 3, 1, 4},
        {"web, the second walk's read of its end", ElementPatch::web,
         "web_setting_over_lines/config.xml", 0, 3, 2, 4},
        {"web, the copy's first read", ElementPatch::web, "web_setting_over_lines/config.xml", 0, 4,
         1, 4},
        {"web, the copy's read of its end", ElementPatch::web, "web_setting_over_lines/config.xml",
         0, 4, 2, 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string& config = elementFixtures().at(c.fixture);
        int sources = 0;
        std::ostringstream result;
        const ElementResult outcome = patchByElement(
            c.which, release,
            [&]() -> ByteSource {
                ByteSource source = byteSourceOf(config);
                if (++sources != c.failingSource) {
                    return source;
                }
                return [source, reads = 0, failing = c.failingRead](
                           char* bytes, std::size_t size) mutable -> std::ptrdiff_t {
                    return ++reads == failing ? -1 : source(bytes, size);
                };
            },
            FileEncoding::bytes, result, c.valuesHeld);
        EXPECT_EQ(sources, c.sources);
        EXPECT_FALSE(outcome.patched);
        ASSERT_TRUE(outcome.refusal);
        EXPECT_EQ(outcome.refusal->kind, FailureKind::unreadable);
        EXPECT_EQ(refusalOf(outcome), "the configuration could not be read");
    }
}

// Only a byte document of nothing but plain ASCII is walked as UTF-8: a byte
// above 127 anywhere, in a later chunk too, a byte 0 (from which the parser
// would guess UTF-16), a UTF-8 mark, a UTF-16 document or a read that fails
// keep each byte one character.
TEST(ElementPatch, OnlyPlainAsciiIsWalkedAsUtf8)
{
    const std::string later = std::string(100 * 1024, ' ');
    const struct {
        const char* name;
        std::string bytes;
        FileEncoding encoding;
        ByteReading reading;
    } cases[] = {
        {"plain ASCII", "<a>\x1A\x7F\t</a>", FileEncoding::bytes, ByteReading::plainAscii},
        {"nothing", "", FileEncoding::bytes, ByteReading::plainAscii},
        {"a byte above 127", "<a>\xE9</a>", FileEncoding::bytes, ByteReading::eachByteOneCharacter},
        {"a byte above 127 in a later chunk", "<a>" + later + "\x80</a>", FileEncoding::bytes,
         ByteReading::eachByteOneCharacter},
        {"a byte 0", std::string("<\0a/>", 5), FileEncoding::bytes,
         ByteReading::eachByteOneCharacter},
        {"a UTF-8 mark", "\xEF\xBB\xBF<a/>", FileEncoding::bytes,
         ByteReading::eachByteOneCharacter},
        {"UTF-16", std::string("\xFF\xFE<\0a\0/\0>\0", 8), FileEncoding::utf16LittleEndian,
         ByteReading::eachByteOneCharacter},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(eachByteReadingOf(byteSourceOf(c.bytes, 1000), c.encoding), c.reading);
    }
    const ByteSource failing = [](char*, std::size_t) -> std::ptrdiff_t { return -1; };
    EXPECT_EQ(eachByteReadingOf(failing, FileEncoding::bytes), ByteReading::eachByteOneCharacter);
}

// Walked as UTF-8, a plain ASCII document gives the very places, line ends and
// parse ends that each byte one character gives, whatever it declares and
// wherever it stops: every byte fixture, and documents that declare other
// encodings or are not well-formed.
TEST(ElementPatch, PlainAsciiWalkedAsUtf8FindsWhatEachByteFinds)
{
    struct Document {
        std::string name;
        ElementPatch which;
        std::string config;
    };
    std::vector<Document> documents = {
        {"declares UTF-16", ElementPatch::web,
         "<?xml version=\"1.0\" encoding=\"UTF-16\"?>\r\n<configuration><appSettings>\r\n"
         "<add key=\"internalVersion\"\r\nvalue=\"1\"/></appSettings></configuration>\r\n"},
        {"declares an encoding the parser does not know", ElementPatch::db,
         "<?xml version=\"1.0\" encoding=\"windows-1252\"?>\n<DbConfig><Database "
         "name=\"MYSQL\"><User>x</User></Database></DbConfig>\n"},
        {"not well-formed", ElementPatch::server, "<ServerConfig>\n<WFS>\n</ServerConfig>\n"},
        {"a character that is no XML", ElementPatch::web, "<configuration>\x01</configuration>"},
        {"an element from an entity", ElementPatch::web,
         "<!DOCTYPE c [<!ENTITY e '<appSettings/>'>]>\n<c>&e;</c>\n"},
    };
    for (const LayoutCase& row : layoutCases) {
        const std::string& config = elementFixtures().at(std::string(row.name) + "/config.xml");
        if (eachByteReadingOf(byteSourceOf(config), FileEncoding::bytes) ==
            ByteReading::plainAscii) {
            documents.push_back({row.name, row.which, config});
        }
    }
    for (const Document& document : documents) {
        SCOPED_TRACE(document.name);
        ASSERT_EQ(eachByteReadingOf(byteSourceOf(document.config), FileEncoding::bytes),
                  ByteReading::plainAscii);
        const FoundPlaces eachByte =
            findPlaces(document.which, release, byteSourceOf(document.config), FileEncoding::bytes,
                       ByteReading::eachByteOneCharacter);
        const FoundPlaces asUtf8 =
            findPlaces(document.which, release, byteSourceOf(document.config), FileEncoding::bytes,
                       ByteReading::plainAscii);
        EXPECT_EQ(asUtf8.walk.parse.reading, eachByte.walk.parse.reading);
        EXPECT_EQ(asUtf8.walk.parse.line, eachByte.walk.parse.line);
        EXPECT_EQ(asUtf8.walk.parse.words, eachByte.walk.parse.words);
        EXPECT_EQ(asUtf8.walk.lineEnd, eachByte.walk.lineEnd);
        EXPECT_EQ(asUtf8.result, eachByte.result);
        ASSERT_EQ(asUtf8.places.size(), eachByte.places.size());
        for (std::size_t i = 0; i < asUtf8.places.size(); ++i) {
            EXPECT_EQ(asUtf8.places[i].at, eachByte.places[i].at);
            EXPECT_EQ(asUtf8.places[i].erased, eachByte.places[i].erased);
            EXPECT_EQ(asUtf8.places[i].lines, eachByte.places[i].lines);
        }
    }
}

}  // namespace
