#pragma once

#include "patches/release.h"
#include "text/refusals.h"

#include <iosfwd>
#include <string_view>

class LineReader;

// Where the database configuration and its result stand on a drive.
inline constexpr std::string_view dbConfigPath = R"(:\Inetpub\DbServices\DbConfig.xml)";
inline constexpr std::string_view dbResultPath = R"(:\Inetpub\DbServices\output2.txt)";

// The database patch's result, by what it adds to the exit status: nothing.
enum class DbResult { ran = 0 };

// The database patch's line machine, which writes the portal's fixed database
// account into the MYSQL entry of DbConfig.xml, run on the lines of the file
// and an open result stream. In a MYSQL entry it refuses a value on its tag line,
// markup on a value line, and tags on the entry's opening line.
DbResult rewriteDbConfig(LineReader& config, std::ostream& result, Refusals& refusals);
