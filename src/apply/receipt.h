#pragma once

// The receipt of the last run with --apply that ended well: a plain text file
// in the portal's Inetpub folder, beside the lock file, that names the
// release values of that run's command line and, for each configuration file
// that it replaced, what the original (now in NAME.bak) and the result (now
// in its place) held. `confpatch --undo` with the same release values gives
// each file its original back, where both still hold that (undo_applied.h).
//
// There is at most one receipt, that of the last good run: every run with
// --apply removes an earlier one once its journal is written, and writes its
// own once its results are in place, before its journal goes. So a run that
// fails, is stopped or is undone leaves none, and an undo after an --apply
// that failed can never undo an earlier installation of the same release.
//
// The text, one item a line (words as messages show them, paths from the
// Inetpub folder, sizes in bytes, digests in lowercase hexadecimal):
//
//   confpatch receipt 1
//   # ...what it is...
//   edition e
//   languages en,de
//   default en
//   version 2.1.4
//   file wwwroot\TLX\webconfig.xml
//   original 1234 5e884898...
//   result 1250 9f86d081...

#include "apply/sha256.h"
#include "disk/disk.h"
#include "pair/file_pair.h"
#include "report/failure.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

inline constexpr std::string_view receiptName = "confpatch.applied";
// A receipt being written, renamed to `receiptName` once it is whole.
inline const std::string newReceiptName = std::string(receiptName) + ".tmp";

// The release values of a command line, each word as messages show it
// (`shownWord`), so that any bytes stand on a line of their own and two
// command lines give the same words exactly when their values are the same.
struct ReleaseWords {
    std::string edition;
    std::string languages;
    std::string defaultLanguage;
    std::string version;

    bool operator==(const ReleaseWords& other) const;
    bool operator!=(const ReleaseWords& other) const { return !(*this == other); }
};

// The release words of the values `edition` to `version` as given.
ReleaseWords releaseWordsOf(std::string_view edition, std::string_view languages,
                            std::string_view defaultLanguage, std::string_view version);

// What the receipt holds of one configuration file that the run replaced.
struct ReceiptFile {
    PairPlace place;
    FileDigest original;
    FileDigest result;
};

struct Receipt {
    ReleaseWords release;
    std::vector<ReceiptFile> files;
};

std::string receiptText(const Receipt& receipt);
// The lines of `files` alone, as the receipt and an undo's journal hold them.
std::string receiptFilesText(const std::vector<ReceiptFile>& files);

// The receipt that `text` holds; none when it is not a receipt of this
// program, or names a file other than the configuration files of `known`: a
// receipt planted to name other files is never acted on.
std::optional<Receipt> readReceiptText(std::string_view text, const std::vector<PairPlace>& known);

// The files that `lines` name from `from` on, every line read; none as above.
std::optional<std::vector<ReceiptFile>> readReceiptFiles(const std::vector<std::string_view>& lines,
                                                         std::size_t from,
                                                         const std::vector<PairPlace>& known);

// The receipt's place in the held Inetpub folder.
class ReceiptPlace {
public:
    ReceiptPlace(Disk& disk, std::optional<Folder> folder, std::string namedFolder)
        : disk_(disk), folder_(folder), namedFolder_(std::move(namedFolder))
    {
    }

    // The receipt as messages name it.
    std::string named() const;

    // Something at the receipt's name, or at that of a receipt being written,
    // that is no file of its own (a link, a folder, a file with other names):
    // a failure (73) that stops a run with --apply before it changes anything.
    std::optional<Failure> inTheWay();

    // Removes the receipt, and one that a stopped run was writing, and forces
    // the folder to the disk; a failure when one can't be removed.
    Failures remove();

    // Writes the receipt whole, as the journal is written: a new file forced
    // to the disk, renamed over the receipt, and the folder forced too. On
    // failure no receipt is left.
    Failures write(const Receipt& receipt);

    enum class Reading { none, read, unreadable };
    // Reads the receipt: `none` when there is none, `unreadable` when
    // something stands at its name that can't be read as one.
    Reading read(const std::vector<PairPlace>& known, Receipt& receipt);

private:
    Disk& disk_;
    std::optional<Folder> folder_;
    std::string namedFolder_;
};
