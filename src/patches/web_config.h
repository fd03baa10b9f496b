#pragma once

#include "io/file_pair.h"

#include <iosfwd>
#include <string>

// What the web patch writes into the site's settings, and the drive that holds
// the site.
struct WebConfigParams {
    std::string supportedLanguages;
    std::string defaultLanguage;
    std::string internalVersion;
    std::string externalVersion;
    std::string driveLetter;
};

// Brings the site's settings in webconfig.xml up to the release, giving
// output5.txt beside it. Its result is 0 once a missing-settings block has been
// written, and 1 when none was (no settings run closed in the file, or the file
// can't be opened); beside it, what failed with the two files.
RewriteOutcome patchWebConfig(WebConfigParams params);

// The web patch's line machine, run on an open configuration stream and an
// open result stream. Returns the patch's result.
int rewriteWebConfig(const WebConfigParams& params, std::istream& config, std::ostream& result);
