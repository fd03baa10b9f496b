// The line rules alone: confpatch's run without the checks of its results.
// The three patches run on the installation as confpatch runs them, through
// the same disk, and write the same result files; nothing reads a result back.
// The exit status is the sum of the patches' results, or 65 when a patch
// refused a line or a file failed, so that the benchmark can tell that it did
// confpatch's work.
//
// usage: line_rules LANGUAGES DEFAULT_LANGUAGE VERSION DRIVE

#include "driver/run_sequence.h"
#include "pair/file_pair.h"
#include "patches/db_config.h"
#include "patches/server_config.h"
#include "patches/web_config.h"

#include <cstdio>
#include <memory>
#include <string>

namespace {

constexpr int failedStatus = 65;

template <typename Result> int closed(Disk& disk, PatchOutcome<Result> outcome, bool& failed)
{
    failed = failed || !outcome.files.failures.empty();
    closeFilePair(disk, outcome.files);
    return static_cast<int>(outcome.result);
}

}  // namespace

int main(int argc, char* argv[])
{
    if (argc != 5) {
        std::fprintf(stderr, "usage: line_rules LANGUAGES DEFAULT_LANGUAGE VERSION DRIVE\n");
        return 64;
    }
    const std::string internalVersion = argv[3];
    const WebConfigParams release{argv[1], argv[2], internalVersion,
                                  externalVersionOf(internalVersion)};
    const std::unique_ptr<Disk> disk = platformDisk();
    const Installation installation{*disk, DriveLetter(argv[4][0]), true};

    bool failed = false;
    WrittenKeys written;
    int sum = closed(*disk, patchWebConfig(release, installation, &written), failed);
    if (serverPatchRuns(release.externalVersion)) {
        sum += closed(*disk, patchServerConfig(installation), failed);
    }
    sum += closed(*disk, patchDbConfig(installation), failed);
    return failed ? failedStatus : sum;
}
