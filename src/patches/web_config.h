#pragma once

#include "patches/release.h"
#include "text/refusals.h"

#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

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

// The web patch's settings for a configuration patched by element, where
// every setting is an element of its own: the values it writes, and the
// missing-settings block, from the same tables as the line rules.

// The value that the web patch writes into a setting of exactly `key` when it
// replaces it; nothing for a key whose setting it keeps as it is.
std::optional<std::string> replacedValueOf(std::string_view key, const WebConfigParams& params);

// The keys that a configuration's settings name, as far as the
// missing-settings block looks at them.
class NamedSettings {
public:
    // A setting of the configuration names `key`.
    void name(std::string_view key);

    // The block's settings that no setting named, in the block's order, each
    // as the patch writes it, without its indentation: the version pair only
    // when neither version is named.
    std::vector<std::string> missing(const WebConfigParams& params) const;

private:
    unsigned long marks_ = 0;
};
