#include "file_pair.h"

#include "drive_path.h"
#include "file_encoding.h"
#include "utf16_streams.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <istream>
#include <optional>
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

// A stream on `buffer`, failed from the start when the file behind it did not
// open, so that nothing is ever written to it.
class ResultStream : public std::ostream {
public:
    ResultStream(std::streambuf* buffer, bool fileOpen) : std::ostream(buffer)
    {
        if (!fileOpen) {
            setstate(std::ios::badbit);
        }
    }
};

// The two names of a file pair, as the user is told them.
struct PairNames {
    std::string config;
    std::string result;
};

constexpr std::string_view openFailed =
    "can't be opened for reading and writing (a folder in its place, no permission, "
    "read-only, or locked by another program); its result file is empty";
constexpr std::string_view readFailed =
    "reading it failed before its end; its result must not be applied";
constexpr std::string_view notCreated =
    "the result file can't be created or emptied (read-only, or a folder in its place)";
constexpr std::string_view notWritten =
    "writing the result file failed (a full disk?); it holds only part of its result";
constexpr std::string_view utf32Refused =
    "the file is in UTF-32, which can't be patched: save it as UTF-8 or UTF-16; its result "
    "file is left empty";
constexpr std::string_view unmarkedUtf16Refused =
    "the file is in UTF-16 without a byte-order mark, which can't be patched safely: save it "
    "with its mark, or as UTF-8; its result file is left empty";
constexpr std::string_view valueNotUtf8 =
    "a value from the command line is not UTF-8, so it can't be written into this UTF-16 "
    "file; its result must not be applied";

// Adds the reports of a rewrite that ran: its refusals, the fault that ended
// a UTF-16 text early, and a failing read or write.
void reportRewrite(std::vector<FailureReport>& failures, const PairNames& names,
                   const Refusals& refusals, const std::optional<Utf16Fault>& fault,
                   const StreamFailures& streamFailures)
{
    for (const Refusal& refusal : refusals.list()) {
        // The line that an invalid code unit cuts short is told by the fault.
        if (fault && refusal.lineNumber >= fault->lineNumber) {
            break;
        }
        failures.push_back(
            {FileFailure::refused, names.config, refusal.lineNumber, std::string(refusal.reason)});
    }
    if (fault) {
        failures.push_back({FileFailure::refused, names.config, fault->lineNumber,
                            "not valid UTF-16 here (" + std::string(fault->what) +
                                "); the result holds the file only up to this point and must "
                                "not be applied"});
    }
    if (streamFailures.readFailed) {
        failures.push_back(
            {FileFailure::configUnreadable, names.config, 0, std::string(readFailed)});
    }
}

// Rewrites an open configuration file into the result file in the
// configuration file's encoding, and adds what went wrong to `failures`.
// Tells whether a write failed; that is left to the caller, which learns of a
// failure when it closes the result file too.
bool rewriteInItsEncoding(std::fstream& config, std::streambuf& resultFile, bool resultOpen,
                          const PairNames& names, const RewriteLines& rewrite,
                          std::vector<FailureReport>& failures)
{
    std::string firstBytes(encodingPrefixSize, '\0');
    config.read(firstBytes.data(), static_cast<std::streamsize>(firstBytes.size()));
    firstBytes.resize(static_cast<std::size_t>(config.gcount()));
    if (config.bad()) {
        failures.push_back(
            {FileFailure::configUnreadable, names.config, 0, std::string(readFailed)});
        return false;
    }
    config.clear();

    Refusals refusals;
    const FileEncoding encoding = encodingOf(firstBytes);
    switch (encoding) {
    case FileEncoding::bytes: {
        config.seekg(0);
        ResultStream result(&resultFile, resultOpen);
        const StreamFailures streamFailures = rewriteStreams(config, result, refusals, rewrite);
        reportRewrite(failures, names, refusals, std::nullopt, streamFailures);
        return streamFailures.writeFailed;
    }
    case FileEncoding::utf16LittleEndian:
    case FileEncoding::utf16BigEndian: {
        const ByteOrder order = encoding == FileEncoding::utf16LittleEndian
                                    ? ByteOrder::littleEndian
                                    : ByteOrder::bigEndian;
        config.seekg(static_cast<std::streamoff>(utf16MarkOf(order).size()));
        Utf16Decoder decoder(*config.rdbuf(), order);
        std::istream text(&decoder);
        Utf16Encoder encoder(resultFile, order);
        ResultStream result(&encoder, resultOpen);
        const StreamFailures streamFailures = rewriteStreams(text, result, refusals, rewrite);
        reportRewrite(failures, names, refusals, decoder.fault(), streamFailures);
        if (encoder.replacedInvalid()) {
            failures.push_back({FileFailure::refused, names.config, 0, std::string(valueNotUtf8)});
        }
        return streamFailures.writeFailed;
    }
    case FileEncoding::utf32:
        failures.push_back({FileFailure::refused, names.config, 0, std::string(utf32Refused)});
        return false;
    case FileEncoding::utf16WithoutMark:
        failures.push_back(
            {FileFailure::refused, names.config, 0, std::string(unmarkedUtf16Refused)});
        return false;
    }
    return false;
}

}  // namespace

StreamFailures rewriteStreams(std::istream& config, std::ostream& result, Refusals& refusals,
                              const RewriteLines& rewrite)
{
    // A failing read ends the input like its end and leaves the stream bad; a
    // failing write leaves the result stream bad, which it was not before.
    const bool resultWasGood = result.good();
    rewrite(config, result, refusals);
    return {config.bad(), resultWasGood && result.bad()};
}

FilePairOutcome rewriteFilePair(DriveLetter drive, const FilePair& files,
                                const RewriteLines& rewrite)
{
    if (!drive) {
        return {};
    }
    const std::string configPath = *composePath(drive, files.config);
    const std::string resultPath = *composePath(drive, files.result);
    const PairNames names{namedPath(*drive, files.config), namedPath(*drive, files.result)};

    // The configuration file is opened for writing too, though nothing is ever
    // written to it: a file that the user may not change is not patched, and
    // its result file is left empty. Binary mode keeps every byte, a final
    // Ctrl-Z included, in place; the reader applies the text conventions.
    std::fstream config(configPath, std::ios::in | std::ios::out | std::ios::binary);
    FilePairOutcome outcome;
    outcome.configFound = config.is_open() || !nothingAt(configPath);

    ResultFile resultFile(resultPath);
    bool writeFailed = false;
    if (config.is_open()) {
        writeFailed = rewriteInItsEncoding(config, resultFile, resultFile.isOpen(), names, rewrite,
                                           outcome.failures);
    } else if (outcome.configFound) {
        outcome.failures.push_back(
            {FileFailure::configUnreadable, names.config, 0, std::string(openFailed)});
    }
    // A result file that did open may still report at closing that bytes did
    // not reach it, though every line was flushed as it was written.
    if (!resultFile.isOpen()) {
        outcome.failures.push_back(
            {FileFailure::resultNotCreated, names.result, 0, std::string(notCreated)});
    } else if (!resultFile.close() || writeFailed) {
        outcome.failures.push_back(
            {FileFailure::resultNotWritten, names.result, 0, std::string(notWritten)});
    }

    // A part of the installation that is not there is nothing to patch, so
    // nothing about its files is a failure.
    if (!outcome.configFound) {
        outcome.failures.clear();
    }
    return outcome;
}
