#pragma once

#include "patches/release.h"
#include "text/refusals.h"

#include <iosfwd>
#include <string_view>

class LineReader;

// Where the web configuration and its result stand on a drive.
inline constexpr std::string_view webConfigPath = R"(:\Inetpub\wwwroot\TLX\webconfig.xml)";
inline constexpr std::string_view webResultPath = R"(:\Inetpub\wwwroot\TLX\output5.txt)";

// The web patch's result, by what it adds to the exit status: whether a
// missing-settings block was written.
enum class WebResult {
    missingSettingsWritten = 0,
    // No settings run closed in the file, or the file can't be read: the
    // result of a web configuration that is not rewritten.
    noMissingSettingsBlock = 1,
};

// The web patch's line machine, run on the lines of a configuration file and
// an open result stream. It refuses a settings line that goes on to the next
// line, and a replaced one that holds more markup than its setting. When
// `written` is given, it gets the key of every line that the machine writes
// of its own.
WebResult rewriteWebConfig(const WebConfigParams& params, LineReader& config, std::ostream& result,
                           Refusals& refusals, WrittenKeys* written = nullptr);
