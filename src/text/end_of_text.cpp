/*
 * Cuts a file's bytes at the first Ctrl-Z and judges what follows it. BytesBeforeEndOfText hands
 * the bytes after the Ctrl-Z to an AfterEndOfText, which lostAfterEnd feeds the rest of the file.
 */
#include "text/end_of_text.h"

#include "text/chunk.h"

#include <algorithm>
#include <cstring>

void AfterEndOfText::take(std::string_view bytes)
{
    for (std::size_t at = 0; at < bytes.size() && !otherThanEnd_; ++at) {
        // The expected byte repeats with the unit, indexed by total position across calls; after a
        // mismatch the comparing stops but the counting goes on.
        otherThanEnd_ = bytes[at] != unit_[(bytes_ + at) % unit_.size()];
    }
    bytes_ += bytes.size();
}

void AfterEndOfText::takeRest(std::streambuf& file)
{
    std::vector<char> chunk(chunkSize);
    for (std::streamsize got = file.sgetn(chunk.data(), static_cast<std::streamsize>(chunk.size()));
         got > 0; got = file.sgetn(chunk.data(), static_cast<std::streamsize>(chunk.size()))) {
        take({chunk.data(), static_cast<std::size_t>(got)});
    }
}

std::optional<std::uintmax_t> AfterEndOfText::lost() const
{
    // A partial unit counts as lost too.
    if (otherThanEnd_ || bytes_ % unit_.size() != 0) {
        return bytes_;
    }
    return std::nullopt;
}

BytesBeforeEndOfText::BytesBeforeEndOfText(std::streambuf& file) : file_(file) {}

std::optional<std::uintmax_t> BytesBeforeEndOfText::lostAfterEnd()
{
    if (!after_) {
        return std::nullopt;
    }
    after_->takeRest(file_);
    return after_->lost();
}

std::streamsize BytesBeforeEndOfText::readThrough(char* bytes, std::streamsize count)
{
    if (ended_) {
        return 0;
    }
    const std::streamsize got = file_.sgetn(bytes, count);
    if (got <= 0) {
        ended_ = true;
        return 0;
    }
    const auto* stop =
        static_cast<const char*>(std::memchr(bytes, endOfText, static_cast<std::size_t>(got)));
    if (stop == nullptr) {
        return got;
    }
    ended_ = true;
    // With Ctrl-Z as the unit, a tail made only of Ctrl-Zs is not lost.
    after_.emplace(std::string_view(&endOfText, 1));
    const auto kept = static_cast<std::size_t>(stop - bytes);
    // With got 10 and the Ctrl-Z at 6, kept is 6 and bytes 7 to 9 go to after_.
    after_->take({stop + 1, static_cast<std::size_t>(got) - kept - 1});
    return static_cast<std::streamsize>(kept);
}
