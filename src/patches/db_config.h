#pragma once

#include "io/file_pair.h"

#include <iosfwd>
#include <string>

// Writes the portal's fixed database account into the MYSQL entry of
// DbConfig.xml, giving output2.txt beside it. Its result is 0 in every case;
// beside it, what failed with the two files.
RewriteOutcome patchDbConfig(std::string driveLetter);

// The database patch's line machine, run on an open configuration stream and
// an open result stream. Returns the patch's result.
int rewriteDbConfig(std::istream& config, std::ostream& result);
