#pragma once

#include "disk/drive_path.h"
#include "patches/patch_outcome.h"
#include "text/refusals.h"

#include <iosfwd>

// Where the server configuration and its result stand on a drive.
inline constexpr FilePair serverConfigFiles{
    R"(:\Inetpub\Skyloom\portal\ServerConfig.xml)",
    R"(:\Inetpub\Skyloom\portal\output6.txt)",
};

// The server patch's result, by what it adds to the exit status: it adds 1
// whenever it runs, whatever it finds.
enum class ServerResult { ran = 1 };

// Makes sure the WFS section of ServerConfig.xml names a coordinate reference
// system, giving output6.txt beside it.
PatchOutcome<ServerResult> patchServerConfig(const Installation& installation);

// The server patch's line machine, run on an open configuration stream and an
// open result stream. It refuses a WFS section written on one line.
ServerResult rewriteServerConfig(std::istream& config, std::ostream& result, Refusals& refusals);
