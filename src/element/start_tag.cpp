/*
 * Finds where a start tag's name and attributes stand in its bytes by scanning forward from the
 * '<': a name ends at white space, '=', '/' or '>', and each attribute value runs to the next
 * matching quote.
 */
#include "element/start_tag.h"

namespace {

bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

std::size_t skipSpace(std::string_view tag, std::size_t at)
{
    while (at < tag.size() && isSpace(tag[at])) {
        ++at;
    }
    return at;
}

// Where a name that begins at `at` ends.
std::size_t nameEnd(std::string_view tag, std::size_t at)
{
    while (at < tag.size() && !isSpace(tag[at]) && tag[at] != '=' && tag[at] != '/' &&
           tag[at] != '>') {
        ++at;
    }
    return at;
}

}  // namespace

std::string_view writtenName(std::string_view tag)
{
    // The name begins just after the '<': for "<add key='a'>" the name ends at the space at offset
    // 4, giving substr(1, 3), which is "add".
    return tag.substr(1, nameEnd(tag, 1) - 1);
}

std::optional<WrittenAttribute> writtenAttribute(std::string_view tag, std::string_view name)
{
    std::size_t at = nameEnd(tag, 1);
    for (;;) {
        at = skipSpace(tag, at);
        if (at >= tag.size() || tag[at] == '/' || tag[at] == '>') {
            return std::nullopt;
        }
        const std::size_t end = nameEnd(tag, at);
        const std::string_view attributeName = tag.substr(at, end - at);
        // Skips space, then steps over the one byte after it (the '=' of a well-formed tag), then
        // skips space again, landing on the opening quote.
        at = skipSpace(tag, skipSpace(tag, end) + 1);
        if (at >= tag.size()) {
            return std::nullopt;
        }
        WrittenAttribute attribute;
        attribute.quote = tag[at];
        attribute.valueAt = at + 1;
        const std::size_t closing = tag.find(attribute.quote, attribute.valueAt);
        if (closing == std::string_view::npos) {
            return std::nullopt;
        }
        attribute.valueSize = closing - attribute.valueAt;
        attribute.end = closing + 1;
        // Only an exact, case-sensitive match is returned; any other attribute is passed over from
        // just after its closing quote.
        if (attributeName == name) {
            return attribute;
        }
        at = attribute.end;
    }
}
