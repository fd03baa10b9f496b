/*
 * Opens the run's log through the disk layer and appends lines to it, each ending in CR LF: a
 * first line naming the run, each message line, and a last line with the exit status and its
 * meaning. After the first write or flush that fails, no further line is tried, and writeFailure
 * reports the failure from then on. LoggedMessages sits in front of standard error. It passes
 * every byte to the console and cuts the same bytes into lines for the log at each '\n'.
 */
#include "driver/run_log.h"

#include "report/messages.h"
#include "version.h"

#include <string_view>

namespace {

// Disk errors not named here, when opening the log, get the plain not-opened message.
std::string_view whyLogFailed(DiskError error)
{
    switch (error) {
    case DiskError::link:
        return message::logIsLink;
    case DiskError::folder:
        return message::logIsFolder;
    case DiskError::notPlainFile:
        return message::logIsNoFile;
    case DiskError::otherNames:
        return message::logHasOtherNames;
    default:
        return message::logNotOpened;
    }
}

// Statuses 0 to 2 are patch results. With --apply or --undo they read as applied or undone
// instead: meaningOf(1, apply) gives statusApplied, while meaningOf(1, resultsBeside) breaks out
// to statusGood. Any status not listed falls to the lock message.
std::string_view meaningOf(int status, RunMode mode)
{
    switch (status) {
    case 0:
    case 1:
    case 2:
        switch (mode) {
        case RunMode::apply:
            return message::statusApplied;
        case RunMode::undo:
            return message::statusUndone;
        case RunMode::resultsBeside:
            break;
        }
        return message::statusGood;
    case 64:
        return message::statusUsage;
    case 65:
        return message::statusRefused;
    case 66:
        return message::statusUnreadable;
    case 73:
        return message::statusNotCreated;
    case 74:
        return mode == RunMode::undo ? message::statusNotUndone : message::statusNotWritten;
    default:
        return message::statusLocked;
    }
}

}  // namespace

// named_ is set first so that either failure message can name the path. The folder is opened from
// the root before the log inside it, and a failure at either step leaves file_ closed.
RunLog::RunLog(Disk& disk, const std::string& path) : named_(shownWord(path))
{
    const PathInFolder place = folderAndNameOf(path);
    const Opened<Folder> folder = disk.openRoot(place.folder);
    if (!folder.ok()) {
        failure_ = named_ + ": " + std::string(message::logNotOpened);
        return;
    }
    Opened<FileHandle> opened = disk.openLog(folder.handle, place.name);
    if (!opened.ok()) {
        failure_ = named_ + ": " + std::string(whyLogFailed(opened.error));
        return;
    }
    file_ = std::move(opened.handle);
}

void RunLog::begin(const std::vector<std::string>& words, DriveLetter drive)
{
    std::string shownWords;
    // Each word gets a space before it, so the text is empty for no words and otherwise starts
    // with a space.
    for (const std::string& word : words) {
        shownWords += ' ' + shownWord(word);
    }
    const std::optional<std::string> shownDrive =
        drive ? std::optional<std::string>(shownWord(std::string(1, *drive))) : std::nullopt;
    writeLine(message::logFirstLine(CONFPATCH_VERSION, shownWords, shownDrive));
}

void RunLog::add(const std::string& line)
{
    writeLine(line);
}

void RunLog::end(int status, RunMode mode)
{
    writeLine(message::logLastLine(status, meaningOf(status, mode)));
}

std::optional<std::string> RunLog::writeFailure() const
{
    // Only writeLine sets writeFailed_, so this stays empty until a write or a flush fails.
    if (!writeFailed_) {
        return std::nullopt;
    }
    return named_ + ": " + std::string(message::logNotWritten);
}

// Each line ends with CR LF, as every line that the program writes to a file.
void RunLog::writeLine(const std::string& line)
{
    // Once a line fails, later lines are not attempted. Each line that is written is flushed at
    // once, so the file holds every line up to the last one that succeeded.
    if (!file_.isOpen() || writeFailed_) {
        return;
    }
    const std::string whole = line + "\r\n";
    writeFailed_ = file_.write(whole.data(), whole.size()) != DiskError::none ||
                   file_.flush() != DiskError::none;
}

LoggedMessages::int_type LoggedMessages::overflow(int_type byte)
{
    // Called one byte at a time when there is no put area. An eof byte only asks for a flush and
    // counts as success. Other bytes go through xsputn, so the line splitting lives in one place.
    if (traits_type::eq_int_type(byte, traits_type::eof())) {
        return traits_type::not_eof(byte);
    }
    const char c = traits_type::to_char_type(byte);
    return xsputn(&c, 1) == 1 ? byte : traits_type::eof();
}

std::streamsize LoggedMessages::xsputn(const char* bytes, std::streamsize count)
{
    // Bytes after the last '\n' wait in line_, and a message that never ends in '\n' never reaches
    // the log. The count returned is the console's, so a failing console fails the stream even
    // when the log took the bytes.
    if (log_ != nullptr) {
        for (std::streamsize at = 0; at < count; ++at) {
            if (bytes[at] == '\n') {
                log_->add(line_);
                line_.clear();
            } else {
                line_ += bytes[at];
            }
        }
    }
    return console_.sputn(bytes, count);
}
