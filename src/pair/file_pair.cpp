#include "pair/file_pair.h"

#include "report/messages.h"
#include "text/encoded_text.h"
#include "text/line_reader.h"

#include <cstdint>
#include <functional>
#include <istream>
#include <ostream>
#include <utility>
#include <vector>

namespace {

// A result file as a stream buffer without a buffer of its own: every write
// goes to the disk at once, in one write for each whole line that the writer
// hands over, so nothing that failed to reach the file can slip into it later.
class ResultFile : public std::streambuf {
public:
    // `open`, when given, is called before the first byte is written, and
    // tells whether `file` is then open to be written.
    explicit ResultFile(FileHandle& file, std::function<bool()> open = {})
        : file_(file), open_(std::move(open))
    {
    }

    bool writeFailed() const { return writeFailed_; }

protected:
    std::streamsize xsputn(const char* bytes, std::streamsize count) override
    {
        if (open_ && !std::exchange(open_, nullptr)()) {
            writeFailed_ = true;
            return 0;
        }
        if (file_.write(bytes, static_cast<std::size_t>(count)) != DiskError::none) {
            writeFailed_ = true;
            return 0;
        }
        return count;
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
    FileHandle& file_;
    std::function<bool()> open_;
    bool writeFailed_ = false;
};

// Where the files of a pair stand: the folders from the drive down, and the
// names of the two files in the last of them.
struct PairWay {
    std::vector<std::string_view> folders;
    std::string_view configName;
    std::string_view resultName;
};

PairWay wayOf(const PairPlace& place)
{
    PairWay way;
    std::string_view rest = place.config.substr(2);
    for (std::size_t slash = rest.find('\\'); slash != std::string_view::npos;
         slash = rest.find('\\')) {
        way.folders.push_back(rest.substr(0, slash));
        rest.remove_prefix(slash + 1);
    }
    way.configName = rest;
    way.resultName = nameInFolder(place.result);
    return way;
}

// The fixed path of the first `count` folders of a pair's way.
std::string folderPath(const PairWay& way, std::size_t count)
{
    std::string path = ":";
    for (std::size_t at = 0; at < count; ++at) {
        path += '\\';
        path.append(way.folders[at]);
    }
    return path;
}

Wording whyConfigFailed(DiskError error)
{
    switch (error) {
    case DiskError::link:
        return message::configIsLink;
    case DiskError::folder:
        return message::configIsFolder;
    case DiskError::notPlainFile:
        return message::configIsNoFile;
    case DiskError::otherNames:
        return message::configHasOtherNames;
    default:
        return message::openFailed;
    }
}

std::string_view whyResultFailed(DiskError error)
{
    switch (error) {
    case DiskError::link:
        return message::resultIsLink;
    case DiskError::folder:
        return message::resultIsFolder;
    case DiskError::notPlainFile:
        return message::resultIsNoFile;
    case DiskError::otherNames:
        return message::resultHasOtherNames;
    case DiskError::exists:
        return message::resultAppeared;
    default:
        return message::notCreated;
    }
}

// A stream on `buffer`, failed from the start when there is no file behind
// it, so that nothing is ever written to it.
class ResultStream : public std::ostream {
public:
    ResultStream(std::streambuf& buffer, bool fileOpen) : std::ostream(&buffer)
    {
        if (!fileOpen) {
            setstate(std::ios::badbit);
        }
    }
};

// How the text of a configuration file ended, besides its end.
struct TextEnd {
    std::optional<Utf16Fault> fault;
    std::optional<std::size_t> overlongLine;
    // The line that the text had reached when it ended.
    std::size_t lastLine = 0;
    bool readFailed = false;
    bool replacedInvalid = false;
    // The bytes after the Ctrl-Z that ended the text, in the last line, when
    // they are not all Ctrl-Z.
    std::optional<std::uintmax_t> lostAfterEnd;
};

std::string endOfTextFailure(std::uintmax_t lost)
{
    return std::string(message::endOfTextHere) + std::to_string(lost) +
           std::string(lost == 1 ? message::endOfTextByteLost : message::endOfTextBytesLost);
}

// A refusal of the file at `line` in `what`, after which its result must not
// be applied.
Failure refusalAt(const std::string& namedConfig, std::size_t line, std::string what)
{
    return {FailureKind::refused, namedConfig, line, std::move(what), ResultFate::notPutInPlace};
}

// Tells the refusals of a rewrite, and what ended its text early. A refusal
// of a line at or after the one that ended the text is told by what ended it.
void reportRewrite(const std::string& namedConfig, const Refusals& refusals, const TextEnd& end,
                   Failures& failures)
{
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
            refusalAt(namedConfig, refusal.lineNumber,
                      std::string(refusal.reason) + std::string(message::lineRefused)));
    }
    if (end.fault) {
        failures.push_back(refusalAt(namedConfig, end.fault->lineNumber,
                                     std::string(message::notUtf16Here) +
                                         std::string(message::utf16FaultOf(end.fault->kind)) +
                                         std::string(message::notUtf16HereEnd)));
    }
    if (end.overlongLine) {
        failures.push_back(refusalAt(namedConfig, *end.overlongLine,
                                     std::string(message::lineLongerThan) +
                                         std::to_string(lineLimit / (std::size_t{1024} * 1024)) +
                                         std::string(message::lineTooLong)));
    }
    if (end.lostAfterEnd) {
        failures.push_back(
            refusalAt(namedConfig, end.lastLine, endOfTextFailure(*end.lostAfterEnd)));
    }
    if (end.readFailed) {
        failures.push_back(
            failureOf(FailureKind::unreadable, namedConfig, end.lastLine, message::readFailed));
    }
    if (end.replacedInvalid) {
        failures.push_back(failureOf(FailureKind::refused, namedConfig, 0, message::valueNotUtf8));
    }
}

// The refusal of a file in an encoding that is not patched; none for one
// that is.
std::optional<Wording> encodingRefused(FileEncoding encoding)
{
    switch (encoding) {
    case FileEncoding::utf32:
        return message::utf32Refused;
    case FileEncoding::utf16WithoutMark:
        return message::unmarkedUtf16Refused;
    default:
        return std::nullopt;
    }
}

}  // namespace

std::string_view nameInFolder(std::string_view path)
{
    return path.substr(path.rfind('\\') + 1);
}

std::string_view folderOfPath(std::string_view path)
{
    return path.substr(0, path.rfind('\\'));
}

std::string firstFolderOf(const PairPlace& place)
{
    return folderPath(wayOf(place), 1);
}

FirstFolder openFirstFolder(Disk& disk, DriveLetter drive, const PairPlace& place)
{
    FirstFolder first;
    if (!drive) {
        return first;
    }
    const std::string path = firstFolderOf(place);
    first.named = namedPath(*drive, path);
    const Opened<Folder> root = disk.openRoot(*composePath(*drive, ":\\"));
    if (!root.ok()) {
        return first;
    }
    // ":\Inetpub": the folder's name after ":\".
    const Opened<Folder> folder = disk.openFolder(root.handle, path.substr(2));
    first.error = folder.error;
    if (folder.ok()) {
        first.folder = folder.handle;
    }
    return first;
}

FolderOnTheWay openFolderOf(Disk& disk, const FirstFolder& first, const PairPlace& place)
{
    const PairWay way = wayOf(place);
    FolderOnTheWay onTheWay;
    // The first folder was opened with the lock; the walk goes on below it.
    DiskError error = first.error;
    // How many folders of the way are open.
    std::size_t depth = 0;
    if (first.folder) {
        Folder folder = *first.folder;
        for (depth = 1; depth < way.folders.size(); ++depth) {
            const Opened<Folder> below = disk.openFolder(folder, way.folders[depth]);
            if (!below.ok()) {
                error = below.error;
                break;
            }
            folder = below.handle;
        }
        if (depth == way.folders.size()) {
            onTheWay.folder = folder;
            return onTheWay;
        }
    }
    if (error != DiskError::missing && error != DiskError::notFolder) {
        onTheWay.error = error;
        onTheWay.failedAt = folderPath(way, depth + 1);
    }
    return onTheWay;
}

FilePair::FilePair(Disk& disk, Folder folder, FileHandle config, Opened<FileHandle> result,
                   const PairPlace& place, char drive)
    : disk_(&disk), place_(place), folder_(folder), config_(std::move(config)),
      result_(std::move(result.handle)), resultError_(result.error),
      namedConfig_(namedPath(drive, place.config)), namedResult_(namedPath(drive, place.result))
{
    const PairWay way = wayOf(place);
    configName_ = way.configName;
    resultName_ = way.resultName;
}

LineRewrite FilePair::rewrite(const LineMachine& machine, int unread, Failures& failures)
{
    LineRewrite rewritten = rewriteText(machine, unread, failures);
    if (resultError_ != DiskError::none) {
        failures.push_back(
            {FailureKind::notCreated, namedResult_, 0, std::string(whyResultFailed(resultError_))});
        rewritten.outcome = RewriteOutcome::failed;
    }
    return rewritten;
}

LineRewrite FilePair::rewriteText(const LineMachine& machine, int unread, Failures& failures)
{
    const ByteSource source = bytesOf(config_);
    SourceBuffer file(source);
    encoding_ = encodingOf(file.peek(encodingPrefixSize));
    if (file.readFailed()) {
        failures.push_back(
            failureOf(FailureKind::unreadable, namedConfig_, 0, message::readFailed));
        return {RewriteOutcome::failed, unread};
    }
    if (const std::optional<Wording> refusal = encodingRefused(encoding_)) {
        failures.push_back(failureOf(FailureKind::refused, namedConfig_, 0, *refusal));
        return {RewriteOutcome::failed, unread};
    }

    DecodedText decoded(file, encoding_);
    std::istream text(&decoded.text());
    LineReader reader(text);
    ResultFile resultFile(result_);
    EncodedText encoded(resultFile, encoding_);
    ResultStream resultStream(encoded.text(), result_.isOpen());
    Refusals refusals;
    const int result = machine(reader, resultStream, refusals);

    writeFailed_ = resultFile.writeFailed();
    TextEnd end{decoded.fault(), reader.overlongLine(),     reader.lineNumber(),
                false,           encoded.replacedInvalid(), std::nullopt};
    if (!end.fault && !end.overlongLine) {
        // Bytes after a Ctrl-Z would be lost to the result: the file is read
        // on to tell how many.
        end.lostAfterEnd = decoded.lostAfterEnd();
    }
    end.readFailed = file.readFailed();
    reportRewrite(namedConfig_, refusals, end, failures);
    const bool textWhole = !end.fault && !end.overlongLine && !end.readFailed &&
                           !end.replacedInvalid && !end.lostAfterEnd;
    if (writeFailed_) {
        failures.push_back(
            failureOf(FailureKind::writeFailed, namedResult_, 0, message::notWritten));
    }
    if (!textWhole || writeFailed_) {
        return {RewriteOutcome::failed, result};
    }
    return {refusals.empty() ? RewriteOutcome::served : RewriteOutcome::refusedForItsLayout,
            result};
}

int FilePair::rewriteWhole(const WholeRewrite& rewrite, Failures& failures)
{
    // The result file is written anew: emptied when the first byte comes, by
    // opening it again. Windows empties no file that is open: it is closed
    // first.
    DiskError openError = DiskError::none;
    ResultFile fresh(result_, [this, &openError] {
        result_.close();
        Opened<FileHandle> again = disk_->openResult(folder_, resultName_, config_.file());
        openError = again.error;
        result_ = std::move(again.handle);
        return again.ok();
    });
    std::ostream result(&fresh);
    const int patched = rewrite([this] { return configBytes(); }, encoding_, result, failures);
    if (openError != DiskError::none) {
        failures.push_back(
            {FailureKind::notCreated, namedResult_, 0, std::string(whyResultFailed(openError))});
    } else if (fresh.writeFailed()) {
        writeFailed_ = true;
        failures.push_back(
            failureOf(FailureKind::writeFailed, namedResult_, 0, message::notWritten));
    }
    return patched;
}

void FilePair::close(Failures& failures)
{
    config_.close();
    const bool wasOpen = result_.isOpen();
    if (wasOpen && result_.close() != DiskError::none && !writeFailed_) {
        // A result file may report at closing that bytes did not reach it,
        // though every line was written as it came.
        failures.push_back(
            failureOf(FailureKind::writeFailed, namedResult_, 0, message::notWritten));
    }
}

ByteSource FilePair::bytesOf(FileHandle& file)
{
    return [&file, at = std::uint64_t{0}](char* bytes, std::size_t size) mutable -> std::ptrdiff_t {
        std::size_t got = 0;
        if (file.readAt(at, bytes, size, got) != DiskError::none) {
            return -1;
        }
        at += got;
        return static_cast<std::ptrdiff_t>(got);
    };
}

PairOpening openPair(const Installation& installation, const PairPlace& place)
{
    PairOpening opening;
    if (!installation.drive) {
        return opening;
    }
    Disk& disk = installation.disk;
    const char drive = *installation.drive;
    const PairWay way = wayOf(place);
    const FolderOnTheWay folder = openFolderOf(disk, installation.first, place);
    if (folder.error != DiskError::none) {
        opening.configFound = true;
        const std::string_view why =
            folder.error == DiskError::link ? message::folderIsLink : message::folderUnopenable;
        opening.failures.push_back(
            {FailureKind::unreadable, namedPath(drive, folder.failedAt), 0, std::string(why)});
        return opening;
    }
    if (!folder.folder) {
        return opening;
    }

    // The configuration file is opened for writing too, though nothing is ever
    // written to it: a file that the user may not change is not patched, and
    // its result file is left empty.
    Opened<FileHandle> config = disk.openConfig(*folder.folder, way.configName);
    opening.configFound = config.error != DiskError::missing;
    if (!config.ok() && opening.configFound) {
        opening.failures.push_back(failureOf(FailureKind::unreadable,
                                             namedPath(drive, place.config), 0,
                                             whyConfigFailed(config.error)));
    }
    if (!config.ok() && !installation.resultsWithoutConfig) {
        return opening;
    }
    Opened<FileHandle> result =
        disk.openResult(*folder.folder, way.resultName, config.handle.file());
    if (config.ok()) {
        // A result that can't be created is told after what the rewrite
        // finds in its configuration file.
        opening.pair.emplace(disk, *folder.folder, std::move(config.handle), std::move(result),
                             place, drive);
        return opening;
    }
    if (!result.ok()) {
        opening.failures.push_back({FailureKind::notCreated, namedPath(drive, place.result), 0,
                                    std::string(whyResultFailed(result.error))});
    } else if (result.handle.close() != DiskError::none) {
        opening.failures.push_back(failureOf(
            FailureKind::writeFailed, namedPath(drive, place.result), 0, message::notWritten));
    }
    // A part of the installation that is not there is nothing to patch, so
    // nothing about its files is a failure.
    if (!opening.configFound) {
        opening.failures.clear();
    }
    return opening;
}
