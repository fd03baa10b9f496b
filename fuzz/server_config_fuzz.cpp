// The server patch only inserts the CrsUri line, and only directly before a
// line that holds "</WFS>": taking the inserted lines out gives the plain copy.
// It refuses only lines that hold both "<WFS>" and "</WFS>". Its check holds
// the result to whether the configuration parses.

#include "patches/server_config.h"
#include "properties.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string input(reinterpret_cast<const char*>(data), size);
    const std::string crsUriLine = "                <CrsUri>urn:x-ogc:def:crs:EPSG:4326</CrsUri>";

    const auto rewritten = rewriteToString(input, rewriteServerConfig);
    const auto result = resultLines(rewritten.written);
    const auto plain = inputLines(input);
    REQUIRE(rewritten.result == ServerResult::ran);

    std::size_t p = 0;
    for (const std::string& line : result) {
        if (p < plain.size() && line == plain[p]) {
            ++p;
            continue;
        }
        REQUIRE(line == crsUriLine);
        REQUIRE(p < plain.size() && plain[p].find("</WFS>") != std::string::npos);
    }
    REQUIRE(p == plain.size());
    requireRefusalsAmong(rewritten.refusals, plain, [](const std::string& line) {
        return line.find("<WFS>") != std::string::npos && line.find("</WFS>") != std::string::npos;
    });
    const CheckFindings findings =
        checkServerResult(fileBytesOf(input), byteSourceOf(rewritten.written), FileEncoding::bytes);
    requireCheckHoldsToParsing(input, rewritten.written, findings);
    return 0;
}
