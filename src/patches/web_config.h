#pragma once

#include "disk/drive_path.h"
#include "patches/patch_outcome.h"
#include "text/refusals.h"

#include <iosfwd>
#include <set>
#include <string>
#include <string_view>

// Where the web configuration and its result stand on a drive.
inline constexpr FilePair webConfigFiles{
    R"(:\Inetpub\wwwroot\TLX\webconfig.xml)",
    R"(:\Inetpub\wwwroot\TLX\output5.txt)",
};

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

// The keys whose lines the web patch wrote, by replacing a settings line or in
// a missing-settings block.
using WrittenKeys = std::set<std::string_view>;

// Brings the site's settings in webconfig.xml on `drive` up to the release,
// giving output5.txt beside it. When `written` is given, it gets the keys
// whose lines the patch wrote.
PatchOutcome<WebResult> patchWebConfig(WebConfigParams params, const Installation& installation,
                                       WrittenKeys* written = nullptr);

// The web patch's line machine, run on an open configuration stream and an
// open result stream. It refuses a settings line that goes on to the next
// line, and a replaced one that holds more markup than its setting. When
// `written` is given, it gets the key of every line that the machine writes
// of its own.
WebResult rewriteWebConfig(const WebConfigParams& params, std::istream& config,
                           std::ostream& result, Refusals& refusals,
                           WrittenKeys* written = nullptr);
