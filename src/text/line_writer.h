#pragma once

// How a result file is written: every line followed by CR LF and a flush, on
// every platform.

#include <initializer_list>
#include <iosfwd>
#include <string>
#include <string_view>

// Writes the lines of a result file, each followed by CR LF and a flush.
//
// A line of up to 64 KiB, its line end included, reaches the file in one
// write, so between two such lines the file holds whole lines. A longer line
// is handed over in several writes; should one of them fail, the file keeps
// the part of the line that the file system took, without its line end.
//
// Every LF inside a piece becomes CR LF too; every other byte, a zero byte
// included, is written as it is. Once a write fails (a full disk), nothing more
// is written, so the file keeps exactly what the file system accepted, and the
// stream is left bad.
class LineWriter {
public:
    explicit LineWriter(std::ostream& output);

    void writeLine(std::initializer_list<std::string_view> pieces);
    void writeLine(std::string_view line) { writeLine({line}); }

    bool failed() const { return failed_; }

private:
    void put(std::string_view bytes);
    void handOver();
    void send(std::string_view bytes);

    std::ostream& output_;
    std::string pending_;
    bool failed_ = false;
};
