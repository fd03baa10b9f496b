/*
 * Turns the pairs of a run into the journal's text and reads such text back. Reading accepts the
 * text only when every pair line matches one of the known pairs and any digests follow in the
 * fixed was, result, backup order. Journal puts the text on disk by writing a temporary file,
 * flushing it, closing the earlier journal and renaming the new file over it, then flushing the
 * folder. It keeps the renamed file open in file_, which remove then uses, or reopens, to delete
 * the journal.
 */
#include "apply/journal.h"

#include "apply/steps.h"
#include "report/messages.h"

#include <sstream>

namespace {

constexpr std::string_view header = "confpatch journal 1";

// What the journal tells whoever finds it, as lines of comment.
std::string guidance()
{
    const StepNames names = stepNamesOf("NAME", "");
    return message::journalGuidance(names.config, names.backup, names.newBackup, names.oldBackup);
}

std::string digestLine(std::string_view key, const Sha256Digest& digest)
{
    return std::string(key) + " " + hexOf(digest) + "\n";
}

// Reads "KEY HEX" into `digest`; false for any other line.
bool readDigest(std::string_view line, std::string_view key, Sha256Digest& digest)
{
    // substr clips at the line's end, so a bare "was" yields "was", which differs from "was " and
    // is refused.
    if (line.substr(0, key.size() + 1) != std::string(key) + " ") {
        return false;
    }
    return digestFromHex(std::string(line.substr(key.size() + 1)), digest);
}

// The known pair that a "pair CONFIG RESULT" line names, if any.
std::optional<PairPlace> placeOf(std::string_view line, const std::vector<PairPlace>& known)
{
    for (const PairPlace& place : known) {
        const std::string expected = "pair " + std::string(pathFromFirstFolder(place.config)) +
                                     " " + std::string(pathFromFirstFolder(place.result));
        if (line == expected) {
            return place;
        }
    }
    return std::nullopt;
}

// Reads the digests of a pair, which follow its line in a fixed order.
bool readDigests(const std::vector<std::string_view>& lines, std::size_t& at,
                 JournalDigests& digests)
{
    // The bound is checked before lines[at + 2] is read, so a journal cut off after its "was" line
    // is refused instead of indexed past its end.
    if (at + 3 > lines.size() || !readDigest(lines[at], "was", digests.config) ||
        !readDigest(lines[at + 1], "result", digests.result)) {
        return false;
    }
    // "backup none" leaves digests.backup empty; any other third line must be "backup HEX".
    if (lines[at + 2] != "backup none") {
        Sha256Digest backup{};
        if (!readDigest(lines[at + 2], "backup", backup)) {
            return false;
        }
        digests.backup = backup;
    }
    at += 3;
    return true;
}

}  // namespace

std::vector<std::string_view> linesOf(std::string_view text)
{
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        const std::string_view line = text.substr(0, end);
        // The views point into `text`, which must outlive them. The empty piece after a final LF
        // is dropped here, so are the '#' guidance lines that journalText writes.
        if (!line.empty() && line[0] != '#') {
            lines.push_back(line);
        }
        if (end == std::string_view::npos) {
            break;
        }
        text.remove_prefix(end + 1);
    }
    return lines;
}

std::optional<std::string> smallTextOf(FileHandle& file, std::size_t longest)
{
    // The buffer is one byte longer than `longest`, so an oversized file fills it. For example,
    // with 65536 as `longest`, a 65537-byte file gives size 65537, which is refused. Reading stops
    // at a zero-byte read or a full buffer.
    std::string text(longest + 1, '\0');
    std::size_t size = 0;
    for (;;) {
        std::size_t got = 0;
        if (file.readAt(size, text.data() + size, text.size() - size, got) != DiskError::none) {
            return std::nullopt;
        }
        size += got;
        if (got == 0 || size == text.size()) {
            break;
        }
    }
    if (size > longest) {
        return std::nullopt;
    }
    text.resize(size);
    return text;
}

std::string_view pathFromFirstFolder(std::string_view path)
{
    // ":\Inetpub\": the second backslash ends the first folder.
    const std::size_t first = path.find('\\');
    const std::size_t second = path.find('\\', first + 1);
    return path.substr(second + 1);
}

std::string journalText(const std::vector<JournalEntry>& pairs)
{
    std::string text = std::string(header) + "\n" + guidance();
    for (const JournalEntry& pair : pairs) {
        text += "pair " + std::string(pathFromFirstFolder(pair.place.config)) + " " +
                std::string(pathFromFirstFolder(pair.place.result)) + "\n";
        // A pair without digests gets only its pair line. The reader takes a pair whose next line
        // does not begin "was " as digest-less.
        if (pair.digests) {
            text += digestLine("was", pair.digests->config);
            text += digestLine("result", pair.digests->result);
            text += pair.digests->backup ? digestLine("backup", *pair.digests->backup)
                                         : std::string("backup none\n");
        }
    }
    return text;
}

std::optional<std::vector<JournalEntry>> readJournalText(std::string_view text,
                                                         const std::vector<PairPlace>& known)
{
    // journalText writes LF line ends only, so any CR, or text over longestJournal, refuses the
    // whole journal.
    if (text.size() > longestJournal || text.find('\r') != std::string_view::npos) {
        return std::nullopt;
    }
    const std::vector<std::string_view> lines = linesOf(text);
    if (lines.empty() || lines[0] != header) {
        return std::nullopt;
    }
    std::vector<JournalEntry> pairs;
    // After the header, every line must start a known pair or belong to the digests that
    // readDigests consumes; anything else refuses the journal.
    for (std::size_t at = 1; at < lines.size();) {
        const std::optional<PairPlace> place = placeOf(lines[at], known);
        if (!place) {
            return std::nullopt;
        }
        ++at;
        JournalEntry pair{*place, std::nullopt};
        if (at < lines.size() && lines[at].substr(0, 4) == "was ") {
            JournalDigests digests;
            if (!readDigests(lines, at, digests)) {
                return std::nullopt;
            }
            pair.digests = digests;
        }
        pairs.push_back(pair);
    }
    return pairs;
}

std::string Journal::named() const
{
    return namedFolder_ + "\\" + std::string(journalName);
}

Failures Journal::write(const std::vector<JournalEntry>& pairs)
{
    return writeText(journalText(pairs));
}

Failures Journal::writeText(const std::string& text)
{
    // Every failing step returns this same single failure.
    Failures failed{
        {FailureKind::writeFailed, named(), 0, std::string(message::journalNotWritten)}};
    if (!folder_) {
        return failed;
    }
    const Folder folder = *folder_;
    // A new journal that a stopped run left half written is no journal yet.
    if (!removeIfThere(disk_, folder, newJournalName)) {
        return failed;
    }
    Opened<FileHandle> made = disk_.createFile(folder, newJournalName);
    if (!made.ok()) {
        return failed;
    }
    // On a failed write, the temporary file is removed and the journal written before stays as it
    // was.
    if (made.handle.write(text.data(), text.size()) != DiskError::none ||
        made.handle.flush() != DiskError::none) {
        disk_.remove(folder, made.handle.file(), newJournalName);
        return failed;
    }
    // Windows replaces no file that is open: the journal written before is
    // closed first.
    file_.close();
    if (disk_.rename(folder, made.handle.file(), newJournalName, journalName) != DiskError::none) {
        disk_.remove(folder, made.handle.file(), newJournalName);
        return failed;
    }
    // Keeping the renamed file open lets remove delete it without reopening it by name.
    file_ = std::move(made.handle);
    // Flushing the folder makes the rename last. If it fails, file_ still holds the new journal.
    return disk_.flushFolder(folder) == DiskError::none ? Failures{} : failed;
}

Failures Journal::remove()
{
    if (!folder_) {
        return {};
    }
    const Folder folder = *folder_;
    // A journal that this run wrote, though writing it anew failed since.
    if (!file_.isOpen()) {
        Opened<FileHandle> found = disk_.openExisting(folder, journalName);
        // A journal that is already gone counts as removed.
        if (found.error == DiskError::missing) {
            return {};
        }
        file_ = std::move(found.handle);
    }
    // When removal fails, file_ stays open, so the next remove uses it directly.
    if (!file_.isOpen() || disk_.remove(folder, file_.file(), journalName) != DiskError::none ||
        disk_.flushFolder(folder) != DiskError::none) {
        return {{FailureKind::writeFailed, named(), 0, std::string(message::journalNotRemoved)}};
    }
    file_.close();
    return {};
}
