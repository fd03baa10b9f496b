// The database patch keeps every line of the plain copy, except lines it
// replaces by the user name or password line, each directly after a line
// holding "<user>" or "<password>". Only such an account line may follow the
// last line, for a tag that ends the input. It refuses only lines that hold
// markup. Its check holds the result to whether the configuration parses.

#include "patches/db_config.h"
#include "properties.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string input(reinterpret_cast<const char*>(data), size);
    const std::string userNameLine = "\t\t\ttarvik";
    const std::string passwordLine = "\t\t\ttarvik580";

    const auto rewritten = rewriteToString(input, rewriteDbConfig);
    const auto result = resultLines(rewritten.written);
    const auto plain = inputLines(input);
    REQUIRE(rewritten.result == DbResult::ran);
    REQUIRE(result.size() == plain.size() || result.size() == plain.size() + 1);

    for (std::size_t i = 0; i < result.size(); ++i) {
        if (i < plain.size() && result[i] == plain[i]) {
            continue;
        }
        REQUIRE(i > 0);
        const std::string& tagLine = result[i - 1];
        REQUIRE((result[i] == userNameLine && tagLine.find("<user>") != std::string::npos) ||
                (result[i] == passwordLine && tagLine.find("<password>") != std::string::npos));
    }
    requireRefusalsAmong(rewritten.refusals, plain, [](const std::string& line) {
        return line.find('<') != std::string::npos;
    });
    const CheckFindings findings =
        checkDbResult(fileBytesOf(input), byteSourceOf(rewritten.written), FileEncoding::bytes);
    requireCheckHoldsToParsing(input, rewritten.written, findings);
    return 0;
}
