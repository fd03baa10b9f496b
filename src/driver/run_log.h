#pragma once

// The log of a run (--log FILE), for installers that keep none of a program's
// standard error: a first line that names the run, every message that the
// run tells, and a last line with its exit status and what it means,
// appended to the file.

#include "disk/disk.h"
#include "disk/drive_path.h"
#include "driver/command_line.h"

#include <optional>
#include <streambuf>
#include <string>
#include <vector>

class RunLog {
public:
    // Opens the log at `path` to append to it, created where nothing stands:
    // a regular file with one name, never through a link at its name. On
    // failure the log is not open, and `failure` says why, naming the path.
    RunLog(Disk& disk, const std::string& path);

    bool isOpen() const { return file_.isOpen(); }
    const std::optional<std::string>& failure() const { return failure_; }

    // The first line: the program's version, the words of its command line
    // and the drive.
    void begin(const std::vector<std::string>& words, DriveLetter drive);
    // A message as the run tells it on standard error, a line at a time.
    void add(const std::string& line);
    // The last line: the exit status and what it means, for a run with
    // a run in `mode`: 0 means something else with --apply or --undo.
    void end(int status, RunMode mode);

    // Why writing the log failed, once one write did; nothing while none
    // has.
    std::optional<std::string> writeFailure() const;

private:
    void writeLine(const std::string& line);

    FileHandle file_;
    std::string named_;
    std::optional<std::string> failure_;
    bool writeFailed_ = false;
};

// The messages of a run, written to standard error and, line by line, to the
// log when there is one.
class LoggedMessages : public std::streambuf {
public:
    LoggedMessages(std::streambuf& console, RunLog* log) : console_(console), log_(log) {}

protected:
    int_type overflow(int_type byte) override;
    std::streamsize xsputn(const char* bytes, std::streamsize count) override;
    int sync() override { return console_.pubsync(); }

private:
    std::streambuf& console_;
    RunLog* log_;
    std::string line_;
};
