#include "file_pair.h"

#include "drive_path.h"

#include <cstdio>
#include <fstream>
#include <ostream>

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

int rewriteFilePair(const std::string& driveLetter, const FilePair& files, int resultWhenUnread,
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
