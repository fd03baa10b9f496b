// The web patch keeps every line of the input that is not a settings line,
// unchanged and in order, and reports a missing-settings block exactly when
// some settings run was ended by a later line. It refuses only settings lines.
// Its check, told the keys that the machine wrote, holds the result to whether
// the configuration parses. The release values come from the fuzz input too.

#include "patches/web_config.h"
#include "properties.h"

#include <fuzzer/FuzzedDataProvider.h>

namespace {

bool isSettingsLine(const std::string& line)
{
    return line.find("<add key") != std::string::npos;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzedDataProvider provider(data, size);
    WebConfigParams params;
    params.supportedLanguages = provider.ConsumeRandomLengthString(32);
    params.defaultLanguage = provider.ConsumeRandomLengthString(32);
    params.internalVersion = provider.ConsumeRandomLengthString(32);
    params.externalVersion = provider.ConsumeRandomLengthString(32);
    const std::string input = provider.ConsumeRemainingBytesAsString();

    WrittenKeys written;
    const auto rewritten =
        rewriteToString(input, [&](LineReader& config, std::ostream& out, Refusals& refusals) {
            return rewriteWebConfig(params, config, out, refusals, &written);
        });
    const auto result = resultLines(rewritten.written);
    const auto plain = inputLines(input);

    std::size_t r = 0;
    bool runEnded = false;
    for (std::size_t i = 0; i < plain.size(); ++i) {
        if (isSettingsLine(plain[i])) {
            continue;
        }
        runEnded = runEnded || (i > 0 && isSettingsLine(plain[i - 1]));
        while (r < result.size() && result[r] != plain[i]) {
            ++r;
        }
        REQUIRE(r < result.size());
        ++r;
    }
    REQUIRE(rewritten.result ==
            (runEnded ? WebResult::missingSettingsWritten : WebResult::noMissingSettingsBlock));
    requireRefusalsAmong(rewritten.refusals, plain, isSettingsLine);
    const CheckFindings findings = checkWebResult(
        fileBytesOf(input), byteSourceOf(rewritten.written), FileEncoding::bytes, params, written);
    requireCheckHoldsToParsing(input, rewritten.written, findings);
    return 0;
}
