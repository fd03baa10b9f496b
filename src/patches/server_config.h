#pragma once

#include "io/file_pair.h"

#include <iosfwd>
#include <string>

// Makes sure the WFS section of ServerConfig.xml names a coordinate reference
// system, giving output6.txt beside it. Its result is 1 in every case; beside
// it, what failed with the two files.
RewriteOutcome patchServerConfig(std::string driveLetter);

// The server patch's line machine, run on an open configuration stream and an
// open result stream. Returns the patch's result.
int rewriteServerConfig(std::istream& config, std::ostream& result);
