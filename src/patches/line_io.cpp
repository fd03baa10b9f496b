#include "patches/line_io.h"

#include "patches/drive_path.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <istream>
#include <ostream>

namespace {

// Bytes read from a configuration file at a time, and bytes of a result line
// gathered before they are handed to the file. Neither depends on the length
// of a line, so memory stays bounded by the longest line.
constexpr std::size_t readSize = std::size_t{64} * 1024;
constexpr std::size_t handOverSize = std::size_t{64} * 1024;

// A DOS text file ends at its first Ctrl-Z byte.
constexpr char endOfText = 0x1A;

// A result file as a stream buffer without a buffer of its own: every write
// goes to the file system at once, in one write for each whole line that the
// writer hands over, and nothing that failed to reach the file can slip into it
// later, when it is closed.
class ResultFile : public std::streambuf {
public:
    explicit ResultFile(const std::string& path) : file_(std::fopen(path.c_str(), "wb"))
    {
        if (file_ != nullptr) {
            std::setvbuf(file_, nullptr, _IONBF, 0);
        }
    }
    ~ResultFile() override
    {
        if (file_ != nullptr) {
            std::fclose(file_);
        }
    }
    ResultFile(const ResultFile&) = delete;
    ResultFile& operator=(const ResultFile&) = delete;

    bool isOpen() const { return file_ != nullptr; }

protected:
    std::streamsize xsputn(const char* bytes, std::streamsize count) override
    {
        if (file_ == nullptr) {
            return 0;
        }
        return static_cast<std::streamsize>(
            std::fwrite(bytes, 1, static_cast<std::size_t>(count), file_));
    }

    int_type overflow(int_type byte) override
    {
        if (traits_type::eq_int_type(byte, traits_type::eof())) {
            return traits_type::not_eof(byte);
        }
        const char c = traits_type::to_char_type(byte);
        return xsputn(&c, 1) == 1 ? byte : traits_type::eof();
    }

private:
    std::FILE* file_;
};

}  // namespace

LineReader::LineReader(std::istream& input) : input_(input), buffer_(readSize) {}

const std::string& LineReader::readLine()
{
    currentLine_.clear();
    while (!atEnd_) {
        if (next_ == filled_ && !refill()) {
            atEnd_ = true;
            break;
        }
        const char* begin = buffer_.data() + next_;
        const std::size_t available = filled_ - next_;
        const auto* lineFeed = static_cast<const char*>(std::memchr(begin, '\n', available));
        if (lineFeed == nullptr) {
            currentLine_.append(begin, available);
            next_ = filled_;
            continue;
        }
        const auto length = static_cast<std::size_t>(lineFeed - begin);
        currentLine_.append(begin, length);
        next_ += length + 1;
        // CR LF is one line end; a CR anywhere else belongs to the line.
        if (!currentLine_.empty() && currentLine_.back() == '\r') {
            currentLine_.pop_back();
        }
        break;
    }
    return currentLine_;
}

bool LineReader::refill()
{
    if (sourceDone_) {
        return false;
    }
    // istream::read turns a failing read into a stream state rather than an
    // exception; a read that fails ends the input like the end of the file.
    input_.read(buffer_.data(), static_cast<std::streamsize>(buffer_.size()));
    const auto got = static_cast<std::size_t>(input_.gcount());
    const void* stop = std::memchr(buffer_.data(), endOfText, got);
    filled_ = stop == nullptr
                  ? got
                  : static_cast<std::size_t>(static_cast<const char*>(stop) - buffer_.data());
    sourceDone_ = got == 0 || stop != nullptr;
    next_ = 0;
    return filled_ > 0;
}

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
    // state itself, and a line costs one hand-over and one flush.
    failed_ = failed_ || output_.rdbuf()->pubsync() == -1;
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

int patchConfigFile(const std::string& driveLetter, const PatchFiles& files, int resultWhenUnread,
                    const RewriteLines& rewrite)
{
    const std::string configPath = composePath(driveLetter, files.config);
    const std::string resultPath = composePath(driveLetter, files.result);

    // The configuration file is opened for writing too, though nothing is ever
    // written to it: a file that the user may not change is not patched, and
    // its result file is left empty. Binary mode keeps every byte, a final
    // Ctrl-Z included, in place; the reader applies the text conventions.
    std::fstream config(configPath, std::ios::in | std::ios::out | std::ios::binary);

    ResultFile resultFile(resultPath);
    std::ostream result(&resultFile);
    if (!resultFile.isOpen()) {
        result.setstate(std::ios::badbit);
    }

    if (!config.is_open()) {
        return resultWhenUnread;
    }
    return rewrite(config, result);
}
