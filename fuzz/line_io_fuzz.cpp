// Copying every line back gives the input cut at its first Ctrl-Z, each line
// end as CR LF, and one more line end, and the lines come numbered 1, 2, 3...;
// a written line is its pieces with every LF as CR LF, and a CR LF after them.

#include "properties.h"
#include "text/line_reader.h"
#include "text/line_writer.h"

#include <fuzzer/FuzzedDataProvider.h>

namespace {

std::string crLfText(std::string_view text, bool keepCrLf)
{
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\n' && !(keepCrLf && i > 0 && text[i - 1] == '\r')) {
            out += '\r';
        }
        out += text[i];
    }
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string input(reinterpret_cast<const char*>(data), size);

    std::size_t linesSeen = 0;
    const auto copied = rewriteToString(input, [&](LineReader& in, std::ostream& out, Refusals&) {
        LineWriter writer(out);
        forEachLine(in, [&](const std::string& line, std::size_t lineNumber) {
            REQUIRE(lineNumber == ++linesSeen);
            writer.writeLine(line);
        });
        return !writer.failed();
    });
    REQUIRE(copied.result);
    const std::string& copy = copied.written;
    const std::string text = input.substr(0, input.find('\x1a'));
    REQUIRE(copy == crLfText(text, true) + "\r\n");
    REQUIRE(linesSeen == inputLines(input).size());

    FuzzedDataProvider provider(data, size);
    const std::string first = provider.ConsumeRandomLengthString();
    const std::string second = provider.ConsumeRandomLengthString();
    const std::string third = provider.ConsumeRemainingBytesAsString();
    std::ostringstream written;
    LineWriter writer(written);
    writer.writeLine({first, second, third});
    REQUIRE(!writer.failed());
    REQUIRE(written.str() == crLfText(first + second + third, false) + "\r\n");
    return 0;
}
