#pragma once

#include "disk/disk.h"
#include "driver/command_line.h"
#include "report/failure.h"

#include <iosfwd>

// The exit status of a run: the sum of the patches' results when no file
// failed, else the status of the most serious failure (65 a result refused,
// by the line rules or by the XML check; 66 a configuration file that can't
// be read, or none found at all; 73 a result file or the lock file that can't
// be created, or something else standing at the name of either or of the
// journal; 74 a
// failed write, results that could not be put in place, or a stopped run that
// could not be undone; 75 another run holds the lock), so that an installer
// never takes a failed run for a good one.
int exitStatusOf(int resultSum, const Failures& failures);

// Runs the patches in their fixed order on the values of `request` and
// returns the exit status. Every file is reached through `disk`. Each failure
// is told on `messages`, one line each; a good run tells nothing.
//
// Every result written without a failure is read as XML and held to what the
// release needs; one that falls short is refused.
//
// With `RunMode::apply`, a good run puts every result in place of its
// configuration file, keeping each configuration file as NAME.bak, and
// returns 0; a failed run takes away the results it wrote and changes no
// configuration file. A part that is not installed is left alone.
int runSequence(const RunRequest& request, Disk& disk, std::ostream& messages);
