#pragma once

// The checks of a result: each patch's result file is read as the portal will
// read it, and held to what the release needs. The line rules decide every
// byte of a result; a check only tells whether the result may be applied.
//
// Each check reads the configuration file first. When that is not well-formed
// XML, there is nothing to hold the result to: nothing is checked and the
// result stands (no findings). Otherwise every rule of the file's kind is
// checked, and each place where the result breaks one is a finding. A result
// that is not well-formed gives that finding alone.
//
// The configuration and its result are read in chunks, from their first
// bytes to their end, in the configuration file's encoding (see
// `readDocumentFacts`); the result file of a patch is always in the encoding
// of its configuration file, and must be written whole before it is checked.
// A byte configuration is read as its XML declaration says (UTF-8 without
// one), so that a result that a parser of that encoding rejects is refused;
// only where the configuration is not well-formed that way (an ANSI file
// without a declaration) is it read again with each byte one character, and
// its result then read so too. When the configuration is not well-formed, the
// result is not read at all.

#include "check/document_facts.h"
#include "patches/release.h"
#include "text/file_encoding.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// A place where a result breaks a rule.
struct CheckFinding {
    // The line of the result file concerned, counted from 1 as the parser
    // counts lines; 0 when the finding concerns no line of the result.
    std::size_t line = 0;
    // The rule, then the key or element concerned and what is wrong with it,
    // in plain ASCII. It names no file and no line: whoever reports it does.
    std::string message;
};

using CheckFindings = std::vector<CheckFinding>;

// The web result: well-formed; no setting lost; the release's values take
// effect (internalVersion, externalVersion, supportedLanguages and
// defaultLanguage each hold the value that `release` gives the patch, where
// the result has them, and each of them in `written` is among the result's
// settings); no stray text in appSettings, unless the configuration had some.
// `written` is what the web patch's line machine reported for this result.
CheckFindings checkWebResult(const FileBytes& config, const ByteSource& result,
                             FileEncoding encoding, const WebConfigParams& release,
                             const WrittenKeys& written);

// The server result: well-formed; every WFS element has a CrsUri child
// element. Called only for a run in which the server patch ran.
CheckFindings checkServerResult(const FileBytes& config, const ByteSource& result,
                                FileEncoding encoding);

// The database result: well-formed; every Database element whose name is
// MYSQL and whose enabled is true has a user and a password child element,
// whose first ones hold the portal's user and password.
CheckFindings checkDbResult(const FileBytes& config, const ByteSource& result,
                            FileEncoding encoding);

// The rules themselves, over the facts of a configuration file and of its
// result, the web result's read against the configuration's keys
// (`readDocumentFactsAgainst`) with the values of `releaseKeys` kept. The
// checks above read the two documents and call these.

// The keys whose values come from the command line, each with the value that
// the web patch writes for it.
struct ReleaseKey {
    std::string_view key;
    const std::string WebConfigParams::*value;
};
inline constexpr ReleaseKey releaseKeys[] = {
    {"internalVersion", &WebConfigParams::internalVersion},
    {"externalVersion", &WebConfigParams::externalVersion},
    {"supportedLanguages", &WebConfigParams::supportedLanguages},
    {"defaultLanguage", &WebConfigParams::defaultLanguage},
};

// What a value that the patch writes into an attribute is, once the parser
// has read it in a file of `encoding` whose bytes are read in `reading`, with
// the encoding that its declaration names: references resolved, given in
// UTF-8 as the parser gives it. Nothing when it can't stand in an attribute.
std::optional<std::string>
valueAsRead(std::string_view written, FileEncoding encoding,
            ByteReading reading = ByteReading::eachByteOneCharacter,
            const std::optional<std::string>& declaredEncoding = std::nullopt);

CheckFindings webFindings(const DocumentFacts& config, const DocumentFacts& result,
                          const WebConfigParams& release, FileEncoding encoding,
                          const WrittenKeys& written,
                          ByteReading reading = ByteReading::eachByteOneCharacter);
CheckFindings serverFindings(const DocumentFacts& config, const DocumentFacts& result);
CheckFindings dbFindings(const DocumentFacts& config, const DocumentFacts& result);
