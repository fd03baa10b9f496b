/*
 * Drives expat over a configuration and turns its events into calls on a PlaceFinder. Walker is
 * installed as the parser's user data and handlers. For each event it takes the raw bytes from the
 * parser's input buffer, passes them to a LineLayout so the line position is current, and then
 * passes them to the finder. A stack of open elements pairs each end event with what its start
 * recorded. SteppedWalk keeps facts, parser, walker and feed together in one State and advances
 * one chunk per step. end() then reports either an element that came from an entity or the parse
 * result with the file's line end.
 */
#include "element/document_walk.h"

#include "check/document_reader.h"
#include "element/start_tag.h"

#include <memory>
#include <vector>

namespace {

// The expat handlers of the walk: each piece of the document that the parser
// meets goes to the line layout, then to the finder.
class Walker {
public:
    // The layout starts at 0 because at() already gives offsets relative to origin, so the
    // document's first byte is offset 0.
    Walker(XML_Parser parser, std::size_t origin, PlaceFinder& finder)
        : parser_(parser), origin_(origin), finder_(finder), layout_(0)
    {
        // Handlers get this pointer back, so the Walker must not move once constructed; State
        // keeps it in place behind a unique_ptr.
        XML_SetUserData(parser, this);
        XML_SetElementHandler(parser, &Walker::onStart, &Walker::onEnd);
        XML_SetCharacterDataHandler(parser, &Walker::onText);
        // Expanding, so that references to the DOCTYPE's entities are still
        // resolved as the check resolves them.
        XML_SetDefaultHandlerExpand(parser, &Walker::onOther);
    }

    const std::optional<std::size_t>& entityElementLine() const { return entityElementLine_; }
    std::string_view lineEnd() const { return layout_.lineEnd(); }

private:
    static void XMLCALL onStart(void* self, const XML_Char* name, const XML_Char** attributes)
    {
        static_cast<Walker*>(self)->start(name, attributes);
    }
    static void XMLCALL onEnd(void* self, const XML_Char* /*name*/)
    {
        static_cast<Walker*>(self)->end();
    }
    static void XMLCALL onText(void* self, const XML_Char* /*text*/, int /*length*/)
    {
        static_cast<Walker*>(self)->other(true);
    }
    static void XMLCALL onOther(void* self, const XML_Char* /*text*/, int /*length*/)
    {
        static_cast<Walker*>(self)->other(false);
    }

    // The document's offset of the event, and its bytes as the file holds
    // them: the parser's buffer holds the whole of the current event.
    std::size_t at() const
    {
        // Example: with an origin of 3, an event at parser index 10 is at document offset 7.
        return static_cast<std::size_t>(XML_GetCurrentByteIndex(parser_)) - origin_;
    }
    std::string_view bytes() const
    {
        int offset = 0;
        int size = 0;
        const char* context = XML_GetInputContext(parser_, &offset, &size);
        const int count = XML_GetCurrentByteCount(parser_);
        // The view is empty when there is no buffer, when the event has no bytes, or when the
        // event runs past the buffer. expat gives a count of 0 inside an internal entity's text.
        if (context == nullptr || count <= 0 || offset + count > size) {
            return {};
        }
        return {context + offset, static_cast<std::size_t>(count)};
    }
    TagLine tagLine(std::size_t at) const
    {
        // Called before the tag is met, so the line reflects only the bytes before the tag;
        // blankBefore is 0 unless the line is still blank.
        return {at, layout_.blank(), layout_.blank() ? layout_.indent().size() : 0};
    }

    void start(std::string_view name, const XML_Char** attributes)
    {
        const std::string_view tag = bytes();
        if (tag.empty() || tag.front() != '<') {
            // A start tag without its own bytes came from an entity; its line is kept for end(),
            // and the parser is stopped for good.
            entityElementLine_ = XML_GetCurrentLineNumber(parser_);
            XML_StopParser(parser_, XML_FALSE);
            return;
        }
        const TagLine line = tagLine(at());
        // A child that starts its own line sets its parent's lastChildIndent from the indent in
        // effect before this tag.
        if (!open_.empty() && line.startsLine) {
            open_.back().lastChildIndent = layout_.indent();
        }
        OpenElement element{line.at, line.at + tag.size(), std::string(writtenName(tag)),
                            layout_.indent(), std::nullopt};
        // The tag is met only after its TagLine and indent are taken, so its own bytes do not
        // change them.
        layout_.meet(line.at, tag);
        open_.push_back(std::move(element));
        // The reference into open_ is valid only for this call, since a later push may reallocate.
        finder_.start(name, ParsedAttributes(attributes), tag, line, open_.back());
    }

    void end()
    {
        const std::string_view tag = bytes();
        const ElementEnd end{tagLine(at()), tag.size()};
        layout_.meet(end.tag.at, tag);
        // The finder is told before the pop, while the OpenElement still exists.
        finder_.end(open_.back(), end);
        open_.pop_back();
    }

    void other(bool characterData)
    {
        const std::size_t offset = at();
        const std::string_view piece = bytes();
        layout_.meet(offset, piece);
        finder_.content(offset, piece, characterData);
    }

    XML_Parser parser_;
    std::size_t origin_;
    PlaceFinder& finder_;
    LineLayout layout_;
    std::vector<OpenElement> open_;
    std::optional<std::size_t> entityElementLine_;
};

}  // namespace

const char* ParsedAttributes::operator[](std::string_view name) const
{
    // expat's list alternates name and value and ends with null, so each step skips a value; the
    // first matching name wins.
    for (const char** attribute = list_; *attribute != nullptr; attribute += 2) {
        if (name == *attribute) {
            return attribute[1];
        }
    }
    return nullptr;
}

// What a walk holds while it goes: the parser, its handlers and its feed.
struct SteppedWalk::State {
    State(const ByteSource& source, FileEncoding encoding, PlaceFinder& finder, ByteReading reading)
        : parser(parserFor(encoding, facts, reading))
    {
        if (parser) {
            // The parser counts the mark put before a UTF-16 document's text;
            // the document's offsets do not.
            const std::size_t origin = encoding == FileEncoding::bytes ? 0 : utf8Mark.size();
            // The walker is made before the feed, so its handlers are in place before the feed
            // exists.
            walker.emplace(parser.get(), origin, finder);
            feed.emplace(parser.get(), source, encoding, facts, reading);
        }
    }

    // Declared before parser, so it is constructed before parserFor receives it in the initializer
    // list.
    DocumentFacts facts;
    Parser parser;
    // Declared after parser, so the walker and feed are destroyed before the parser they point to.
    std::optional<Walker> walker;
    std::optional<DocumentFeed> feed;
};

SteppedWalk::SteppedWalk(const ByteSource& source, FileEncoding encoding, PlaceFinder& finder,
                         ByteReading reading)
    : state_(std::make_unique<State>(source, encoding, finder, reading))
{
}

SteppedWalk::~SteppedWalk() = default;

bool SteppedWalk::step()
{
    // With no parser there is no feed, so the walk ends at once.
    return state_->feed && state_->feed->step();
}

WalkEnd SteppedWalk::end() const
{
    if (state_->walker) {
        // A stop made by the walk itself is reported first, with the element's line instead of the
        // parse's own end.
        if (const auto& line = state_->walker->entityElementLine()) {
            return {{Reading::elementFromEntity, *line, {}}, {}};
        }
    }
    const ParseEnd& parse = state_->facts.parse;
    // A line end is given only for a well-formed parse; otherwise it is empty.
    return {parse, parse.wellFormed() ? state_->walker->lineEnd() : std::string_view()};
}

WalkEnd walkDocument(const ByteSource& source, FileEncoding encoding, PlaceFinder& finder,
                     ByteReading reading)
{
    SteppedWalk walk(source, encoding, finder, reading);
    while (walk.step()) {
    }
    return walk.end();
}
