#pragma once

// A configuration file and the result file beside it: how the two are found
// on a drive, folder by folder, opened, rewritten through a line machine in
// the configuration file's encoding, read back for the check, and closed.

#include "disk/disk.h"
#include "disk/drive_path.h"
#include "report/failure.h"
#include "text/byte_source.h"
#include "text/file_encoding.h"
#include "text/refusals.h"

#include <functional>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>

class LineReader;

// Where the two files of a pair stand on a drive, each as its path after the
// drive letter (":\" followed by folders and a name, divided by
// backslashes). Both stand in the same folder.
struct PairPlace {
    std::string_view config;
    std::string_view result;
};

// A file's name in its folder, and that folder's fixed path, from the file's
// path after the drive letter.
std::string_view nameInFolder(std::string_view path);
std::string_view folderOfPath(std::string_view path);

// The first folder on the way to the files of `place`, as its fixed text:
// ":\Inetpub" for the portal's files.
std::string firstFolderOf(const PairPlace& place);

// The first folder on the way to every pair, the portal's Inetpub folder,
// opened once from the drive's root and held for the whole run. The lock, the
// journal and every pair's folder are opened from it, so they all stand in
// the very folder that the lock holds, whatever is renamed at the drive's
// root meanwhile.
struct FirstFolder {
    // None when there is no drive, or the folder could not be opened.
    std::optional<Folder> folder;
    // Why it could not be opened: `missing` too when the drive's root could
    // not be, so that the pairs below count as not installed.
    DiskError error = DiskError::missing;
    // The folder as messages name it: "D:\Inetpub"; empty without a drive.
    std::string named;
};

// Opens the first folder on the way to `place` from the drive's root: the
// only walk down from the root that a run takes.
FirstFolder openFirstFolder(Disk& disk, DriveLetter drive, const PairPlace& place);

// The folder that holds the files of `place`, opened from the held first
// folder down, one folder at a time. A folder on the way that is missing, or
// is no folder, means that the pair is not installed: no folder and no
// error. One that is a link, or can't be opened, gives its error and its
// fixed path (":\Inetpub\wwwroot").
struct FolderOnTheWay {
    std::optional<Folder> folder;
    DiskError error = DiskError::none;
    std::string failedAt;
};
FolderOnTheWay openFolderOf(Disk& disk, const FirstFolder& first, const PairPlace& place);

// Where the pairs of a run are: the disk, the drive on it, its first folder,
// and whether a configuration file that is not there, or can't be read, still
// gets an empty result file.
struct Installation {
    Disk& disk;
    DriveLetter drive;
    FirstFolder first;
    // An empty result beside a configuration file that is not there or can't
    // be read, as installers that rename the results themselves expect. A run
    // that puts its results in place writes no result that it can't use.
    bool resultsWithoutConfig = true;
};

// Rewrites the lines of a configuration file into its result file, refuses
// the lines that it can't patch soundly, and returns its patch's result.
using LineMachine =
    std::function<int(LineReader& config, std::ostream& result, Refusals& refusals)>;

// What a rewrite through a line machine came to.
enum class RewriteOutcome {
    // Nothing refused and nothing failed.
    served,
    // The machine refused lines for their layout, and nothing else went
    // wrong: the failures that the rewrite added are those lines, each named
    // by its number, and nothing else.
    refusedForItsLayout,
    // Anything else went wrong: the file's encoding, its text, a read or a
    // write, the result file; lines refused besides are told too.
    failed,
};

// What a rewrite through a line machine gave.
struct LineRewrite {
    RewriteOutcome outcome = RewriteOutcome::served;
    // What the patch adds to the exit status.
    int patchResult = 0;
};

// Rewrites a whole configuration file into its result in one go: `config`
// gives the configuration's bytes from its first one each time it is called,
// and the result's bytes, in the configuration's `encoding`, go to `result`.
// Returns its patch's result, and adds a refusal to `failures` when it can't
// patch the file.
using WholeRewrite =
    std::function<int(const std::function<ByteSource()>& config, FileEncoding encoding,
                      std::ostream& result, Failures& failures)>;

// A configuration file, open, and its result file, open when it could be
// created, in the folder that holds them. It owns both files and closes them
// when it goes out of scope. It can be moved, not copied.
class FilePair {
public:
    // `result` is the result file, or why it could not be opened.
    FilePair(Disk& disk, Folder folder, FileHandle config, Opened<FileHandle> result,
             const PairPlace& place, char drive);

    // Runs `machine` over the configuration file in its encoding, writing
    // the result file in the same encoding, and returns what it returned.
    // A byte file (UTF-8, ANSI) is rewritten as bytes. A UTF-16 file is
    // rewritten as UTF-8 and its result written back in UTF-16, in its byte
    // order and with its mark. A file in an encoding that can't be patched is
    // refused, and `unread` is returned. When the result file is not open,
    // the configuration file is still read through, so the machine still
    // sees every line, but nothing is written. Adds what went wrong to
    // `failures`: the lines refused, a line past the length limit, text that
    // is not valid UTF-16, a failed read or write, a result file that could
    // not be created.
    LineRewrite rewrite(const LineMachine& machine, int unread, Failures& failures);

    // Writes the result file anew through `rewrite`, and returns what it
    // returned. The result file is emptied only when `rewrite` writes its
    // first byte, so one that refuses the file before it writes leaves the
    // result as it was. Adds what went wrong to `failures`, as `rewrite`
    // does.
    int rewriteWhole(const WholeRewrite& rewrite, Failures& failures);

    // The bytes of either file from its first one, for the check. Each
    // source reads at a position of its own, so that sources of one file can
    // be read along with each other. The pair must stay where it is while a
    // source is used.
    ByteSource configBytes() { return bytesOf(config_); }
    ByteSource resultBytes() { return bytesOf(result_); }

    FileEncoding encoding() const { return encoding_; }
    // Whether both files are open, so that the result can be put in place.
    bool bothOpen() const { return config_.isOpen() && result_.isOpen(); }

    // The two files as messages name them.
    const std::string& namedConfig() const { return namedConfig_; }
    const std::string& namedResult() const { return namedResult_; }

    // Where the files stand, and the files, for putting the result in place.
    const PairPlace& place() const { return place_; }
    Folder folder() const { return folder_; }
    const std::string& configName() const { return configName_; }
    const std::string& resultName() const { return resultName_; }
    FileHandle& config() { return config_; }
    FileHandle& result() { return result_; }

    // Closes both files, and adds a failure when the file system reports
    // that the result did not reach it whole (unless a write had failed).
    void close(Failures& failures);

private:
    LineRewrite rewriteText(const LineMachine& machine, int unread, Failures& failures);
    static ByteSource bytesOf(FileHandle& file);

    Disk* disk_;
    PairPlace place_;
    Folder folder_;
    FileHandle config_;
    FileHandle result_;
    DiskError resultError_ = DiskError::none;
    FileEncoding encoding_ = FileEncoding::bytes;
    std::string configName_;
    std::string resultName_;
    std::string namedConfig_;
    std::string namedResult_;
    bool writeFailed_ = false;
};

// What opening a pair gave.
struct PairOpening {
    // Whether the configuration file is there, whether or not it could be
    // read. One that is not there is no failure: that part of the
    // installation is not installed.
    bool configFound = false;
    Failures failures;
    // The pair, when its configuration file could be opened.
    std::optional<FilePair> pair;
};

// Opens the configuration file of `place` and its result file on the
// installation's drive.
//
// The way down from the held first folder is walked one folder at a time; a
// folder on it that is a link fails the pair, and nothing below it is read or
// written. The
// configuration file must be a regular file with one name. The result file is
// created exclusively with the configuration file's permissions, or, where an
// earlier result stands, emptied and given them, but only when it is a
// regular file with one name: a link, a folder or a file with other names at
// its name is left as it is.
//
// The result file is created or emptied even when the configuration file
// can't be opened, or is not there (unless `resultsWithoutConfig` is off),
// and then closed: there is no pair. A configuration file that is not there
// is no failure, and nothing about its result file counts as a failure
// either. Without a drive, nothing is opened or created and nothing is found.
PairOpening openPair(const Installation& installation, const PairPlace& place);
