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
