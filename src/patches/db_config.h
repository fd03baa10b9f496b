#pragma once

#include "disk/drive_path.h"
#include "patches/patch_outcome.h"
#include "text/refusals.h"

#include <iosfwd>
#include <string_view>

// Where the database configuration and its result stand on a drive.
inline constexpr FilePair dbConfigFiles{
    R"(:\Inetpub\DbServices\DbConfig.xml)",
    R"(:\Inetpub\DbServices\output2.txt)",
};

// The portal's database account, which the patch writes into every MYSQL
// entry and which the check of its result expects there.
constexpr std::string_view portalUser = "tarvik";
constexpr std::string_view portalPassword = "tarvik580";

// The database patch's result, by what it adds to the exit status: nothing.
enum class DbResult { ran = 0 };

// Writes the portal's fixed database account into the MYSQL entry of
// DbConfig.xml, giving output2.txt beside it.
PatchOutcome<DbResult> patchDbConfig(const Installation& installation);

// The database patch's line machine, run on an open configuration stream and
// an open result stream. In a MYSQL entry it refuses a value on its tag line,
// markup on a value line, and tags on the entry's opening line.
DbResult rewriteDbConfig(std::istream& config, std::ostream& result, Refusals& refusals);
