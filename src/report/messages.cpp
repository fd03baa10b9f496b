#include "report/messages.h"

#include "text/hex.h"

std::string namedPath(char letter, std::string_view fixedText)
{
    std::string path(1, letter);
    path.append(fixedText);
    std::string named;
    for (const char c : path) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x20 && byte < 0x7F) {
            named += c;
        } else {
            named += "\\x" + hexDigitsOf(byte);
        }
    }
    return named;
}

namespace message {
namespace {

// What a message says of a result left beside its configuration file, and
// what it says instead when the run puts its results in place.
struct Consequence {
    std::string_view beside;
    std::string_view applied;
};

constexpr Consequence consequences[] = {
    {"its result must not be applied", "its result is not put in place"},
    {"the result must not be applied", "the result is not put in place"},
    {" and must not be applied", " and is not put in place"},
    {"its result file is left empty", "no result is written for it"},
    {"its result file is empty", "no result is written for it"},
    {"it holds only part of its result", "it is not put in place"},
};

}  // namespace

std::string asApplied(std::string_view told)
{
    std::string text(told);
    for (const Consequence& consequence : consequences) {
        for (std::size_t at = text.find(consequence.beside); at != std::string::npos;
             at = text.find(consequence.beside, at + consequence.applied.size())) {
            text.replace(at, consequence.beside.size(), consequence.applied);
        }
    }
    return text;
}

}  // namespace message
