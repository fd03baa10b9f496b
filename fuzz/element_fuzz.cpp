// Patching by element, for a configuration that parses:
// - the result parses, and passes the check of its file;
// - it is the configuration with the places that the walk found, and nothing
//   else, changed: the places do not overlap and stand within the
//   configuration, and applying them to the configuration as a whole, then
//   ending its lines as the line rules end them, gives the result byte for
//   byte;
// - the web configuration's values found again along with the copy give the
//   same result as held from the first walk;
// - the same text in UTF-16, when it and the values are ASCII, gives the
//   same result in UTF-16.
// A configuration that doesn't parse is refused and gets no result. One of
// plain ASCII, walked as UTF-8, gives the very walk that each byte one
// character gives, wherever it stops.
//
// An input is a byte for the file (web, server, database), the release values
// for the web configuration, then the configuration. A value that can't
// stand in an attribute is replaced, as the run refuses one.

#include "check/attribute_value.h"
#include "check/document_facts.h"
#include "element/element_patch.h"
#include "element/place_finders.h"
#include "properties.h"
#include "text/utf16_streams.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>

namespace {

// A value that can't stand in an attribute is replaced, as the run refuses
// one, and so is one that is not ASCII: a configuration that declares
// US-ASCII can't hold it, and the check rightly refuses its result.
std::string releaseValue(FuzzedDataProvider& provider, const char* fallback)
{
    std::string value = provider.ConsumeRandomLengthString(16);
    const bool ascii = std::all_of(value.begin(), value.end(),
                                   [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    return attributeValueFault(value) || !ascii ? fallback : value;
}

// `document` with `places` applied, each line then ended with CR LF as the
// line rules end it. The document's bytes count from after its UTF-8 mark.
std::string withPlaces(const std::string& document, const Places& places, std::string_view lineEnd)
{
    const std::size_t origin = document.rfind("\xEF\xBB\xBF", 0) == 0 ? 3 : 0;
    std::string text = document.substr(0, origin);
    std::size_t from = origin;
    for (const Place& place : places) {
        REQUIRE(origin + place.at >= from);
        REQUIRE(origin + place.at + place.erased <= document.size());
        text.append(document, from, origin + place.at - from);
        for (std::size_t line = 0; line < place.lines.size(); ++line) {
            text.append(line > 0 ? std::string(lineEnd) : "").append(place.lines[line]);
        }
        from = origin + place.at + place.erased;
    }
    text.append(document, from);
    std::string ended;
    for (const std::string& line : inputLines(text)) {
        ended.append(line).append("\r\n");
    }
    return ended;
}

CheckFindings checkOf(ElementPatch which, const std::string& config, const std::string& result,
                      const WebConfigParams& release)
{
    const FileBytes configSource = fileBytesOf(config);
    const ByteSource resultSource = byteSourceOf(result);
    switch (which) {
    case ElementPatch::web:
        return checkWebResult(configSource, resultSource, FileEncoding::bytes, release, {});
    case ElementPatch::server:
        return checkServerResult(configSource, resultSource, FileEncoding::bytes);
    case ElementPatch::db:
        return checkDbResult(configSource, resultSource, FileEncoding::bytes);
    }
    return {};
}

std::string utf16(const std::string& utf8)
{
    std::stringbuf file;
    Utf16Encoder encoder(file, ByteOrder::littleEndian);
    encoder.sputn(utf8.data(), static_cast<std::streamsize>(utf8.size()));
    encoder.pubsync();
    return file.str();
}

std::string patched(ElementPatch which, const WebConfigParams& release, const std::string& config,
                    FileEncoding encoding, ElementResult& outcome,
                    std::size_t valuesHeld = valuesHeldAtMost)
{
    std::ostringstream result;
    outcome = patchByElement(
        which, release, [&] { return byteSourceOf(config); }, encoding, result, valuesHeld);
    return result.str();
}

// The walks of `config` in its two readings end alike and find the same
// places, where it is plain ASCII.
void requireAsciiWalksAlike(ElementPatch which, const WebConfigParams& release,
                            const std::string& config)
{
    if (eachByteReadingOf(byteSourceOf(config), FileEncoding::bytes) != ByteReading::plainAscii) {
        return;
    }
    const FoundPlaces eachByte = findPlaces(which, release, byteSourceOf(config),
                                            FileEncoding::bytes, ByteReading::eachByteOneCharacter);
    const FoundPlaces asUtf8 = findPlaces(which, release, byteSourceOf(config), FileEncoding::bytes,
                                          ByteReading::plainAscii);
    REQUIRE(asUtf8.walk.parse.reading == eachByte.walk.parse.reading);
    REQUIRE(asUtf8.walk.parse.line == eachByte.walk.parse.line);
    REQUIRE(asUtf8.walk.parse.words == eachByte.walk.parse.words);
    REQUIRE(asUtf8.walk.lineEnd == eachByte.walk.lineEnd);
    REQUIRE(asUtf8.places.size() == eachByte.places.size());
    for (std::size_t i = 0; i < asUtf8.places.size(); ++i) {
        REQUIRE(asUtf8.places[i].at == eachByte.places[i].at);
        REQUIRE(asUtf8.places[i].erased == eachByte.places[i].erased);
        REQUIRE(asUtf8.places[i].lines == eachByte.places[i].lines);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzedDataProvider provider(data, size);
    const auto which = static_cast<ElementPatch>(provider.ConsumeIntegralInRange(0, 2));
    WebConfigParams release;
    release.supportedLanguages = releaseValue(provider, "en,de");
    release.defaultLanguage = releaseValue(provider, "de");
    release.internalVersion = releaseValue(provider, "3.2.1.4");
    release.externalVersion = releaseValue(provider, "3.2 'R2'");
    const std::string config = provider.ConsumeRemainingBytesAsString();
    requireAsciiWalksAlike(which, release, config);

    ElementResult outcome;
    const std::string result = patched(which, release, config, FileEncoding::bytes, outcome);
    if (!parses(config)) {
        REQUIRE(!outcome.patched);
        REQUIRE(result.empty());
        return 0;
    }
    const FoundPlaces found = findPlaces(which, release, byteSourceOf(config), FileEncoding::bytes);
    if (!outcome.patched) {
        // The one refusal of a configuration that parses.
        REQUIRE(found.walk.parse.reading == Reading::elementFromEntity);
        REQUIRE(outcome.parse.reading == Reading::elementFromEntity);
        return 0;
    }
    REQUIRE(parses(result));
    REQUIRE(checkOf(which, config, result, release).empty());
    REQUIRE(result == withPlaces(config, found.places, found.walk.lineEnd));
    // Found again along with the copy, from the first value or from the
    // second, the web configuration's values give the very same result as
    // held from the first walk.
    if (which == ElementPatch::web) {
        for (const std::size_t valuesHeld : {std::size_t{0}, std::size_t{1}}) {
            ElementResult along;
            REQUIRE(patched(which, release, config, FileEncoding::bytes, along, valuesHeld) ==
                    result);
            REQUIRE(along.patched && along.result == outcome.result);
        }
    }

    // A UTF-16 result is compared where the configuration and the result
    // are ASCII, so that each byte is the character it is in UTF-16: a
    // configuration that holds bytes which are no UTF-8 may still give an
    // ASCII result, where a replaced value took their place.
    const auto isAscii = [](std::string_view text) {
        return std::all_of(text.begin(), text.end(),
                           [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    };
    if (isAscii(config) && isAscii(result)) {
        ElementResult utf16Outcome;
        REQUIRE(patched(which, release, utf16(config), FileEncoding::utf16LittleEndian,
                        utf16Outcome) == utf16(result));
        REQUIRE(utf16Outcome.patched && utf16Outcome.result == outcome.result);
    }
    return 0;
}
