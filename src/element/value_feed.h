#pragma once

// The places of the web configuration while it is copied, without holding
// them all: a second walk, along with the copy, finds the values again as
// the copy needs them, and they are merged with the missing settings that the
// first walk found. So the memory of a copy does not grow with the number of
// settings whose values are replaced, which in a long configuration can be
// as many as its lines.

#include "element/document_walk.h"
#include "element/place_finders.h"
#include "element/places.h"
#include "text/byte_source.h"

#include <cstddef>
#include <string>

// One source of a document's bytes, read through by two readers, each from
// its first byte and at its own pace, for a walk and a copy of one file that
// go along with each other. Only the bytes that one reader has read and the
// other not yet are held. A read that fails fails for both.
class TwoReaders {
public:
    // `source` must outlive the readers.
    explicit TwoReaders(const ByteSource& source) : source_(source) {}

    // The bytes for reader 0 or 1. The readers must not outlive this.
    ByteSource reader(int which);

private:
    std::ptrdiff_t read(int which, char* bytes, std::size_t size);
    // Reads the source's next bytes after those held.
    std::ptrdiff_t readMore(std::size_t size);

    const ByteSource& source_;
    std::string held_;
    // The source's offset of the first byte held, and of each reader.
    std::size_t heldFrom_ = 0;
    std::size_t at_[2] = {0, 0};
    bool ended_ = false;
    bool failed_ = false;
};

// The web configuration's places for its copy: the missing settings from the
// first walk, and the values from `values`, told by the walk `walk` as it
// goes. The walk goes on only until it has found a value past the bytes that
// the copy asks about, so few values are held at a time.
class WebPlaceFeed : public PlaceFeed {
public:
    // Each must outlive the feed.
    WebPlaceFeed(const Places& additions, WebPlaces& values, SteppedWalk& walk)
        : additions_(additions), values_(values), walk_(walk)
    {
    }

    const Place* next(std::size_t upTo) override;
    void take() override;

private:
    HeldPlaces additions_;
    WebPlaces& values_;
    SteppedWalk& walk_;
    bool walked_ = false;
    bool fromValues_ = false;
};
