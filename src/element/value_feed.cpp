#include "element/value_feed.h"

const Place* WebPlaceFeed::next(std::size_t upTo)
{
    std::deque<Place>& values = values_.foundValues();
    while (!walked_ && (values.empty() || values.back().at <= upTo)) {
        walked_ = !walk_.step();
    }
    const Place* value = values.empty() ? nullptr : &values.front();
    const Place* added = additions_.next(upTo);
    // At one byte, a value goes before the missing settings, as they were
    // found.
    fromValues_ = value != nullptr && (added == nullptr || value->at <= added->at);
    return fromValues_ ? value : added;
}

void WebPlaceFeed::take()
{
    if (fromValues_) {
        values_.foundValues().pop_front();
    } else {
        additions_.take();
    }
}
