#include "element/value_feed.h"

#include <algorithm>
#include <cstring>

ByteSource TwoReaders::reader(int which)
{
    return [this, which](char* bytes, std::size_t size) { return read(which, bytes, size); };
}

std::ptrdiff_t TwoReaders::read(int which, char* bytes, std::size_t size)
{
    std::size_t& at = at_[which];
    if (at == heldFrom_ + held_.size()) {
        const std::ptrdiff_t got = readMore(size);
        if (got <= 0) {
            return got;
        }
    }
    const std::size_t given = std::min(size, heldFrom_ + held_.size() - at);
    std::memcpy(bytes, held_.data() + (at - heldFrom_), given);
    at += given;
    // The bytes that both have read go, once they are half of those held, so
    // that each byte is moved once or twice at most.
    const std::size_t bothRead = std::min(at_[0], at_[1]) - heldFrom_;
    if (bothRead > 0 && bothRead * 2 >= held_.size()) {
        held_.erase(0, bothRead);
        heldFrom_ += bothRead;
    }
    return static_cast<std::ptrdiff_t>(given);
}

std::ptrdiff_t TwoReaders::readMore(std::size_t size)
{
    if (failed_) {
        return -1;
    }
    if (ended_) {
        return 0;
    }
    const std::size_t before = held_.size();
    held_.resize(before + size);
    const std::ptrdiff_t got = source_(held_.data() + before, size);
    held_.resize(before + static_cast<std::size_t>(std::max<std::ptrdiff_t>(got, 0)));
    failed_ = got < 0;
    ended_ = got == 0;
    return got;
}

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
