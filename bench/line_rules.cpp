// The line rules alone: confpatch's run without the checks of its results.
// The three patches run on the installation as confpatch runs them, through
// the same disk, and write the same result files; nothing reads a result back.
// The exit status is the sum of the patches' results, or 65 when a patch
// refused a line or a file failed, so that the benchmark can tell that it did
// confpatch's work.
//
// usage: line_rules LANGUAGES DEFAULT_LANGUAGE VERSION DRIVE

#include "driver/command_line.h"
#include "driver/patched_files.h"

#include <cstdio>
#include <memory>
#include <string>

namespace {

constexpr int failedStatus = 65;

}  // namespace

int main(int argc, char* argv[])
{
    if (argc != 5) {
        std::fprintf(stderr, "usage: line_rules LANGUAGES DEFAULT_LANGUAGE VERSION DRIVE\n");
        return 64;
    }
    const std::string internalVersion = argv[3];
    const WebConfigParams values{argv[1], argv[2], internalVersion,
                                 externalVersionOf(internalVersion)};
    const std::unique_ptr<Disk> disk = platformDisk();
    const DriveLetter drive(argv[4][0]);
    const Installation installation{*disk, drive,
                                    openFirstFolder(*disk, drive, patchedFiles[0].place), true};

    // The files of the run's own table, each opened, rewritten and closed as
    // the run does it, without the check.
    ReleaseWork release{values, {}};
    Failures failures;
    int sum = 0;
    for (const PatchedFile& file : patchedFiles) {
        if (!isPatchedFor(file, values)) {
            continue;
        }
        RewrittenFile rewritten = rewriteFile(installation, file, release);
        if (rewritten.pair) {
            rewritten.pair->close(rewritten.failures);
        }
        failures.insert(failures.end(), rewritten.failures.begin(), rewritten.failures.end());
        sum += rewritten.result;
    }
    return failures.empty() ? sum : failedStatus;
}
