#pragma once

#include <string_view>

// Whether `line` holds `text` as a contiguous, case-sensitive run of bytes.
// It is how the line rules recognise a line, and so decide what becomes of it.
// The refusal rules look further, at where texts stand on a line (a closing
// tag after its opening one, a comment left open, markup beside a setting),
// to tell a layout that the line rules would damage. Neither parses the XML.
inline bool holds(std::string_view line, std::string_view text)
{
    return line.find(text) != std::string_view::npos;
}
