/*
 * Applies places to a document while it is copied. PlacedText is a read buffer over the document's
 * text. On each underflow it reads a chunk and copies it to its output. It inserts each place's
 * lines at that place's offset and then skips the bytes the place erases. copyWithPlaces reads
 * this stream line by line and writes each line with LineWriter. It returns the line that the
 * reader reports as overlong.
 */
#include "element/places.h"

#include "check/document_reader.h"
#include "text/chunk.h"
#include "text/line_reader.h"
#include "text/line_writer.h"

#include <algorithm>
#include <istream>

PlacedText::PlacedText(std::streambuf& text, PlaceFeed& places, std::string_view lineEnd,
                       bool mayBeMarked)
    : text_(text), places_(places), lineEnd_(lineEnd), markDue_(mayBeMarked), raw_(chunkSize)
{
}

PlacedText::int_type PlacedText::underflow()
{
    out_.clear();
    while (out_.empty() && !ended_) {
        const auto got = static_cast<std::size_t>(
            text_.sgetn(raw_.data(), static_cast<std::streamsize>(raw_.size())));
        std::string_view bytes(raw_.data(), got);
        // The mark is copied out but is not counted in position_, so place offsets begin after it;
        // only the first chunk is checked.
        if (markDue_ && bytes.substr(0, utf8Mark.size()) == utf8Mark) {
            out_.append(utf8Mark);
            bytes.remove_prefix(utf8Mark.size());
        }
        markDue_ = false;
        // A zero-byte read is the end; places at the final position are inserted, and apply on the
        // empty view does nothing.
        if (got == 0) {
            ended_ = true;
            applyAtEnd();
        }
        apply(bytes);
    }
    setg(out_.data(), out_.data(), out_.data() + out_.size());
    return out_.empty() ? traits_type::eof() : traits_type::to_int_type(out_.front());
}

// The document's next bytes, with the places among them applied.
void PlacedText::apply(std::string_view bytes)
{
    while (!bytes.empty()) {
        // An erasure can span chunks, so erasing_ carries the rest over.
        if (erasing_ > 0) {
            const std::size_t erased = std::min(erasing_, bytes.size());
            erasing_ -= erased;
            position_ += erased;
            bytes.remove_prefix(erased);
            continue;
        }
        const Place* next = places_.next(position_ + bytes.size());
        // Several places at one offset are inserted in feed order, since each take() uncovers the
        // next.
        if (next != nullptr && next->at == position_) {
            insert(*next);
            places_.take();
        } else {
            // Example: at position 10 with the next place at 14 and 20 bytes left, 4 bytes are
            // kept before the place is inserted.
            const std::size_t kept =
                next != nullptr ? std::min(next->at - position_, bytes.size()) : bytes.size();
            out_.append(bytes.substr(0, kept));
            position_ += kept;
            bytes.remove_prefix(kept);
        }
    }
}

void PlacedText::insert(const Place& place)
{
    // A place's lines are joined with the file's line end, with none after the last line.
    for (std::size_t line = 0; line < place.lines.size(); ++line) {
        if (line > 0) {
            out_.append(lineEnd_);
        }
        out_.append(place.lines[line]);
    }
    erasing_ = place.erased;
}

// Places just after the document's last byte add to its end.
void PlacedText::applyAtEnd()
{
    for (const Place* next = places_.next(position_); next != nullptr && next->at == position_;
         next = places_.next(position_)) {
        insert(*next);
        places_.take();
    }
}

std::optional<std::size_t> copyWithPlaces(std::streambuf& text, PlaceFeed& places,
                                          std::string_view lineEnd, bool mayBeMarked,
                                          std::ostream& result)
{
    PlacedText placed(text, places, lineEnd, mayBeMarked);
    std::istream config(&placed);
    LineReader reader(config);
    LineWriter writer(result);
    forEachLine(reader, [&](const std::string& line, std::size_t) { writer.writeLine(line); });
    return reader.overlongLine();
}
