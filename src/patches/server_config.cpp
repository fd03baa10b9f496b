#include "patches/server_config.h"

#include "patches/holds.h"
#include "report/messages.h"
#include "text/line_reader.h"
#include "text/line_writer.h"

#include <string_view>

namespace {

constexpr std::string_view sectionStart = "<WFS>";
constexpr std::string_view sectionEnd = "</WFS>";
constexpr std::string_view crsUriTag = "<CrsUri>";

constexpr std::string_view crsUriIndent = "                ";

// A WFS section that opens and closes on one line, without a CrsUri element:
// the line rules can't put the CrsUri line inside it.
bool isSectionOnOneLine(std::string_view line)
{
    const std::size_t start = line.find(sectionStart);
    return start != std::string_view::npos &&
           line.find(sectionEnd, start + sectionStart.size()) != std::string_view::npos &&
           !holds(line, crsUriTag);
}

}  // namespace

ServerResult rewriteServerConfig(LineReader& config, std::ostream& result, Refusals& refusals)
{
    LineWriter writer(result);
    enum class State { Outside, InSection };
    State state = State::Outside;
    // Once any WFS section has named its reference system, no later section
    // gets the CrsUri line: the mark is never cleared.
    bool crsUriSeen = false;

    forEachLine(config, [&](const std::string& line, std::size_t lineNumber) {
        if (isSectionOnOneLine(line)) {
            refusals.refuse(lineNumber, message::wfsOnOneLine);
        }
        if (state == State::Outside) {
            if (holds(line, sectionStart)) {
                state = State::InSection;
            }
        } else if (holds(line, crsUriTag)) {
            crsUriSeen = true;
        } else if (holds(line, sectionEnd)) {
            if (!crsUriSeen) {
                writer.writeLine({crsUriIndent, crsUriElement});
            }
            state = State::Outside;
        }
        writer.writeLine(line);
    });
    // A section still open when the input ends gets no CrsUri line: there is
    // no closing line to put it before.
    return ServerResult::ran;
}
