#include "pair/file_pair.h"

#include "disk/drive_path.h"
#include "text/file_encoding.h"
#include "text/line_limit.h"
#include "text/utf16_streams.h"

#include <istream>
#include <optional>
#include <ostream>
#include <vector>

namespace {

// A configuration file as a stream buffer that reads it through the disk.
// Its first bytes can be looked at before they are read, to tell the file's
// encoding.
class ConfigFile : public std::streambuf {
public:
    ConfigFile(Disk& disk, File file) : disk_(disk), file_(file), buffer_(readSize) {}

    bool readFailed() const { return readFailed_; }

    // Up to `count` first bytes, fewer only in a shorter file, left unread.
    std::string_view peek(std::size_t count)
    {
        while (static_cast<std::size_t>(egptr() - gptr()) < count && !ended_) {
            const auto kept = static_cast<std::size_t>(egptr() - gptr());
            std::copy(gptr(), egptr(), buffer_.data());
            setg(buffer_.data(), buffer_.data(), buffer_.data() + kept);
            readMore(kept);
        }
        const auto available = static_cast<std::size_t>(egptr() - gptr());
        return {gptr(), std::min(available, count)};
    }

protected:
    int_type underflow() override
    {
        if (gptr() == egptr()) {
            setg(buffer_.data(), buffer_.data(), buffer_.data());
            readMore(0);
        }
        return gptr() == egptr() ? traits_type::eof() : traits_type::to_int_type(*gptr());
    }

private:
    // Bytes read at a time; a line of any length is read in pieces this big.
    static constexpr std::size_t readSize = std::size_t{64} * 1024;

    void readMore(std::size_t kept)
    {
        if (ended_) {
            return;
        }
        const std::ptrdiff_t got = disk_.read(file_, buffer_.data() + kept, buffer_.size() - kept);
        if (got <= 0) {
            // A read that fails ends the input like its end; the failure is
            // told apart afterwards.
            ended_ = true;
            readFailed_ = got < 0;
            return;
        }
        setg(buffer_.data(), buffer_.data(), buffer_.data() + kept + static_cast<std::size_t>(got));
    }

    Disk& disk_;
    File file_;
    std::vector<char> buffer_;
    bool ended_ = false;
    bool readFailed_ = false;
};

// A result file as a stream buffer without a buffer of its own: every write
// goes to the disk at once, in one write for each whole line that the writer
// hands over, so nothing that failed to reach the file can slip into it later.
class ResultFile : public std::streambuf {
public:
    ResultFile(Disk& disk, File file) : disk_(disk), file_(file) {}

protected:
    std::streamsize xsputn(const char* bytes, std::streamsize count) override
    {
        return disk_.write(file_, bytes, static_cast<std::size_t>(count)) ? count : 0;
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
    Disk& disk_;
    File file_;
};

// A stream on `buffer`, failed from the start when there is no file behind
// it, so that nothing is ever written to it.
class ResultStream : public std::ostream {
public:
    ResultStream(std::streambuf* buffer, bool fileOpen) : std::ostream(buffer)
    {
        if (!fileOpen) {
            setstate(std::ios::badbit);
        }
    }
};

// Where the files of a pair stand: the folders from the drive down, and the
// names of the two files in the last of them.
struct PairPlace {
    std::vector<std::string_view> folders;
    std::string_view configName;
    std::string_view resultName;
};

// Splits the fixed paths of a pair, each ":\" followed by folders and a name
// divided by backslashes.
PairPlace placeOf(const FilePair& files)
{
    PairPlace place;
    std::string_view rest = files.config.substr(2);
    for (std::size_t slash = rest.find('\\'); slash != std::string_view::npos;
         slash = rest.find('\\')) {
        place.folders.push_back(rest.substr(0, slash));
        rest.remove_prefix(slash + 1);
    }
    place.configName = rest;
    place.resultName = files.result.substr(files.result.rfind('\\') + 1);
    return place;
}

// The fixed path of the first `count` folders of a pair, as messages name it.
std::string folderPath(const PairPlace& place, std::size_t count)
{
    std::string path = ":";
    for (std::size_t at = 0; at < count; ++at) {
        path += '\\';
        path.append(place.folders[at]);
    }
    return path;
}

// The two names of a file pair, as the user is told them.
struct PairNames {
    std::string config;
    std::string result;
};

constexpr std::string_view folderIsLink =
    "this folder is a link, a junction or a mount point, or leads elsewhere: nothing below it "
    "is read or written; someone may have tampered with the installation";
constexpr std::string_view folderUnopenable = "this folder can't be opened: nothing below it is "
                                              "read or written";
constexpr std::string_view openFailed =
    "can't be opened for reading and writing (no permission, read-only, or locked by another "
    "program); its result file is empty";
constexpr std::string_view configIsLink =
    "is a symbolic link, not the file itself: it is not read, and its result file is empty; "
    "someone may have tampered with the installation";
constexpr std::string_view configIsFolder = "is a folder, not a file: its result file is empty";
constexpr std::string_view configIsNoFile =
    "is a FIFO, a device or a socket, not a file: it is not read, and its result file is empty";
constexpr std::string_view configHasOtherNames =
    "has other names too (a hard link): it is not read, and its result file is empty; someone "
    "may have tampered with the installation";
constexpr std::string_view readFailed =
    "reading it failed here, before its end; its result must not be applied";
constexpr std::string_view lineTooLong =
    "this line is longer than 128 MiB, which is more than the program holds: the result holds "
    "the file only up to the line before it and must not be applied";
constexpr std::string_view resultIsLink =
    "a symbolic link stands at the result file's name: it is left as it is and nothing is "
    "written; someone may have tampered with the installation";
constexpr std::string_view resultIsFolder =
    "a folder stands at the result file's name: it is left as it is and nothing is written";
constexpr std::string_view resultIsNoFile =
    "a FIFO, a device or a socket stands at the result file's name: it is left as it is and "
    "nothing is written";
constexpr std::string_view resultHasOtherNames =
    "the file at the result file's name has other names too (a hard link): it is left as it is "
    "and nothing is written; someone may have tampered with the installation";
constexpr std::string_view resultAppeared =
    "something appeared at the result file's name while it was being created: nothing is "
    "written; someone may be tampering with the installation";
constexpr std::string_view notCreated =
    "the result file can't be created or emptied (read-only, or no permission)";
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

std::string_view whyConfigFailed(DiskError error)
{
    switch (error) {
    case DiskError::link:
        return configIsLink;
    case DiskError::folder:
        return configIsFolder;
    case DiskError::notPlainFile:
        return configIsNoFile;
    case DiskError::otherNames:
        return configHasOtherNames;
    default:
        return openFailed;
    }
}

std::string_view whyResultFailed(DiskError error)
{
    switch (error) {
    case DiskError::link:
        return resultIsLink;
    case DiskError::folder:
        return resultIsFolder;
    case DiskError::notPlainFile:
        return resultIsNoFile;
    case DiskError::otherNames:
        return resultHasOtherNames;
    case DiskError::exists:
        return resultAppeared;
    default:
        return notCreated;
    }
}

// What a rewrite ended with, besides its refusals.
struct RewriteEnd {
    std::optional<Utf16Fault> fault;
    std::optional<std::size_t> overlongLine;
    // The line that the text had reached when it ended.
    std::size_t lastLine = 0;
    StreamFailures streamFailures;
};

// Adds the reports of a rewrite that ran: its refusals, the fault or the
// overlong line that ended its text early, and a failing read.
void reportRewrite(std::vector<FailureReport>& failures, const PairNames& names,
                   const Refusals& refusals, const RewriteEnd& end)
{
    // The line that ended the text early is told by what ended it.
    std::size_t endedAt = 0;
    if (end.fault) {
        endedAt = end.fault->lineNumber;
    } else if (end.overlongLine) {
        endedAt = *end.overlongLine;
    }
    for (const Refusal& refusal : refusals.list()) {
        if (endedAt != 0 && refusal.lineNumber >= endedAt) {
            break;
        }
        failures.push_back(
            {FileFailure::refused, names.config, refusal.lineNumber, std::string(refusal.reason)});
    }
    if (end.fault) {
        failures.push_back({FileFailure::refused, names.config, end.fault->lineNumber,
                            "not valid UTF-16 here (" + std::string(end.fault->what) +
                                "); the result holds the file only up to this point and must "
                                "not be applied"});
    }
    if (end.overlongLine) {
        failures.push_back(
            {FileFailure::refused, names.config, *end.overlongLine, std::string(lineTooLong)});
    }
    if (end.streamFailures.readFailed) {
        failures.push_back(
            {FileFailure::configUnreadable, names.config, end.lastLine, std::string(readFailed)});
    }
}

// Runs `rewrite` on the text of a configuration file, its lines bounded in
// length, and tells how it ended.
RewriteEnd rewriteText(std::streambuf& text, std::ostream& result, Refusals& refusals,
                       const RewriteLines& rewrite)
{
    LineLengthLimit limited(text);
    std::istream config(&limited);
    RewriteEnd end;
    end.streamFailures = rewriteStreams(config, result, refusals, rewrite);
    end.overlongLine = limited.overlongLine();
    end.lastLine = limited.lineNumber();
    return end;
}

// What a rewrite in a file's encoding gave besides its failures.
struct EncodedRewrite {
    FileEncoding encoding = FileEncoding::bytes;
    bool writeFailed = false;
};

// Rewrites an open configuration file into the result file in the
// configuration file's encoding, and adds what went wrong to `failures`.
// Tells the encoding, and whether a write failed.
EncodedRewrite rewriteInItsEncoding(ConfigFile& config, std::streambuf& resultFile, bool resultOpen,
                                    const PairNames& names, const RewriteLines& rewrite,
                                    std::vector<FailureReport>& failures)
{
    const FileEncoding encoding = encodingOf(config.peek(encodingPrefixSize));
    if (config.readFailed()) {
        failures.push_back(
            {FileFailure::configUnreadable, names.config, 0, std::string(readFailed)});
        return {encoding, false};
    }

    Refusals refusals;
    switch (encoding) {
    case FileEncoding::bytes: {
        ResultStream result(&resultFile, resultOpen);
        RewriteEnd end = rewriteText(config, result, refusals, rewrite);
        end.streamFailures.readFailed = config.readFailed();
        reportRewrite(failures, names, refusals, end);
        return {encoding, end.streamFailures.writeFailed};
    }
    case FileEncoding::utf16LittleEndian:
    case FileEncoding::utf16BigEndian: {
        const ByteOrder order = encoding == FileEncoding::utf16LittleEndian
                                    ? ByteOrder::littleEndian
                                    : ByteOrder::bigEndian;
        for (std::size_t skipped = 0; skipped < utf16MarkOf(order).size(); ++skipped) {
            config.sbumpc();
        }
        Utf16Decoder decoder(config, order);
        Utf16Encoder encoder(resultFile, order);
        ResultStream result(&encoder, resultOpen);
        RewriteEnd end = rewriteText(decoder, result, refusals, rewrite);
        end.fault = decoder.fault();
        end.streamFailures.readFailed = config.readFailed();
        reportRewrite(failures, names, refusals, end);
        if (encoder.replacedInvalid()) {
            failures.push_back({FileFailure::refused, names.config, 0, std::string(valueNotUtf8)});
        }
        return {encoding, end.streamFailures.writeFailed};
    }
    case FileEncoding::utf32:
        failures.push_back({FileFailure::refused, names.config, 0, std::string(utf32Refused)});
        return {encoding, false};
    case FileEncoding::utf16WithoutMark:
        failures.push_back(
            {FileFailure::refused, names.config, 0, std::string(unmarkedUtf16Refused)});
        return {encoding, false};
    }
    return {encoding, false};
}

// The folder that holds the files of a pair, opened from the drive down. A
// folder on the way that is missing, or is no folder, means that the pair is
// not installed; one that is a link, or can't be opened, fails the pair.
struct FolderOnTheWay {
    std::optional<Folder> folder;
    std::optional<FailureReport> failure;
};

FolderOnTheWay walkDown(Disk& disk, char letter, const PairPlace& place)
{
    const Opened<Folder> root = disk.openRoot(*composePath(letter, ":\\"));
    if (!root.ok()) {
        return {};
    }
    Folder folder = root.handle;
    for (std::size_t depth = 0; depth < place.folders.size(); ++depth) {
        const Opened<Folder> below = disk.openFolder(folder, place.folders[depth]);
        if (below.error == DiskError::missing || below.error == DiskError::notFolder) {
            return {};
        }
        if (!below.ok()) {
            return {std::nullopt,
                    FailureReport{FileFailure::configUnreadable,
                                  namedPath(letter, folderPath(place, depth + 1)), 0,
                                  std::string(below.error == DiskError::link ? folderIsLink
                                                                             : folderUnopenable)}};
        }
        folder = below.handle;
    }
    return {folder, std::nullopt};
}

}  // namespace

std::string firstFolderOf(const FilePair& files)
{
    return folderPath(placeOf(files), 1);
}

StreamFailures rewriteStreams(std::istream& config, std::ostream& result, Refusals& refusals,
                              const RewriteLines& rewrite)
{
    // A failing read ends the input like its end and leaves the stream bad; a
    // failing write leaves the result stream bad, which it was not before.
    const bool resultWasGood = result.good();
    rewrite(config, result, refusals);
    return {config.bad(), resultWasGood && result.bad()};
}

FilePairOutcome rewriteFilePair(const Installation& installation, const FilePair& files,
                                const RewriteLines& rewrite)
{
    Disk& disk = installation.disk;
    const DriveLetter drive = installation.drive;
    if (!drive) {
        return {};
    }
    const PairPlace place = placeOf(files);
    const PairNames names{namedPath(*drive, files.config), namedPath(*drive, files.result)};

    FilePairOutcome outcome;
    const FolderOnTheWay way = walkDown(disk, *drive, place);
    if (way.failure) {
        outcome.configFound = true;
        outcome.failures.push_back(*way.failure);
        return outcome;
    }
    if (!way.folder) {
        return outcome;
    }
    const Folder folder = *way.folder;

    // The configuration file is opened for writing too, though nothing is ever
    // written to it: a file that the user may not change is not patched, and
    // its result file is left empty.
    const Opened<File> config = disk.openConfig(folder, place.configName);
    outcome.configFound = config.error != DiskError::missing;
    if (!config.ok() && outcome.configFound) {
        outcome.failures.push_back({FileFailure::configUnreadable, names.config, 0,
                                    std::string(whyConfigFailed(config.error))});
    }

    if (!config.ok() && !installation.resultsWithoutConfig) {
        return outcome;
    }
    const Opened<File> result = disk.openResult(folder, place.resultName, config.handle);
    EncodedRewrite rewritten;
    if (config.ok()) {
        ConfigFile configFile(disk, config.handle);
        ResultFile resultFile(disk, result.handle);
        rewritten = rewriteInItsEncoding(configFile, resultFile, result.ok(), names, rewrite,
                                         outcome.failures);
    }
    const bool writeFailed = rewritten.writeFailed;
    if (!result.ok()) {
        outcome.failures.push_back({FileFailure::resultNotCreated, names.result, 0,
                                    std::string(whyResultFailed(result.error))});
    } else if (writeFailed) {
        outcome.failures.push_back(
            {FileFailure::resultNotWritten, names.result, 0, std::string(notWritten)});
    }

    if (config.ok() && result.ok()) {
        outcome.open = OpenPair{folder,
                                config.handle,
                                result.handle,
                                rewritten.encoding,
                                std::string(place.configName),
                                std::string(place.resultName),
                                names.config,
                                names.result};
    } else {
        if (config.ok()) {
            disk.close(config.handle);
        }
        if (result.ok() && !disk.close(result.handle) && !writeFailed) {
            outcome.failures.push_back(
                {FileFailure::resultNotWritten, names.result, 0, std::string(notWritten)});
        }
    }

    // A part of the installation that is not there is nothing to patch, so
    // nothing about its files is a failure.
    if (!outcome.configFound) {
        outcome.failures.clear();
    }
    return outcome;
}

void closeFilePair(Disk& disk, FilePairOutcome& outcome)
{
    if (!outcome.open) {
        return;
    }
    disk.close(outcome.open->config);
    const bool closed = disk.close(outcome.open->result);
    const bool alreadyTold = !outcome.failures.empty() &&
                             outcome.failures.back().failure == FileFailure::resultNotWritten;
    if (!closed && !alreadyTold) {
        // A result file may report at closing that bytes did not reach it,
        // though every line was written as it came.
        outcome.failures.push_back(
            {FileFailure::resultNotWritten, outcome.open->namedResult, 0, std::string(notWritten)});
    }
    outcome.open.reset();
}
