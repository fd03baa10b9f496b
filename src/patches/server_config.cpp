#include "patches/server_config.h"

#include "io/file_pair.h"
#include "io/line_reader.h"
#include "io/line_writer.h"
#include "patches/holds.h"

#include <string_view>

namespace {

constexpr FilePair serverConfigFiles{
    R"(:\Inetpub\Skyloom\portal\ServerConfig.xml)",
    R"(:\Inetpub\Skyloom\portal\output6.txt)",
};

constexpr std::string_view sectionStart = "<WFS>";
constexpr std::string_view sectionEnd = "</WFS>";
constexpr std::string_view crsUriTag = "<CrsUri>";

constexpr std::string_view crsUriLine =
    "                <CrsUri>urn:x-ogc:def:crs:EPSG:4326</CrsUri>";

}  // namespace

int rewriteServerConfig(std::istream& config, std::ostream& result)
{
    LineWriter writer(result);
    enum class State { Outside, InSection };
    State state = State::Outside;
    // Once any WFS section has named its reference system, no later section
    // gets the CrsUri line: the mark is never cleared.
    bool crsUriSeen = false;

    forEachLine(config, [&](const std::string& line) {
        if (state == State::Outside) {
            if (holds(line, sectionStart)) {
                state = State::InSection;
            }
        } else if (holds(line, crsUriTag)) {
            crsUriSeen = true;
        } else if (holds(line, sectionEnd)) {
            if (!crsUriSeen) {
                writer.writeLine(crsUriLine);
            }
            state = State::Outside;
        }
        writer.writeLine(line);
    });
    // A section still open when the input ends gets no CrsUri line: there is
    // no closing line to put it before.
    return 1;
}

RewriteOutcome patchServerConfig(std::string driveLetter)
{
    return rewriteFilePair(driveLetter, serverConfigFiles, 1, rewriteServerConfig);
}
