#pragma once

// The journal of a run that puts its results in place: a plain text file in
// the portal's Inetpub folder, beside the lock file, that names each pair the
// run works on and, once it is about to put them in place, holds the SHA-256
// of each configuration file as it was, of its result, and of its earlier
// NAME.bak. It is there, forced to the disk, before the first result is
// written and before the first configuration file is replaced, and removed
// only once every step succeeded or was undone: a journal found by the next
// run is that of a run that was stopped, which that run undoes first
// (stopped_run.h).
//
// The text, one item a line (paths from the Inetpub folder, digests in
// lowercase hexadecimal):
//
//   confpatch journal 1
//   # ...what to do by hand...
//   pair wwwroot\TLX\webconfig.xml wwwroot\TLX\output5.txt
//   was 5e884898...          the configuration file as it was
//   result 9f86d081...       its result
//   backup none              its NAME.bak before the run, or none
//
// A pair without digests is one whose result the run may have begun to
// write, and whose configuration file it had not touched yet.

#include "apply/sha256.h"
#include "disk/disk.h"
#include "pair/file_pair.h"
#include "report/failure.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The names that a run keeps in the Inetpub folder.
inline constexpr std::string_view lockFileName = "confpatch.lock";
inline constexpr std::string_view journalName = "confpatch.journal";
// A journal being written, renamed to `journalName` once it is whole.
inline const std::string newJournalName = std::string(journalName) + ".tmp";

// The longest journal that is read: three pairs take well under a KiB.
inline constexpr std::size_t longestJournal = std::size_t{64} * 1024;

// What the journal holds of a pair about to be put in place.
struct JournalDigests {
    Sha256Digest config{};
    Sha256Digest result{};
    std::optional<Sha256Digest> backup;
};

// One pair that the journal names, and what it holds of it.
struct JournalEntry {
    PairPlace place;
    std::optional<JournalDigests> digests;
};

std::string journalText(const std::vector<JournalEntry>& pairs);

// The pairs of a journal's text; none when it is not a journal of this
// program, or names a pair other than those of `known`, the pairs that the
// program patches: a journal planted to name other files is never acted on.
std::optional<std::vector<JournalEntry>> readJournalText(std::string_view text,
                                                         const std::vector<PairPlace>& known);

// The journal of this run, in the held Inetpub folder. Without the folder
// (it could not be opened), no journal can be written, and nothing can be
// put in place.
class Journal {
public:
    Journal(Disk& disk, std::optional<Folder> folder, std::string namedFolder)
        : disk_(disk), folder_(folder), namedFolder_(std::move(namedFolder))
    {
    }

    // Writes the journal anew, whole: as a new file that is forced to the
    // disk and then renamed over the journal, and the folder forced too, so
    // that a stop leaves the journal before or after, never a part of it.
    Failures write(const std::vector<JournalEntry>& pairs);
    // Writes `text` as the journal, the same way: an undo's journal.
    Failures writeText(const std::string& text);
    // Removes the journal and forces the folder to the disk.
    Failures remove();
    // The journal as messages name it.
    std::string named() const;

private:
    Disk& disk_;
    std::optional<Folder> folder_;
    std::string namedFolder_;
    FileHandle file_;
};

// The whole text of a small file that the program keeps, a journal or a
// receipt, read from its first byte; none when a read fails or it holds more
// than `longest` bytes.
std::optional<std::string> smallTextOf(FileHandle& file, std::size_t longest);

// The lines of `text` that are neither empty nor comments ("# ...").
std::vector<std::string_view> linesOf(std::string_view text);

// The path of a pair's file from the Inetpub folder: `path` after ":\Inetpub\".
std::string_view pathFromFirstFolder(std::string_view path);
