/*
 * Gives the name in StepNames that a Named stands for; Named::none, or any value outside the enum,
 * gives a static empty string.
 */
#include "apply/steps.h"

const std::string& nameOf(const StepNames& names, Named named)
{
    static const std::string noName;
    switch (named) {
    case Named::config:
        return names.config;
    case Named::newBackup:
        return names.newBackup;
    case Named::backup:
        return names.backup;
    case Named::oldBackup:
        return names.oldBackup;
    case Named::result:
        return names.result;
    case Named::none:
        break;
    }
    return noName;
}
