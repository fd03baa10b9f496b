#pragma once

// The streaming walk over a configuration that finds the places to patch:
// expat reads it as the check reads it, and a place finder is told each
// element with the bytes of its tags, where they stand on their lines, and
// every other piece of the document in order.

#include "check/document_facts.h"
#include "element/line_layout.h"

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

// An open element, as adding children to it needs it. Offsets are the
// document's.
struct OpenElement {
    // Its start tag's first byte, and the byte just after it.
    std::size_t tagAt = 0;
    std::size_t tagEnd = 0;
    // Its name as its tag writes it.
    std::string name;
    // The white space that the line of its start tag begins with.
    std::string lineIndent;
    // The white space before its last child element so far that starts a
    // line of its own; none while none does.
    std::optional<std::string> lastChildIndent;
};

// Where a tag stands on its line.
struct TagLine {
    std::size_t at = 0;
    // Only white space stands before it on its line, and how much.
    bool startsLine = false;
    std::size_t blankBefore = 0;
};

// An element's end: its end tag, or, for an empty element tag, no bytes just
// after it.
struct ElementEnd {
    TagLine tag;
    std::size_t size = 0;
};

// The attributes of a start tag as the parser gives them: references
// resolved, in UTF-8.
class ParsedAttributes {
public:
    explicit ParsedAttributes(const char** list) : list_(list) {}

    // The value of the attribute named `name`, or null without one.
    const char* operator[](std::string_view name) const;

private:
    const char** list_;
};

class PlaceFinder {
public:
    virtual ~PlaceFinder() = default;

    // An element starts with `tag`, the bytes of its start tag; `element` is
    // what the walk keeps of it while it is open.
    virtual void start(std::string_view name, const ParsedAttributes& attributes,
                       std::string_view tag, const TagLine& line, const OpenElement& element) = 0;
    // The element `element` ends.
    virtual void end(const OpenElement& element, const ElementEnd& end) = 0;
    // Every other piece of the document, in order, with its bytes: character
    // data (a reference among them), or other markup.
    virtual void content(std::size_t at, std::string_view bytes, bool characterData) = 0;
};

// How a walk ended.
struct WalkEnd {
    // How its parse ended: well-formed when it read the document to its end
    // with no element from an entity.
    ParseEnd parse;
    // The line end of an added line in this file.
    std::string_view lineEnd;
};

// A walk of the document of `source` in `encoding`, as `walkDocument` walks
// it in `reading`, a chunk at a time, so that what it finds can be used before it has
// ended. `source` and `finder` must outlive it.
class SteppedWalk {
public:
    SteppedWalk(const ByteSource& source, FileEncoding encoding, PlaceFinder& finder,
                ByteReading reading = ByteReading::eachByteOneCharacter);
    ~SteppedWalk();
    SteppedWalk(const SteppedWalk&) = delete;
    SteppedWalk& operator=(const SteppedWalk&) = delete;

    // Walks the next chunk; false once the walk has ended.
    bool step();
    // How the walk ended, once `step` has given false.
    WalkEnd end() const;

private:
    struct State;
    std::unique_ptr<State> state_;
};

// Walks the document of `source` in `encoding`, telling `finder` what it
// meets. It stops at an element that comes from an entity of the DOCTYPE:
// such an element has no bytes of its own in the file. A byte document is
// read with each byte one character: `reading` is that or, for a document
// that `eachByteReadingOf` found plain ASCII, `ByteReading::plainAscii`.
WalkEnd walkDocument(const ByteSource& source, FileEncoding encoding, PlaceFinder& finder,
                     ByteReading reading = ByteReading::eachByteOneCharacter);
