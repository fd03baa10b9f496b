#pragma once

// Which encoding a configuration file is in, told by its first bytes.

#include <cstddef>
#include <string_view>

enum class FileEncoding {
    // UTF-8 with or without its mark, or an ANSI code page: the lines are
    // patched as the bytes they are.
    bytes,
    // UTF-16 with its byte-order mark, FF FE or FE FF: patched as characters.
    utf16LittleEndian,
    utf16BigEndian,
    // Encodings that the program can't patch soundly: UTF-32, told by its
    // mark, and UTF-16 without its mark, told by a first '<'.
    utf32,
    utf16WithoutMark,
};

// As many first bytes of a file as `encodingOf` looks at.
constexpr std::size_t encodingPrefixSize = 4;

// Tells the encoding of a file from its first bytes: `encodingPrefixSize`
// of them, or all of a shorter file.
FileEncoding encodingOf(std::string_view firstBytes);
