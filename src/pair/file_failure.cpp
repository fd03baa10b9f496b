/*
 * Turns a failure report into one line of text, and picks the most serious kind among several
 * reports by rank.
 */
#include "pair/file_failure.h"

std::string messageOf(const FailureReport& report)
{
    if (report.path.empty()) {
        return report.what;
    }
    std::string message = report.path;
    // A line number of 0 means the whole file, so only a real line gets ":N", as in "PATH:12:
    // what".
    if (report.lineNumber != 0) {
        message += ':' + std::to_string(report.lineNumber);
    }
    message += ": ";
    message += report.what;
    return message;
}

FileFailure worstOf(const std::vector<FailureReport>& reports)
{
    FileFailure worst = FileFailure::none;
    for (const FailureReport& report : reports) {
        worst = moreSerious(worst, report.failure);
    }
    return worst;
}
