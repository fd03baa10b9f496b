#include "element/line_layout.h"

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
    sawCr_ = sawCr_ || bytes.find('\r') != std::string_view::npos;
    sawLf_ = sawLf_ || bytes.find('\n') != std::string_view::npos;
    const std::size_t lastLineEnd = bytes.find_last_of("\r\n");
    if (lastLineEnd != std::string_view::npos) {
        blank_ = true;
        indent_.clear();
        bytes.remove_prefix(lastLineEnd + 1);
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
