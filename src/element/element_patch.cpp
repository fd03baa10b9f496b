#include "element/element_patch.h"

#include "check/document_reader.h"
#include "element/place_finders.h"
#include "element/value_feed.h"
#include "report/messages.h"
#include "text/encoded_text.h"
#include "text/line_reader.h"

#include <algorithm>
#include <ostream>
#include <utility>

namespace {

ElementResult refused(Failure why)
{
    return {{}, false, 0, std::move(why)};
}

ElementResult unread()
{
    return refused(failureOf(FailureKind::unreadable, {}, 0, {message::configurationUnread}));
}

// A line that the places made longer than the longest line that is patched.
ElementResult lineTooLong(std::size_t line)
{
    return refused({FailureKind::refused,
                    {},
                    line,
                    std::string(message::copiedLineLongerThan) +
                        std::to_string(lineLimit / (std::size_t{1024} * 1024)) +
                        std::string(message::copiedLineTooLong),
                    ResultFate::notPutInPlace});
}

// How a configuration is copied: its places, the line end of its added lines,
// and what the patch adds to the exit status when the copy is written whole.
struct Copy {
    PlaceFeed& places;
    std::string_view lineEnd;
    int result = 0;
};

// Copies a configuration with its places, in the text that they were found
// in (a UTF-16 file's UTF-8), and writes it back in its encoding.
ElementResult copied(const ByteSource& source, FileEncoding encoding, const Copy& copy,
                     std::ostream& result)
{
    SourceBuffer file(source);
    DecodedText text(file, encoding);
    EncodedText encoder(*result.rdbuf(), encoding);
    std::ostream encoded(&encoder.text());
    const auto overlong = copyWithPlaces(text.text(), copy.places, copy.lineEnd,
                                         encoding == FileEncoding::bytes, encoded);
    if (!encoded) {
        result.setstate(std::ios::badbit);
    }
    if (file.readFailed()) {
        return unread();
    }
    if (overlong) {
        return lineTooLong(*overlong);
    }
    if (text.fault()) {
        return refused({FailureKind::refused,
                        {},
                        text.fault()->lineNumber,
                        std::string(message::notUtf16) +
                            std::string(message::utf16FaultOf(text.fault()->kind)) +
                            std::string(message::notUtf16End)});
    }
    if (encoder.replacedInvalid()) {
        return refused(failureOf(FailureKind::refused, {}, 0, message::copiedValueNotUtf8));
    }
    return {{}, true, copy.result, std::nullopt};
}

ElementResult stoppedAt(const WalkEnd& walk)
{
    return {walk.parse, false, 0, std::nullopt};
}

// `source`, failing at once when a source given the same `failed` has met a
// read that failed: a walk and a copy that each read the file at their own
// position stop at the first read that fails for either, as if they shared
// one read.
ByteSource failingTogether(ByteSource source, bool& failed)
{
    return [source = std::move(source), &failed](char* bytes,
                                                 std::size_t size) mutable -> std::ptrdiff_t {
        if (failed) {
            return -1;
        }
        const std::ptrdiff_t got = source(bytes, size);
        failed = got < 0;
        return got;
    };
}

// The places found, in the order of their bytes; places at one byte in the
// order in which they were found.
Places inOrder(Places places)
{
    std::stable_sort(places.begin(), places.end(),
                     [](const Place& a, const Place& b) { return a.at < b.at; });
    return places;
}

// The web configuration: the first walk finds the missing settings, and the
// values when there are no more than `valuesHeld`; else the values are found
// again by a second walk that goes along with the copy.
ElementResult patchWebByElement(const WebConfigParams& release,
                                const std::function<ByteSource()>& text, FileEncoding encoding,
                                std::ostream& result, std::size_t valuesHeld)
{
    const ByteReading reading = eachByteReadingOf(text(), encoding);
    WebPlaces settings(release, valuesHeld);
    const WalkEnd walked = walkDocument(text(), encoding, settings, reading);
    if (!walked.parse.wellFormed()) {
        return stoppedAt(walked);
    }
    const int patchResult = settings.settingsHaveAPlace() ? 0 : 1;
    if (settings.keptEveryValue()) {
        const Places found = inOrder(settings.places());
        HeldPlaces places(found);
        return copied(text(), encoding, {places, walked.lineEnd, patchResult}, result);
    }
    const Places additions = settings.additions();
    bool readFailed = false;
    const ByteSource walkBytes = failingTogether(text(), readFailed);
    const ByteSource copyBytes = failingTogether(text(), readFailed);
    WebPlaces values(release, WebPlaces::everyValue);
    SteppedWalk walk(walkBytes, encoding, values, reading);
    WebPlaceFeed places(additions, values, walk);
    const ElementResult copy =
        copied(copyBytes, encoding, {places, walked.lineEnd, patchResult}, result);
    // A read that failed for the walk alone, after the copy had read its
    // last byte, fails the copy too: values past it were not found.
    return copy.patched && readFailed ? unread() : copy;
}

}  // namespace

FoundPlaces findPlaces(ElementPatch which, const WebConfigParams& release, const ByteSource& source,
                       FileEncoding encoding, ByteReading reading)
{
    FoundPlaces found;
    const auto walkWith = [&](auto&& finder) {
        found.walk = walkDocument(source, encoding, finder, reading);
        found.places = finder.places();
    };
    switch (which) {
    case ElementPatch::web: {
        WebPlaces finder(release, WebPlaces::everyValue);
        walkWith(finder);
        found.result = finder.settingsHaveAPlace() ? 0 : 1;
        break;
    }
    case ElementPatch::server:
        walkWith(ServerPlaces());
        found.result = 1;
        break;
    case ElementPatch::db:
        walkWith(DbPlaces());
        found.result = 0;
        break;
    }
    found.places = inOrder(std::move(found.places));
    return found;
}

ElementResult patchByElement(ElementPatch which, const WebConfigParams& release,
                             const std::function<ByteSource()>& text, FileEncoding encoding,
                             std::ostream& result, std::size_t valuesHeld)
{
    if (which == ElementPatch::web) {
        return patchWebByElement(release, text, encoding, result, valuesHeld);
    }
    const FoundPlaces found =
        findPlaces(which, release, text(), encoding, eachByteReadingOf(text(), encoding));
    if (!found.walk.parse.wellFormed()) {
        return stoppedAt(found.walk);
    }
    HeldPlaces places(found.places);
    return copied(text(), encoding, {places, found.walk.lineEnd, found.result}, result);
}
