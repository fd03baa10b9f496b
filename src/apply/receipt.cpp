/*
 * Turns a receipt into text and back, and keeps the one receipt file in the held folder.
 * `receiptText` writes a header, four release lines and then one group of three lines per file,
 * and `readReceiptText` accepts only that layout, naming each known configuration file at most
 * once. `ReceiptPlace` does nothing, or fails, when it holds no folder. `write` calls `remove`
 * before it creates a file under the temporary name and renames it over the receipt, so an earlier
 * receipt is gone before a new one exists.
 */
#include "apply/receipt.h"

#include "apply/journal.h"
#include "report/messages.h"

#include <charconv>

namespace {

// readReceiptText compares the first line with this exactly, so changing it makes every receipt
// already written unreadable.
constexpr std::string_view header = "confpatch receipt 1";

// The longest receipt that is read: three files take well under a KiB.
constexpr std::size_t longestReceipt = std::size_t{64} * 1024;

// The keys of the release words, in the order they stand.
constexpr std::string_view editionKey = "edition";
constexpr std::string_view languagesKey = "languages";
constexpr std::string_view defaultKey = "default";
constexpr std::string_view versionKey = "version";

std::string digestLine(std::string_view key, const FileDigest& file)
{
    // For key "original", size 1234 and a digest, this gives "original 1234 " followed by the
    // digest's hex and a newline, which readDigest reads back.
    return std::string(key) + " " + std::to_string(file.size) + " " + hexOf(file.digest) + "\n";
}

// Reads "KEY VALUE" into `value`: the rest of the line after the key.
bool readWord(std::string_view line, std::string_view key, std::string& value)
{
    // The line must be longer than the key, with a space right after it: "versionx 1" and
    // "version" fail, "version 2.1.4" gives "2.1.4", and "version " gives an empty value.
    if (line.size() <= key.size() || line.substr(0, key.size()) != key || line[key.size()] != ' ') {
        return false;
    }
    value = std::string(line.substr(key.size() + 1));
    return true;
}

// Reads "KEY SIZE HEX" into `file`.
bool readDigest(std::string_view line, std::string_view key, FileDigest& file)
{
    std::string rest;
    if (!readWord(line, key, rest)) {
        return false;
    }
    // A space at index 0 means an empty size field; "12 ab" splits at index 2 into size "12" and
    // hex "ab".
    const std::size_t space = rest.find(' ');
    if (space == std::string::npos || space == 0) {
        return false;
    }
    const char* const end = rest.data() + space;
    // The size must fill everything up to the space: "12x ab" stops at 'x' and fails, and a size
    // too large for the field gives a non-zero error.
    const auto [stop, error] = std::from_chars(rest.data(), end, file.size);
    return error == std::errc() && stop == end &&
           digestFromHex(rest.substr(space + 1), file.digest);
}

// The known pair whose configuration file a "file PATH" line names, if any.
std::optional<PairPlace> placeOf(std::string_view line, const std::vector<PairPlace>& known)
{
    // The whole line must equal "file " plus the path, so only configuration files of `known` are
    // accepted; the first match is taken.
    for (const PairPlace& place : known) {
        if (line == "file " + std::string(pathFromFirstFolder(place.config))) {
            return place;
        }
    }
    return std::nullopt;
}

}  // namespace

bool ReleaseWords::operator==(const ReleaseWords& other) const
{
    return edition == other.edition && languages == other.languages &&
           defaultLanguage == other.defaultLanguage && version == other.version;
}

ReleaseWords releaseWordsOf(std::string_view edition, std::string_view languages,
                            std::string_view defaultLanguage, std::string_view version)
{
    return {shownWord(edition), shownWord(languages), shownWord(defaultLanguage),
            shownWord(version)};
}

std::string receiptText(const Receipt& receipt)
{
    std::string text = std::string(header) + "\n" + std::string(message::receiptGuidance);
    const ReleaseWords& words = receipt.release;
    // Writes the release lines in the fixed order that readReceiptText checks them in.
    for (const auto& [key, word] :
         {std::pair{editionKey, &words.edition}, std::pair{languagesKey, &words.languages},
          std::pair{defaultKey, &words.defaultLanguage}, std::pair{versionKey, &words.version}}) {
        text += std::string(key) + " " + *word + "\n";
    }
    return text + receiptFilesText(receipt.files);
}

std::string receiptFilesText(const std::vector<ReceiptFile>& files)
{
    std::string text;
    for (const ReceiptFile& file : files) {
        text += "file " + std::string(pathFromFirstFolder(file.place.config)) + "\n";
        text += digestLine("original", file.original);
        text += digestLine("result", file.result);
    }
    return text;
}

std::optional<Receipt> readReceiptText(std::string_view text, const std::vector<PairPlace>& known)
{
    // Text over 64 KiB, or any carriage return (so CRLF line ends), is refused outright.
    if (text.size() > longestReceipt || text.find('\r') != std::string_view::npos) {
        return std::nullopt;
    }
    const std::vector<std::string_view> lines = linesOf(text);
    // Five lines are the header and the four release words; exactly five yields a receipt that
    // names no files.
    if (lines.size() < 5 || lines[0] != header) {
        return std::nullopt;
    }
    Receipt receipt;
    ReleaseWords& words = receipt.release;
    if (!readWord(lines[1], editionKey, words.edition) ||
        !readWord(lines[2], languagesKey, words.languages) ||
        !readWord(lines[3], defaultKey, words.defaultLanguage) ||
        !readWord(lines[4], versionKey, words.version)) {
        return std::nullopt;
    }
    std::optional<std::vector<ReceiptFile>> files = readReceiptFiles(lines, 5, known);
    if (!files) {
        return std::nullopt;
    }
    receipt.files = std::move(*files);
    return receipt;
}

std::optional<std::vector<ReceiptFile>> readReceiptFiles(const std::vector<std::string_view>& lines,
                                                         std::size_t from,
                                                         const std::vector<PairPlace>& known)
{
    std::vector<ReceiptFile> files;
    // Each group takes three lines; a short tail fails, e.g. seven lines from 5 give at + 2 = 7,
    // which is not below 7.
    for (std::size_t at = from; at < lines.size(); at += 3) {
        const std::optional<PairPlace> place = placeOf(lines[at], known);
        if (!place || at + 2 >= lines.size()) {
            return std::nullopt;
        }
        ReceiptFile file{*place, {}, {}};
        if (!readDigest(lines[at + 1], "original", file.original) ||
            !readDigest(lines[at + 2], "result", file.result)) {
            return std::nullopt;
        }
        // A second group for the same configuration file makes the whole receipt unreadable, not
        // just that group.
        for (const ReceiptFile& earlier : files) {
            if (earlier.place.config == file.place.config) {
                return std::nullopt;
            }
        }
        files.push_back(file);
    }
    return files;
}

std::string ReceiptPlace::named() const
{
    return namedFolder_ + "\\" + std::string(receiptName);
}

std::optional<Failure> ReceiptPlace::inTheWay()
{
    if (!folder_) {
        return std::nullopt;
    }
    // Any open error other than missing, for either name, counts as something in the way; a name
    // with nothing at it is fine.
    for (const std::string_view name : {receiptName, std::string_view(newReceiptName)}) {
        const Opened<FileHandle> found = disk_.openExisting(*folder_, name);
        if (!found.ok() && found.error != DiskError::missing) {
            return Failure{FailureKind::notCreated, namedFolder_ + "\\" + std::string(name), 0,
                           std::string(message::receiptIsNoFile)};
        }
    }
    return std::nullopt;
}

Failures ReceiptPlace::remove()
{
    if (!folder_) {
        return {};
    }
    bool removedAny = false;
    // The name being written goes first, then the receipt. The first failure stops and returns,
    // and the folder is forced only when something was removed.
    for (const std::string_view name : {std::string_view(newReceiptName), receiptName}) {
        const Opened<FileHandle> found = disk_.openExisting(*folder_, name);
        if (found.error == DiskError::missing) {
            continue;
        }
        if (!found.ok() || disk_.remove(*folder_, found.handle.file(), name) != DiskError::none) {
            return {{FailureKind::writeFailed, namedFolder_ + "\\" + std::string(name), 0,
                     std::string(message::receiptNotRemoved)}};
        }
        removedAny = true;
    }
    if (removedAny && disk_.flushFolder(*folder_) != DiskError::none) {
        return {{FailureKind::writeFailed, named(), 0, std::string(message::receiptNotRemoved)}};
    }
    return {};
}

Failures ReceiptPlace::write(const Receipt& receipt)
{
    // This one failure is returned on every failing path, naming the receipt whichever step
    // failed.
    Failures failed{
        {FailureKind::writeFailed, named(), 0, std::string(message::receiptNotWritten)}};
    if (!folder_) {
        return failed;
    }
    const Folder folder = *folder_;
    // An earlier receipt that can't be removed stops the write before any new file is made.
    if (!remove().empty()) {
        return failed;
    }
    Opened<FileHandle> made = disk_.createFile(folder, newReceiptName);
    if (!made.ok()) {
        return failed;
    }
    const std::string text = receiptText(receipt);
    if (made.handle.write(text.data(), text.size()) != DiskError::none ||
        made.handle.flush() != DiskError::none ||
        disk_.rename(folder, made.handle.file(), newReceiptName, receiptName) != DiskError::none) {
        // The new file is removed by its handle under the temporary name, so that no part-written
        // receipt stays.
        disk_.remove(folder, made.handle.file(), newReceiptName);
        return failed;
    }
    if (disk_.flushFolder(folder) != DiskError::none) {
        // After the rename the file stands at `receiptName`, so it is removed under that name when
        // forcing the folder fails.
        disk_.remove(folder, made.handle.file(), receiptName);
        return failed;
    }
    return {};
}

ReceiptPlace::Reading ReceiptPlace::read(const std::vector<PairPlace>& known, Receipt& receipt)
{
    if (!folder_) {
        return Reading::none;
    }
    Opened<FileHandle> found = disk_.openExisting(*folder_, receiptName);
    // Only a missing receipt is `none`; any other open failure, text that can't be taken, or bad
    // content is `unreadable`.
    if (found.error == DiskError::missing) {
        return Reading::none;
    }
    const std::optional<std::string> text =
        found.ok() ? smallTextOf(found.handle, longestReceipt) : std::nullopt;
    const std::optional<Receipt> read = text ? readReceiptText(*text, known) : std::nullopt;
    if (!read) {
        return Reading::unreadable;
    }
    // `receipt` is assigned only here; on `none` or `unreadable` it stays as the caller passed it.
    receipt = *read;
    return Reading::read;
}
