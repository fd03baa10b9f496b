#pragma once

// The end of a DOS text file: its first Ctrl-Z, the byte 0x1A (in a UTF-16
// file, the code unit U+001A). Old editors end a file with one or more; the
// line rules, the check and patching by element all read a file up to it.
// What stands after it is told, since a file whose Ctrl-Z is followed by
// anything but more of them would lose those bytes if it were patched.

#include "text/byte_source.h"

#include <cstdint>
#include <optional>
#include <streambuf>
#include <string_view>
#include <vector>

inline constexpr char endOfText = 0x1A;

// The bytes that follow the Ctrl-Z that ended a text, taken as they come: how
// many there are, and whether each is a Ctrl-Z too, in the file's own width.
class AfterEndOfText {
public:
    // `unit` is a Ctrl-Z as the file writes it: one byte, or two in UTF-16.
    explicit AfterEndOfText(std::string_view unit) : unit_(unit) {}

    void take(std::string_view bytes);
    // Takes every byte that `file` still gives.
    void takeRest(std::streambuf& file);

    // How many bytes follow the Ctrl-Z when any of them is not a Ctrl-Z (a
    // piece of one at the end included): the bytes that patching would lose.
    // Nothing when only Ctrl-Z follow, or nothing at all.
    std::optional<std::uintmax_t> lost() const;

private:
    std::string_view unit_;
    std::uintmax_t bytes_ = 0;
    bool otherThanEnd_ = false;
};

// The bytes of a file up to its first Ctrl-Z. A byte file (UTF-8, ANSI) is
// read through it, as a UTF-16 file is read through its decoder, so that
// whoever reads the text never sees what follows the end.
class BytesBeforeEndOfText : public ReadThroughBuffer {
public:
    // `file` must outlive the buffer.
    explicit BytesBeforeEndOfText(std::streambuf& file);

    // Once the text has been read to its end: how many bytes follow its
    // Ctrl-Z, reading the file on to its end, when any of them is not one
    // (`AfterEndOfText::lost`). Nothing while the text has not ended at a
    // Ctrl-Z.
    std::optional<std::uintmax_t> lostAfterEnd();

protected:
    // Reads up to `count` bytes of the file, and keeps those up to the first
    // Ctrl-Z: the ones after it are what follows the end.
    std::streamsize readThrough(char* bytes, std::streamsize count) override;

private:
    std::streambuf& file_;
    bool ended_ = false;
    std::optional<AfterEndOfText> after_;
};
