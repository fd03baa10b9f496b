#include "text/file_encoding.h"

FileEncoding encodingOf(std::string_view firstBytes)
{
    using namespace std::string_view_literals;
    const auto startsWith = [firstBytes](std::string_view prefix) {
        return firstBytes.substr(0, prefix.size()) == prefix;
    };
    // FF FE is also how UTF-32's little-endian mark begins, so the longer
    // marks are told first.
    if (startsWith("\xFF\xFE\0\0"sv) || startsWith("\0\0\xFE\xFF"sv)) {
        return FileEncoding::utf32;
    }
    if (startsWith("\xFF\xFE"sv)) {
        return FileEncoding::utf16LittleEndian;
    }
    if (startsWith("\xFE\xFF"sv)) {
        return FileEncoding::utf16BigEndian;
    }
    // An XML file begins with '<'; in UTF-16 without a mark, it has a zero
    // byte beside it.
    if (startsWith("<\0"sv) || startsWith("\0<"sv)) {
        return FileEncoding::utf16WithoutMark;
    }
    return FileEncoding::bytes;
}
