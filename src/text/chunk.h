#pragma once

#include <cstddef>

// Bytes read, decoded, encoded or handed to a file at a time, whatever the
// length of a line, so that memory stays bounded by the longest line. The
// line writer and the UTF-16 encoder both hand a file this many bytes at a
// time: a line that fits in a chunk, its line end included, reaches the file
// in one write in a byte file and in a UTF-16 file alike.
constexpr std::size_t chunkSize = std::size_t{64} * 1024;
