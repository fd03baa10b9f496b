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

#include <cstddef>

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
