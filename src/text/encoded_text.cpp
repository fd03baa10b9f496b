/*
 * Picks, per encoding, how a file's text is read or written: UTF-16 gets a decoder or encoder in
 * its byte order, and other encodings pass as bytes. DecodedText holds one of the two and forwards
 * to it.
 */
#include "text/encoded_text.h"

std::optional<ByteOrder> utf16OrderOf(FileEncoding encoding)
{
    switch (encoding) {
    case FileEncoding::utf16LittleEndian:
        return ByteOrder::littleEndian;
    case FileEncoding::utf16BigEndian:
        return ByteOrder::bigEndian;
    default:
        return std::nullopt;
    }
}

DecodedText::DecodedText(std::streambuf& file, FileEncoding encoding)
{
    if (const std::optional<ByteOrder> order = utf16OrderOf(encoding)) {
        // Skips as many bytes as that order's mark has, without checking them, so decoding starts
        // at the first character.
        for (std::size_t skipped = 0; skipped < utf16MarkOf(*order).size(); ++skipped) {
            file.sbumpc();
        }
        decoder_.emplace(file, *order);
    } else {
        bytes_.emplace(file);
    }
}

std::streambuf& DecodedText::text()
{
    if (decoder_) {
        return *decoder_;
    }
    return *bytes_;
}

std::optional<Utf16Fault> DecodedText::fault() const
{
    // A byte text has no fault.
    return decoder_ ? decoder_->fault() : std::nullopt;
}

std::optional<std::uintmax_t> DecodedText::lostAfterEnd()
{
    return decoder_ ? decoder_->lostAfterEnd() : bytes_->lostAfterEnd();
}

EncodedText::EncodedText(std::streambuf& file, FileEncoding encoding) : file_(file)
{
    if (const std::optional<ByteOrder> order = utf16OrderOf(encoding)) {
        encoder_.emplace(file, *order);
    }
}
