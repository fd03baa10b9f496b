#include "text/line_writer.h"

#include "text/chunk.h"

#include <ostream>

namespace {

// Bytes of a result line gathered before they are handed to the file.
constexpr std::size_t handOverSize = chunkSize;

}  // namespace

LineWriter::LineWriter(std::ostream& output) : output_(output), failed_(!output)
{
    pending_.reserve(handOverSize);
}

void LineWriter::writeLine(std::initializer_list<std::string_view> pieces)
{
    if (failed_) {
        return;
    }
    for (const std::string_view piece : pieces) {
        put(piece);
    }
    pending_.append("\r\n");
    handOver();
    // The writer talks to the stream buffer directly: it keeps the failed
    // state itself, and a line costs one hand-over and one flush. The stream
    // is told too, so that whoever opened it learns of the failure.
    failed_ = failed_ || output_.rdbuf()->pubsync() == -1;
    if (failed_) {
        output_.setstate(std::ios::badbit);
    }
}

// Appends bytes to the line being written, each LF as CR LF. A long run of
// bytes goes straight to the stream instead of being gathered.
void LineWriter::put(std::string_view bytes)
{
    while (!bytes.empty() && !failed_) {
        const std::size_t lineFeed = bytes.find('\n');
        const std::string_view plain = bytes.substr(0, lineFeed);
        if (pending_.size() + plain.size() > handOverSize) {
            handOver();
        }
        if (plain.size() > handOverSize) {
            send(plain);
        } else {
            pending_.append(plain);
        }
        if (lineFeed == std::string_view::npos) {
            break;
        }
        pending_.append("\r\n");
        bytes.remove_prefix(lineFeed + 1);
    }
}

void LineWriter::handOver()
{
    send(pending_);
    pending_.clear();
}

void LineWriter::send(std::string_view bytes)
{
    if (!failed_ && !bytes.empty()) {
        const auto size = static_cast<std::streamsize>(bytes.size());
        failed_ = output_.rdbuf()->sputn(bytes.data(), size) != size;
    }
}
