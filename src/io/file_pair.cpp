#include "file_pair.h"

#include "drive_path.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <istream>
#include <ostream>
#include <system_error>

namespace {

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
    ~ResultFile() override { close(); }
    ResultFile(const ResultFile&) = delete;
    ResultFile& operator=(const ResultFile&) = delete;

    bool isOpen() const { return file_ != nullptr; }

    // Closes the file; false when the file system reports that it failed.
    bool close()
    {
        std::FILE* file = file_;
        file_ = nullptr;
        return file == nullptr || std::fclose(file) == 0;
    }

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

// Whether nothing at all is at `path`: no such file, a folder on the way that
// is missing or is no folder, or no path at all.
bool nothingAt(const std::string& path)
{
    std::error_code error;
    return std::filesystem::status(path, error).type() == std::filesystem::file_type::not_found;
}

}  // namespace

RewriteOutcome rewriteStreams(std::istream& config, std::ostream& result,
                              const RewriteLines& rewrite)
{
    // A failing read ends the input like its end and leaves the stream bad; a
    // failing write leaves the result stream bad, which it was not before.
    const bool resultWasGood = result.good();
    const int rewriteResult = rewrite(config, result);
    FileFailure failure = FileFailure::none;
    if (config.bad()) {
        failure = FileFailure::configUnreadable;
    }
    if (resultWasGood && result.bad()) {
        failure = FileFailure::resultNotWritten;
    }
    return {rewriteResult, failure};
}

RewriteOutcome rewriteFilePair(const std::string& driveLetter, const FilePair& files,
                               int resultWhenUnread, const RewriteLines& rewrite)
{
    const std::string configPath = composePath(driveLetter, files.config);
    const std::string resultPath = composePath(driveLetter, files.result);

    // The configuration file is opened for writing too, though nothing is ever
    // written to it: a file that the user may not change is not patched, and
    // its result file is left empty. Binary mode keeps every byte, a final
    // Ctrl-Z included, in place; the reader applies the text conventions.
    std::fstream config(configPath, std::ios::in | std::ios::out | std::ios::binary);
    const bool configMissing = !config.is_open() && nothingAt(configPath);

    ResultFile resultFile(resultPath);
    std::ostream result(&resultFile);
    if (!resultFile.isOpen()) {
        result.setstate(std::ios::badbit);
    }

    RewriteOutcome outcome{resultWhenUnread, FileFailure::none};
    if (config.is_open()) {
        outcome = rewriteStreams(config, result, rewrite);
    } else if (!configMissing) {
        outcome.failure = FileFailure::configUnreadable;
    }
    // A result file that did open may still report at closing that bytes did
    // not reach it, though every line was flushed as it was written.
    if (!resultFile.isOpen()) {
        outcome.failure = std::max(outcome.failure, FileFailure::resultNotCreated);
    } else if (!resultFile.close()) {
        outcome.failure = std::max(outcome.failure, FileFailure::resultNotWritten);
    }

    // A part of the installation that is not there is nothing to patch, so
    // nothing about its files is a failure.
    if (configMissing) {
        outcome.failure = FileFailure::none;
    }
    return outcome;
}
