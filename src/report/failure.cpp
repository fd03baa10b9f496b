#include "report/failure.h"

#include <algorithm>

std::string messageOf(const Failure& failure)
{
    if (failure.path.empty()) {
        return failure.what;
    }
    std::string message = failure.path;
    if (failure.lineNumber != 0) {
        message += ':' + std::to_string(failure.lineNumber);
    }
    message += ": ";
    message += failure.what;
    return message;
}

int worstStatusOf(const Failures& failures)
{
    int worst = 0;
    for (const Failure& failure : failures) {
        worst = std::max(worst, exitStatusOf(failure.kind));
    }
    return worst;
}
