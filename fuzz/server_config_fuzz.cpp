// The server patch only inserts the CrsUri line, and only directly before a
// line that holds "</WFS>": taking the inserted lines out gives the plain copy.

#include "patches/server_config.h"
#include "properties.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string input(reinterpret_cast<const char*>(data), size);
    const std::string crsUriLine = "                <CrsUri>urn:x-ogc:def:crs:EPSG:4326</CrsUri>";

    int patchResult = 0;
    const auto result = resultLines(rewriteToString(input, patchResult, rewriteServerConfig));
    const auto plain = inputLines(input);
    REQUIRE(patchResult == 1);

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
    return 0;
}
