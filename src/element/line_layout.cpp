#include "element/line_layout.h"

#include <algorithm>

void LineLayout::meet(std::size_t at, std::string_view bytes)
{
    if (at > seen_) {
        blank_ = false;
        seen_ = at;
    }
    const std::size_t end = at + bytes.size();
    if (end <= seen_) {
        return;
    }
    bytes.remove_prefix(seen_ - at);
    seen_ = end;
    const bool hasCr = bytes.find('\r') != std::string_view::npos;
    const bool hasLf = bytes.find('\n') != std::string_view::npos;
    sawCr_ = sawCr_ || hasCr;
    sawLf_ = sawLf_ || hasLf;
    // A tag may be as long as a file's longest line: the last line end is
    // looked for only in bytes that hold one, and byte by byte, where
    // find_last_of would look each byte up in the set of two.
    if (hasCr || hasLf) {
        const auto isLineEnd = [](char c) { return c == '\r' || c == '\n'; };
        const auto lastLineEnd = std::find_if(bytes.rbegin(), bytes.rend(), isLineEnd);
        blank_ = true;
        indent_.clear();
        bytes.remove_prefix(static_cast<std::size_t>(bytes.rend() - lastLineEnd));
    }
    meetLine(bytes);
}

// Bytes within one line.
void LineLayout::meetLine(std::string_view bytes)
{
    if (!blank_) {
        return;
    }
    const std::size_t text = bytes.find_first_not_of(" \t");
    indent_.append(bytes.substr(0, text));
    blank_ = text == std::string_view::npos;
}

std::string_view LineLayout::lineEnd() const
{
    return sawCr_ && !sawLf_ ? "\r" : "\n";
}
