#pragma once

#include "io/refusals.h"

#include <cstddef>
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
