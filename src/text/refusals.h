#pragma once

// The lines of a configuration file that a rewrite can't patch soundly.

#include <cstddef>
#include <string_view>
#include <vector>

// A line that can't be patched soundly, and why, in words that tell the
// user what stands there. The reason is a text of the program's own; what
// becomes of the result is added where the refusal is told.
struct Refusal {
    std::size_t lineNumber;
    std::string_view reason;
};

// The refusals of one configuration file, in the order of its lines. A
// rewrite still writes every line as its rules make it; a refusal only says
// that the result must not be applied.
class Refusals {
public:
    // Refuses line `lineNumber` (counted from 1) for `reason`. A line is
    // refused once: a later reason for the same line is not kept.
    void refuse(std::size_t lineNumber, std::string_view reason)
    {
        if (list_.empty() || list_.back().lineNumber < lineNumber) {
            list_.push_back({lineNumber, reason});
        }
    }

    bool empty() const { return list_.empty(); }
    const std::vector<Refusal>& list() const { return list_; }

private:
    std::vector<Refusal> list_;
};
