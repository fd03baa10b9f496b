#pragma once

#include <string_view>

// Whether `line` holds `text` as a contiguous, case-sensitive run of bytes.
// It is the only test the patches make on a line: they never parse the XML.
inline bool holds(std::string_view line, std::string_view text)
{
    return line.find(text) != std::string_view::npos;
}
