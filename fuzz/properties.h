#pragma once

// What every fuzz target checks against: the lines of an input as a DOS text
// file defines them, and the lines of a result file, each worked out directly
// from the bytes rather than with the program's own reader; how a line
// machine is run on an input, and its refusals checked against those lines;
// and what the check of a result must tell about it.

#include "check/document_facts.h"
#include "check/result_checks.h"
#include "text/line_reader.h"
#include "text/refusals.h"

#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

// Stops the run with the failed property, so libFuzzer keeps the input.
#define REQUIRE(condition)                                                                         \
    do {                                                                                           \
        if (!(condition)) {                                                                        \
            std::fprintf(stderr, "property failed: %s\n", #condition);                             \
            std::abort();                                                                          \
        }                                                                                          \
    } while (false)

// The input up to its first Ctrl-Z, split at each LF, with the CR of a CR LF
// taken off. A final line end leaves one more, empty, line.
inline std::vector<std::string> inputLines(std::string_view input)
{
    input = input.substr(0, input.find('\x1a'));
    std::vector<std::string> lines(1);
    for (std::size_t i = 0; i < input.size(); ++i) {
        const bool crLf = input[i] == '\r' && i + 1 < input.size() && input[i + 1] == '\n';
        if (input[i] == '\n') {
            lines.emplace_back();
        } else if (!crLf) {
            lines.back() += input[i];
        }
    }
    return lines;
}

// The lines of a result file, which must end every line with CR LF.
inline std::vector<std::string> resultLines(std::string_view result)
{
    std::vector<std::string> lines;
    while (!result.empty()) {
        const std::size_t end = result.find("\r\n");
        REQUIRE(end != std::string_view::npos);
        lines.emplace_back(result.substr(0, end));
        result.remove_prefix(end + 2);
    }
    return lines;
}

// What a line machine gave for one input: its result, the bytes it wrote and
// the lines it refused.
template <typename Result> struct Rewritten {
    Result result;
    std::string written;
    Refusals refusals;
};

// Runs a line machine on `input`.
template <typename Rewrite> auto rewriteToString(const std::string& input, Rewrite rewrite)
{
    std::istringstream file(input);
    LineReader config(file);
    std::ostringstream out;
    Refusals refusals;
    const auto result = rewrite(config, out, refusals);
    return Rewritten<std::decay_t<decltype(result)>>{result, out.str(), refusals};
}

// A machine refuses only lines of its input, each for a reason it gives, and
// only lines for which `mayRefuse` holds. Lines are counted from 1.
template <typename MayRefuse>
void requireRefusalsAmong(const Refusals& refusals, const std::vector<std::string>& lines,
                          MayRefuse mayRefuse)
{
    for (const Refusal& refusal : refusals.list()) {
        REQUIRE(refusal.lineNumber >= 1 && refusal.lineNumber <= lines.size());
        REQUIRE(!refusal.reason.empty());
        REQUIRE(mayRefuse(lines[refusal.lineNumber - 1]));
    }
}

// Whether `document`, in bytes, is well-formed XML in `reading`: read on its
// own, without gathering facts, apart from the check's reading of it.
inline bool parses(const std::string& document,
                   ByteReading reading = ByteReading::eachByteOneCharacter)
{
    return readWellFormedness(byteSourceOf(document), FileEncoding::bytes, reading).parse.reading ==
           Reading::wellFormed;
}

// How many lines the parser counts in `document`: a line ends at LF, at CR
// LF and at a CR alone.
inline std::size_t parserLineCount(std::string_view document)
{
    std::size_t lines = 1;
    for (std::size_t i = 0; i < document.size(); ++i) {
        const bool crLf = document[i] == '\r' && i + 1 < document.size() && document[i + 1] == '\n';
        lines += (document[i] == '\n' || document[i] == '\r') && !crLf ? 1 : 0;
    }
    return lines;
}

// What the check of a result tells, against whether the configuration and the
// result parse: as the configuration declares, or, where it doesn't parse that
// way, with each byte one character, both read alike. A configuration that
// doesn't parse either way lets the result stand: no findings. One that parses
// holds its result to the rules, and a result that doesn't parse gives the
// well-formed finding alone, so it is never handed over: whatever the line
// machine did, a result handed over from a configuration that parses also
// parses. A finding's line is one of the result's.
inline void requireCheckHoldsToParsing(const std::string& config, const std::string& result,
                                       const CheckFindings& findings)
{
    const ByteReading reading = parses(config, ByteReading::asDeclared)
                                    ? ByteReading::asDeclared
                                    : ByteReading::eachByteOneCharacter;
    if (!parses(config, reading)) {
        REQUIRE(findings.empty());
        return;
    }
    if (!parses(result, reading)) {
        REQUIRE(findings.size() == 1);
        REQUIRE(findings.front().message.rfind("well-formed: ", 0) == 0);
    }
    for (const CheckFinding& finding : findings) {
        REQUIRE(finding.line <= parserLineCount(result));
    }
}
