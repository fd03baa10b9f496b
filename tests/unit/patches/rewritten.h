#pragma once

// What a line machine made of an input, for the patches' case tables.

#include "text/line_reader.h"
#include "text/refusals.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <sstream>
#include <string>
#include <vector>

// The numbers of the lines refused, in order, so that a table can name them.
inline std::vector<std::size_t> refusedLines(const Refusals& refusals)
{
    std::vector<std::size_t> lines;
    for (const Refusal& refusal : refusals.list()) {
        lines.push_back(refusal.lineNumber);
    }
    return lines;
}

// What a line machine wrote for an input, and the lines it refused.
struct Rewritten {
    std::string result;
    std::vector<std::size_t> refused;
};

// Runs `lineMachine` on `input`, expecting it to return `expected`.
template <typename Result, typename LineMachine>
Rewritten rewriteExpecting(Result expected, const std::string& input, LineMachine lineMachine)
{
    std::istringstream file(input);
    LineReader config(file);
    std::ostringstream result;
    Refusals refusals;
    EXPECT_EQ(lineMachine(config, result, refusals), expected);
    return {result.str(), refusedLines(refusals)};
}
