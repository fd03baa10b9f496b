#pragma once

// Where a file's encoding becomes the way its text is read and written: the
// line rules, the check and patching by element all see the text of a file as
// bytes, which for a UTF-16 file are its UTF-8. Other code still branches on
// the encoding for what is its own: the pair refuses the encodings that are
// not patched, the check's reader tells the parser the encoding and puts a
// mark before a UTF-16 text (so patching by element counts its offsets after
// that mark), and patching by element copies a UTF-16 file through an
// encoder.

#include "text/end_of_text.h"
#include "text/file_encoding.h"
#include "text/utf16_streams.h"

#include <cstdint>
#include <optional>
#include <streambuf>

// The byte order of a UTF-16 encoding; none for any other.
std::optional<ByteOrder> utf16OrderOf(FileEncoding encoding);

// The text of a file whose bytes `file` gives from their first one: a byte
// file's bytes as they are, a UTF-16 file's characters after its mark as
// UTF-8. The text ends at the first Ctrl-Z (U+001A in UTF-16); a UTF-16 text
// also ends before the first code unit that is not valid UTF-16, which
// `fault` then tells.
class DecodedText {
public:
    // `file` must outlive the text.
    DecodedText(std::streambuf& file, FileEncoding encoding);

    std::streambuf& text();
    std::optional<Utf16Fault> fault() const;
    // Once the text has been read to its end: how many bytes of the file
    // follow the Ctrl-Z that ended it, when any of them is not a Ctrl-Z too.
    // Reads the file on to its end.
    std::optional<std::uintmax_t> lostAfterEnd();

private:
    std::optional<BytesBeforeEndOfText> bytes_;
    std::optional<Utf16Decoder> decoder_;
};

// The text of a result file in the encoding of its configuration file, as it
// is written to `file`: a byte file's bytes as they are, a UTF-16 file's
// UTF-8 as UTF-16, with its mark first.
class EncodedText {
public:
    // `file` must outlive the text.
    EncodedText(std::streambuf& file, FileEncoding encoding);

    std::streambuf& text() { return encoder_ ? *encoder_ : file_; }
    // Whether bytes that are not UTF-8 were written into a UTF-16 file, as
    // U+FFFD.
    bool replacedInvalid() const { return encoder_ && encoder_->replacedInvalid(); }

private:
    std::streambuf& file_;
    std::optional<Utf16Encoder> encoder_;
};
