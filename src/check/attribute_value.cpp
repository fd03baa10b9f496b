#include "check/attribute_value.h"

#include "report/messages.h"

#include <algorithm>
#include <cctype>

namespace {

constexpr std::string_view predefinedReferences[] = {"&amp;", "&lt;", "&gt;", "&quot;", "&apos;"};

// The characters that XML allows in a document, by code point.
constexpr bool isXmlCharacter(unsigned long codePoint)
{
    return codePoint == 0x9 || codePoint == 0xA || codePoint == 0xD ||
           (codePoint >= 0x20 && codePoint <= 0xD7FF) ||
           (codePoint >= 0xE000 && codePoint <= 0xFFFD) ||
           (codePoint >= 0x10000 && codePoint <= 0x10FFFF);
}

// How a reference that begins at a '&' turned out.
enum class Reference { sound, unknown, forbiddenCharacter };

// A character reference, `text` beginning with "&#": &#DIGITS; or
// &#xHEXDIGITS;, naming an allowed character.
Reference characterReference(std::string_view text)
{
    const bool hex = text.size() > 2 && text[2] == 'x';
    const unsigned long base = hex ? 16 : 10;
    constexpr unsigned long beyondUnicode = 0x110000;
    unsigned long codePoint = 0;
    std::size_t at = hex ? 3 : 2;
    const std::size_t digitsStart = at;
    for (; at < text.size(); ++at) {
        const auto c = static_cast<unsigned char>(text[at]);
        if (!(hex ? std::isxdigit(c) : std::isdigit(c))) {
            break;
        }
        const unsigned long digit = std::isdigit(c) ? c - '0' : (std::tolower(c) - 'a' + 10);
        // Past the last code point the number only matters as too large.
        codePoint = std::min(codePoint * base + digit, beyondUnicode);
    }
    if (at == digitsStart || at == text.size() || text[at] != ';') {
        return Reference::unknown;
    }
    return isXmlCharacter(codePoint) ? Reference::sound : Reference::forbiddenCharacter;
}

Reference referenceAt(std::string_view text)
{
    for (const std::string_view reference : predefinedReferences) {
        if (text.substr(0, reference.size()) == reference) {
            return Reference::sound;
        }
    }
    if (text.substr(0, 2) == "&#") {
        return characterReference(text);
    }
    return Reference::unknown;
}

// A UTF-8 character: its code point and how many bytes it takes.
struct Utf8Character {
    unsigned long codePoint = 0;
    std::size_t length = 0;
};

// The UTF-8 character that begins `text`; a length of 0 where the bytes are
// no UTF-8: a byte that begins no character, a sequence cut short or longer
// than its character needs, a surrogate, or a code point past U+10FFFF.
Utf8Character utf8CharacterAt(std::string_view text)
{
    const auto lead = static_cast<unsigned char>(text[0]);
    if (lead < 0x80) {
        return {lead, 1};
    }
    std::size_t length = 0;
    unsigned long smallest = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        smallest = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        smallest = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        smallest = 0x10000;
    } else {
        return {};
    }
    if (text.size() < length) {
        return {};
    }
    unsigned long codePoint = lead & (0x7FU >> length);
    for (std::size_t at = 1; at < length; ++at) {
        const auto byte = static_cast<unsigned char>(text[at]);
        if ((byte & 0xC0) != 0x80) {
            return {};
        }
        codePoint = codePoint << 6 | (byte & 0x3FU);
    }
    const bool surrogate = codePoint >= 0xD800 && codePoint <= 0xDFFF;
    if (codePoint < smallest || codePoint > 0x10FFFF || surrogate) {
        return {};
    }
    return {codePoint, length};
}

// Values are taken as UTF-8, which a UTF-8 or UTF-16 file can hold: bytes
// in another encoding would make a UTF-8 file that no parser reads.
std::optional<std::string> characterFault(const Utf8Character& character, unsigned char byte,
                                          std::size_t number)
{
    if (character.length == 0) {
        return message::valueByteNotUtf8(byte, number);
    }
    if (!isXmlCharacter(character.codePoint)) {
        return message::valueCharacterNotXml(number);
    }
    return std::nullopt;
}

std::optional<std::string> faultAt(std::string_view value, std::size_t at,
                                   const Utf8Character& character)
{
    const auto byte = static_cast<unsigned char>(value[at]);
    const std::size_t number = at + 1;
    if (byte >= 0x80) {
        return characterFault(character, byte, number);
    }
    if (byte == '"') {
        return message::valueQuote(number);
    }
    if (byte == '<') {
        return message::valueLessThan(number);
    }
    if (byte < 0x20) {
        return message::valueControlCharacter(byte, byte == '\n' || byte == '\r', number);
    }
    if (byte == '&') {
        switch (referenceAt(value.substr(at))) {
        case Reference::sound:
            return std::nullopt;
        case Reference::unknown:
            return message::valueLoneAmpersand(number);
        case Reference::forbiddenCharacter:
            return message::valueReferenceNotXml(number);
        }
    }
    return std::nullopt;
}

}  // namespace

std::optional<std::string> attributeValueFault(std::string_view value)
{
    for (std::size_t at = 0; at < value.size();) {
        const Utf8Character character = utf8CharacterAt(value.substr(at));
        if (auto fault = faultAt(value, at, character)) {
            return fault;
        }
        at += character.length;
    }
    return std::nullopt;
}

std::vector<std::string> attributeArgumentFaults(std::initializer_list<AttributeArgument> arguments)
{
    std::vector<std::string> faults;
    for (const AttributeArgument& argument : arguments) {
        if (auto fault = attributeValueFault(argument.value)) {
            faults.push_back(message::argumentFault(argument.name, *fault));
        }
    }
    return faults;
}
