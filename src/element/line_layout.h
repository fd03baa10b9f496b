#pragma once

// The lines of a document as the parser goes through it: the layout that an
// added element follows (how the line of a tag is indented, whether a tag
// starts a line of its own, which line end the file uses). It is told every
// piece of the document that the parser meets, in order, with its bytes as
// the file holds them, and keeps only the line it is on.

#include <cstddef>
#include <string>
#include <string_view>

class LineLayout {
public:
    // The document's first byte is at `start`.
    explicit LineLayout(std::size_t start) : seen_(start) {}

    // The bytes `bytes` of the document, which begin at `at`. Bytes already
    // met (the reference of an entity whose text the parser goes through) are
    // passed over; bytes that were never met, before `at`, are taken for
    // something other than white space.
    void meet(std::size_t at, std::string_view bytes);

    // Whether the line so far holds only white space.
    bool blank() const { return blank_; }

    // The white space that the current line begins with.
    const std::string& indent() const { return indent_; }

    // The line end of an added line: CR alone in a file whose lines end with
    // CR alone, else LF, which the line writer writes as CR LF.
    std::string_view lineEnd() const;

private:
    void meetLine(std::string_view bytes);

    std::size_t seen_;
    bool blank_ = true;
    std::string indent_;
    bool sawCr_ = false;
    bool sawLf_ = false;
};
