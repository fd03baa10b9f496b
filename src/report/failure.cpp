/*
 * Builds the failures of a run and picks its exit status. failureOf copies a Wording's views into
 * owned strings. messageOf lays out a failure as an optional "path[:line]: " prefix, then its
 * what, the fate words chosen by the Telling, and its after. worstStatusOf reduces a list to the
 * largest exitStatusOf value.
 */
#include "report/failure.h"

#include <algorithm>
#include <utility>

namespace {

// What became of a result, in the words of a run that leaves its results
// beside their configuration files, and of one that puts them in place.
struct FateWords {
    std::string_view beside;
    std::string_view applied;
};

// Each fate gives a pair of words, one for each Telling; nothing leaves both views empty, so a
// failure without a fate runs its what straight into its after.
FateWords wordsOf(ResultFate fate)
{
    switch (fate) {
    case ResultFate::notPutInPlace:
        return {"must not be applied", "is not put in place"};
    case ResultFate::leftEmpty:
        return {"its result file is left empty", "no result is written for it"};
    case ResultFate::empty:
        return {"its result file is empty", "no result is written for it"};
    case ResultFate::holdsPart:
        return {"it holds only part of its result", "it is not put in place"};
    case ResultFate::nothing:
        break;
    }
    return {};
}

}  // namespace

// The string_views of `words` are copied into std::string members, so the Failure owns its text.
Failure failureOf(FailureKind kind, std::string path, std::size_t lineNumber, const Wording& words)
{
    return {kind,       std::move(path),         lineNumber, std::string(words.what),
            words.fate, std::string(words.after)};
}

std::string messageOf(const Failure& failure, Telling telling)
{
    std::string message;
    if (!failure.path.empty()) {
        message = failure.path;
        if (failure.lineNumber != 0) {
            message += ':' + std::to_string(failure.lineNumber);
        }
        message += ": ";
    }
    const FateWords fate = wordsOf(failure.fate);
    message += failure.what;
    message += telling == Telling::resultsApplied ? fate.applied : fate.beside;
    message += failure.after;
    return message;
}

int worstStatusOf(const Failures& failures)
{
    // Starting from 0 makes an empty list give 0; the statuses are the enum's values, so the
    // largest one is the most serious.
    int worst = 0;
    for (const Failure& failure : failures) {
        worst = std::max(worst, exitStatusOf(failure.kind));
    }
    return worst;
}
