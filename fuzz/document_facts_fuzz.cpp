// Reading a document's facts never crashes or hangs, on any bytes in any
// encoding that is parsed, and tells the same thing however the document is
// handed over:
// - reading well-formedness alone stops where reading the facts stops, and the
//   size of the byte source's reads changes nothing;
// - in a byte document every byte is one character: one that starts with
//   anything but '<' or white space, or that holds a control character that
//   XML does not allow before its first Ctrl-Z, is not well-formed;
// - the same text as ISO-8859-1 bytes and as UTF-16 in either byte order,
//   with its mark, gives the same facts: the parser hands both over in UTF-8,
//   and counts lines alike. A text ends at its first Ctrl-Z (U+001A), as
//   the line rules read it, so it is the same as the text cut there. Read as
//   ISO-8859-1, expat takes ª, µ and º for letters that a name may hold, but
//   not read from UTF-8 or UTF-16, so the text compared has À in their place;
// - spaces put before the document's first element, so that the text crosses
//   the reader's first chunk at a place that the input chooses, change none
//   of the facts of a well-formed document, and leave one that is not
//   well-formed not well-formed. Where and how such a document fails may
//   change: where a chunk splits a token after the document element, expat
//   may name another error for it, and a CR LF that a chunk splits there
//   counts as two line ends.
//
// An input is the text, then a byte for where the chunk boundary falls in it
// (0 for no spaces), then a byte for the size of the byte source's reads (0
// for whole reads), so a seed is easy to write by hand.

#include "check/document_facts.h"
#include "properties.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

// The bytes that the reader hands the parser first: its chunk. A byte
// document's bytes are handed over as they are, a UTF-16 document's characters
// in UTF-8.
constexpr std::size_t firstChunk = 64 * 1024;

// The values kept: a release key, and a key short enough for the fuzzer to
// find on its own.
const std::vector<std::string_view> valuesKept = {"internalVersion", "k"};

constexpr std::string_view utf8Mark = "\xEF\xBB\xBF";

constexpr FileEncoding encodings[] = {
    FileEncoding::bytes,
    FileEncoding::utf16LittleEndian,
    FileEncoding::utf16BigEndian,
};

// `text`, each byte one ISO-8859-1 character, in `encoding`: as it is for
// bytes, or as UTF-16 code units after their mark.
std::string encode(std::string_view text, FileEncoding encoding)
{
    // With a UTF-8 mark, which the reader leaves out, so that it reads the
    // text as it is, though it begin with another mark.
    if (encoding == FileEncoding::bytes) {
        return std::string(utf8Mark) + std::string(text);
    }
    const bool little = encoding == FileEncoding::utf16LittleEndian;
    std::string bytes = little ? "\xFF\xFE" : "\xFE\xFF";
    for (const char c : text) {
        bytes += little ? c : '\0';
        bytes += little ? '\0' : c;
    }
    return bytes;
}

// The keys of a document's settings with their lines, in the order of the
// keys, whatever places the table gave them.
std::vector<std::pair<std::string, std::size_t>> settingsOf(const DocumentFacts& facts)
{
    std::vector<std::pair<std::string, std::size_t>> settings;
    for (std::size_t place = 0; place < facts.settings.places(); ++place) {
        if (const std::optional<SettingKeys::Key> key = facts.settings.keyAt(place)) {
            settings.emplace_back(key->name, key->line);
        }
    }
    std::sort(settings.begin(), settings.end());
    return settings;
}

bool sameSettings(const DocumentFacts& a, const DocumentFacts& b)
{
    const auto sameSetting = [](const auto& x, const auto& y) {
        return x.first == y.first && x.second.line == y.second.line &&
               x.second.value == y.second.value;
    };
    return settingsOf(a) == settingsOf(b) && a.keysNamed == b.keysNamed &&
           std::equal(a.keptSettings.begin(), a.keptSettings.end(), b.keptSettings.begin(),
                      b.keptSettings.end(), sameSetting);
}

// Expat's words for where a document stops being well-formed. With
// `acrossEncodings`, as far as expat tells them alike for a byte document and
// for the UTF-8 of a UTF-16 one: after the document element, a '<' followed
// by a character that starts no name is "junk after document element" read as
// UTF-8, where it is an invalid token read a byte at a time. Both are not
// well-formed, at the same line.
std::string_view failureOf(const DocumentFacts& facts, bool acrossEncodings)
{
    if (acrossEncodings && facts.parse.words == "junk after document element") {
        return "not well-formed (invalid token)";
    }
    return facts.parse.words;
}

bool sameFacts(const DocumentFacts& a, const DocumentFacts& b, bool acrossEncodings = false)
{
    return a.parse.reading == b.parse.reading && a.parse.line == b.parse.line &&
           failureOf(a, acrossEncodings) == failureOf(b, acrossEncodings) && sameSettings(a, b) &&
           a.appSettingsWithText == b.appSettingsWithText &&
           a.wfsWithoutCrsUri == b.wfsWithoutCrsUri && a.mysqlAccounts == b.mysqlAccounts;
}

// Whether `text`, each byte one character, can't be well-formed XML for its
// characters alone: it starts with a character that no document starts with,
// or holds a control character that XML doesn't allow.
bool neverWellFormed(std::string_view text)
{
    const auto startsDocument = [](char c) {
        return c == '<' || c == ' ' || c == '\t' || c == '\r' || c == '\n';
    };
    const auto forbidden = [](char c) {
        return static_cast<unsigned char>(c) < 0x20 && c != '\t' && c != '\r' && c != '\n';
    };
    return (!text.empty() && !startsDocument(text.front())) ||
           std::any_of(text.begin(), text.end(), forbidden);
}

// `text` with À for each ª, µ and º, which expat takes for letters in names
// only when it reads ISO-8859-1.
std::string withNamesAlike(std::string_view text)
{
    std::string alike(text);
    std::replace_if(
        alike.begin(), alike.end(),
        [](char c) { return c == '\xAA' || c == '\xB5' || c == '\xBA'; }, '\xC0');
    return alike;
}

bool stoppedAlike(const DocumentFacts& a, const DocumentFacts& b)
{
    return a.parse.reading == b.parse.reading && a.parse.line == b.parse.line &&
           a.parse.words == b.parse.words;
}

// Where spaces can go before the first element without changing the
// document: after its XML declaration, if it starts with one (a quoted "?>"
// doesn't end it), or at its start. Nothing when a declaration doesn't end.
std::optional<std::size_t> beforeFirstElement(std::string_view text)
{
    if (text.substr(0, 5) != "<?xml") {
        return 0;
    }
    char quote = 0;
    for (std::size_t i = 5; i + 1 < text.size(); ++i) {
        if (quote != 0) {
            quote = text[i] == quote ? 0 : quote;
        } else if (text[i] == '"' || text[i] == '\'') {
            quote = text[i];
        } else if (text[i] == '?' && text[i + 1] == '>') {
            return i + 2;
        }
    }
    return std::nullopt;
}

// How many bytes the reader hands the parser for the characters of `text`,
// each byte one ISO-8859-1 character, in a document of `encoding`.
std::size_t handedOver(std::string_view text, FileEncoding encoding)
{
    // Both reach the parser after a UTF-8 mark: a byte document's own, and
    // the one that the reader puts before the UTF-8 of a UTF-16 document.
    if (encoding == FileEncoding::bytes) {
        return text.size() + utf8Mark.size();
    }
    return utf8Mark.size() + text.size() +
           static_cast<std::size_t>(
               std::count_if(text.begin(), text.end(), [](char c) { return c & 0x80; }));
}

// `text` with spaces after `at` so that its character `boundary` (counted
// before the spaces) is the first of the reader's second chunk, in a
// document of `encoding`.
std::string spacedOut(std::string_view text, std::size_t at, std::size_t boundary,
                      FileEncoding encoding)
{
    const std::size_t spaces = firstChunk - handedOver(text.substr(0, boundary), encoding);
    std::string spaced(text.substr(0, at));
    spaced.append(spaces, ' ');
    spaced.append(text.substr(at));
    return spaced;
}

void checkReadings(const std::string& bytes, FileEncoding encoding, std::size_t largestRead)
{
    const DocumentFacts facts = readDocumentFacts(byteSourceOf(bytes), encoding, valuesKept);
    REQUIRE(sameFacts(readDocumentFacts(byteSourceOf(bytes, largestRead), encoding, valuesKept),
                      facts));
    REQUIRE(stoppedAlike(readWellFormedness(byteSourceOf(bytes, largestRead), encoding), facts));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzedDataProvider provider(data, size);
    const std::size_t readSize = provider.ConsumeIntegral<std::uint8_t>();
    const std::size_t largestRead = readSize == 0 ? SIZE_MAX : readSize;
    const std::size_t boundary = provider.ConsumeIntegral<std::uint8_t>();
    const std::string input = provider.ConsumeRemainingBytesAsString();

    // Any bytes, in every encoding that is parsed.
    for (const FileEncoding encoding : encodings) {
        checkReadings(input, encoding, largestRead);
    }

    // The same text in each encoding. A UTF-8 mark is left out, as the reader
    // leaves it out of a byte file.
    std::string_view afterMark = input;
    if (afterMark.substr(0, utf8Mark.size()) == utf8Mark) {
        afterMark.remove_prefix(utf8Mark.size());
    }
    REQUIRE(!neverWellFormed(afterMark.substr(0, afterMark.find('\x1a'))) ||
            readDocumentFacts(byteSourceOf(input), FileEncoding::bytes, valuesKept).parse.reading !=
                Reading::wellFormed);
    const std::string text = withNamesAlike(afterMark);
    const DocumentFacts asText =
        readDocumentFacts(byteSourceOf(encode(std::string_view(text).substr(0, text.find('\x1a')),
                                              FileEncoding::bytes)),
                          FileEncoding::bytes, valuesKept);
    for (const FileEncoding encoding : encodings) {
        const std::string encoded = encode(text, encoding);
        REQUIRE(sameFacts(readDocumentFacts(byteSourceOf(encoded), encoding, valuesKept), asText,
                          true));
    }

    const std::optional<std::size_t> at = beforeFirstElement(text);
    if (boundary == 0 || !at || *at + boundary > text.size()) {
        return 0;
    }
    for (const FileEncoding encoding : encodings) {
        const std::string spaced = encode(spacedOut(text, *at, *at + boundary, encoding), encoding);
        const DocumentFacts& unspaced = asText;
        const DocumentFacts facts = readDocumentFacts(byteSourceOf(spaced), encoding, valuesKept);
        REQUIRE(facts.parse.reading == unspaced.parse.reading);
        REQUIRE(unspaced.parse.reading != Reading::wellFormed || sameFacts(facts, unspaced));
    }
    return 0;
}
