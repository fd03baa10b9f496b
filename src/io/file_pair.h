#pragma once

// A configuration file and the result file beside it: how the two are named on
// a drive, opened, handed to a rewrite and closed.

#include <functional>
#include <iosfwd>
#include <string>
#include <string_view>

// The two files of a rewrite, each named by its path after the drive letter.
struct FilePair {
    std::string_view config;
    std::string_view result;
};

// Rewrites a configuration file into its result file, run on the two open
// files. Returns the rewrite's own result.
using RewriteLines = std::function<int(std::istream& config, std::ostream& result)>;

// Opens the configuration file and its result file on `driveLetter`, runs
// `rewrite` over them, closes both and returns what `rewrite` returned.
//
// The result file is created or emptied even when the configuration file can't
// be opened; then nothing is read and `resultWhenUnread` is returned. When the
// result file can't be opened, the configuration file is still read through,
// so the rewrite's result still says what it found, but nothing is written.
int rewriteFilePair(const std::string& driveLetter, const FilePair& files, int resultWhenUnread,
                    const RewriteLines& rewrite);
