#include "element/element_patch.h"

#include "check/document_reader.h"
#include "element/place_finders.h"
#include "text/encoded_text.h"
#include "text/line_reader.h"

#include <algorithm>
#include <ostream>

namespace {

constexpr std::string_view readFailed = "the configuration could not be read";
constexpr std::string_view valueNotUtf8 =
    "a value is not UTF-8 and can't be written as UTF-16; its result must not be applied";

ElementResult refused(std::size_t line, std::string why)
{
    return {false, 0, line, std::move(why)};
}

ElementResult unread()
{
    return {false, 0, 0, std::string(readFailed), true};
}

// A line that the places made longer than the longest line that is patched.
std::string lineTooLong()
{
    return "the line is longer than " + std::to_string(lineLimit / (std::size_t{1024} * 1024)) +
           " MiB, the longest line that is patched; its result must not be applied";
}

// Copies a byte configuration with its places.
ElementResult copyBytes(const ByteSource& source, const FoundPlaces& found, std::ostream& result)
{
    SourceBuffer file(source);
    const auto overlong = copyWithPlaces(file, found.places, found.walk.lineEnd, true, result);
    if (file.readFailed()) {
        return unread();
    }
    if (overlong) {
        return refused(*overlong, lineTooLong());
    }
    return {true, found.result, 0, {}};
}

// Copies a UTF-16 configuration with its places, as the UTF-8 that they were
// found in, and writes it back as UTF-16.
ElementResult copyUtf16(const ByteSource& source, FileEncoding encoding, const FoundPlaces& found,
                        std::ostream& result)
{
    SourceBuffer file(source);
    DecodedText text(file, encoding);
    EncodedText encoder(*result.rdbuf(), encoding);
    std::ostream encoded(&encoder.text());
    const auto overlong =
        copyWithPlaces(text.text(), found.places, found.walk.lineEnd, false, encoded);
    if (!encoded) {
        result.setstate(std::ios::badbit);
    }
    if (file.readFailed()) {
        return unread();
    }
    if (overlong) {
        return refused(*overlong, lineTooLong());
    }
    if (text.fault()) {
        return refused(text.fault()->lineNumber,
                       "not valid UTF-16 (" + std::string(text.fault()->what) + ")");
    }
    if (encoder.replacedInvalid()) {
        return refused(0, std::string(valueNotUtf8));
    }
    return {true, found.result, 0, {}};
}

}  // namespace

FoundPlaces findPlaces(ElementPatch which, const WebConfigParams& release, const ByteSource& source,
                       FileEncoding encoding)
{
    FoundPlaces found;
    switch (which) {
    case ElementPatch::web: {
        WebPlaces finder(release);
        found.walk = walkDocument(source, encoding, finder);
        found.places = finder.places();
        found.result = finder.settingsHaveAPlace() ? 0 : 1;
        break;
    }
    case ElementPatch::server: {
        ServerPlaces finder;
        found.walk = walkDocument(source, encoding, finder);
        found.places = finder.places();
        found.result = 1;
        break;
    }
    case ElementPatch::db: {
        DbPlaces finder;
        found.walk = walkDocument(source, encoding, finder);
        found.places = finder.places();
        found.result = 0;
        break;
    }
    }
    std::stable_sort(found.places.begin(), found.places.end(),
                     [](const Place& a, const Place& b) { return a.at < b.at; });
    return found;
}

ElementResult patchByElement(ElementPatch which, const WebConfigParams& release,
                             const std::function<ByteSource()>& text, FileEncoding encoding,
                             std::ostream& result)
{
    const FoundPlaces found = findPlaces(which, release, text(), encoding);
    if (!found.walk.finished) {
        ElementResult stopped = refused(found.walk.line, found.walk.why);
        stopped.readFailed = found.walk.readFailed;
        return stopped;
    }
    if (encoding == FileEncoding::bytes) {
        return copyBytes(text(), found, result);
    }
    return copyUtf16(text(), encoding, found, result);
}
