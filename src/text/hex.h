#pragma once

#include <string>

// A byte as two upper-case hexadecimal digits, as messages show a byte that
// is no printable ASCII character.
inline std::string hexDigitsOf(unsigned char byte)
{
    constexpr char digits[] = "0123456789ABCDEF";
    return {digits[byte >> 4], digits[byte & 0xF]};
}
