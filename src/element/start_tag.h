#pragma once

// Where the parts of a start tag stand in its bytes. The parser has read the
// tag as well-formed before it is looked at here, so only its shape matters:
// '<', the name, then each attribute as name, '=' and a quoted value, with
// white space between, then '/>' or '>'. This is the one piece of XML that the
// patch by element reads itself: the parser tells attribute values, not where
// they stand.

#include <cstddef>
#include <optional>
#include <string_view>

// An attribute as its start tag writes it; offsets count from the tag's '<'.
struct WrittenAttribute {
    // Where its value begins, after the opening quote, and how long it is.
    std::size_t valueAt = 0;
    std::size_t valueSize = 0;
    // ' or ".
    char quote = '"';
    // Just after its closing quote.
    std::size_t end = 0;
};

// The element's name as the tag writes it.
std::string_view writtenName(std::string_view tag);

// The attribute named exactly `name` in `tag`; nothing when the tag does not
// write it (an attribute that a DOCTYPE gives by default is not written).
std::optional<WrittenAttribute> writtenAttribute(std::string_view tag, std::string_view name);
