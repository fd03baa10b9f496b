#pragma once

#include "io/drive_path.h"
#include "io/refusals.h"
#include "patches/patch_outcome.h"

#include <iosfwd>
#include <string>

// What the web patch writes into the site's settings.
struct WebConfigParams {
    std::string supportedLanguages;
    std::string defaultLanguage;
    std::string internalVersion;
    std::string externalVersion;
};

// The web patch's result, by what it adds to the exit status: whether a
// missing-settings block was written.
enum class WebResult {
    missingSettingsWritten = 0,
    // No settings run closed in the file, or the file can't be read.
    noMissingSettingsBlock = 1,
};

// Brings the site's settings in webconfig.xml on `drive` up to the release,
// giving output5.txt beside it.
PatchOutcome<WebResult> patchWebConfig(WebConfigParams params, const Installation& installation);

// The web patch's line machine, run on an open configuration stream and an
// open result stream. It refuses a settings line that goes on to the next
// line, and a replaced one that holds more markup than its setting.
WebResult rewriteWebConfig(const WebConfigParams& params, std::istream& config,
                           std::ostream& result, Refusals& refusals);
