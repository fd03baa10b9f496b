#pragma once

// The places where patching by element changes a configuration, and the copy
// of the configuration that applies them.

#include <cstddef>
#include <iosfwd>
#include <optional>
#include <streambuf>
#include <string>
#include <string_view>
#include <vector>

// One change: at the document's byte `at`, `erased` bytes are left out and
// `lines` put in their place, the file's line end between each two of them.
// A document's bytes are counted from its first byte after a UTF-8 mark.
struct Place {
    std::size_t at = 0;
    std::size_t erased = 0;
    std::vector<std::string> lines;
};

// The places of a document, in the order of their bytes; places at one byte
// in the order in which they are put there.
using Places = std::vector<Place>;

// The places of a document as its copy takes them, in order: they must not
// overlap.
class PlaceFeed {
public:
    virtual ~PlaceFeed() = default;

    // The first place not taken yet. It is known to be the first wherever it
    // stands up to the byte `upTo`: when none is given, or one after `upTo`,
    // no place stands up to `upTo`. It stays until the next call.
    virtual const Place* next(std::size_t upTo) = 0;
    // Takes the place that `next` gave.
    virtual void take() = 0;
};

// Places held in memory, all found before the copy.
class HeldPlaces : public PlaceFeed {
public:
    // `places` must outlive the feed.
    explicit HeldPlaces(const Places& places) : places_(places) {}

    const Place* next(std::size_t /*upTo*/) override
    {
        return next_ < places_.size() ? &places_[next_] : nullptr;
    }
    void take() override { ++next_; }

private:
    const Places& places_;
    std::size_t next_ = 0;
};

// The text of a configuration with its places applied, as a stream buffer
// that the line reader reads.
class PlacedText : public std::streambuf {
public:
    // `text` is the configuration as the line rules see it; when `mayBeMarked`,
    // a UTF-8 mark that begins it is copied and not counted.
    PlacedText(std::streambuf& text, PlaceFeed& places, std::string_view lineEnd, bool mayBeMarked);

protected:
    int_type underflow() override;

private:
    void apply(std::string_view bytes);
    void insert(const Place& place);
    void applyAtEnd();

    std::streambuf& text_;
    PlaceFeed& places_;
    std::string_view lineEnd_;
    bool markDue_;
    bool ended_ = false;
    std::vector<char> raw_;
    std::string out_;
    std::size_t position_ = 0;
    std::size_t erasing_ = 0;
};

// Copies `text` into `result` through the line writer, as the line rules copy
// a line they keep, with `places` applied: every line flushed, every LF as CR
// LF, a CR alone kept, a line end after the last line. Tells the line that
// ran past the line limit, if one did: the copy then stops in it.
std::optional<std::size_t> copyWithPlaces(std::streambuf& text, PlaceFeed& places,
                                          std::string_view lineEnd, bool mayBeMarked,
                                          std::ostream& result);
