#pragma once

#include "text/refusals.h"

#include <iosfwd>
#include <string_view>

class LineReader;

// Where the server configuration and its result stand on a drive.
inline constexpr std::string_view serverConfigPath = R"(:\Inetpub\Skyloom\portal\ServerConfig.xml)";
inline constexpr std::string_view serverResultPath = R"(:\Inetpub\Skyloom\portal\output6.txt)";

// The element that names a WFS section's coordinate reference system, as the
// server patch writes it.
inline constexpr std::string_view crsUriElement = "<CrsUri>urn:x-ogc:def:crs:EPSG:4326</CrsUri>";

// The server patch's result, by what it adds to the exit status: it adds 1
// whenever it runs, whatever it finds.
enum class ServerResult { ran = 1 };

// The server patch's line machine, which makes sure that the WFS section of
// ServerConfig.xml names a coordinate reference system, run on the lines of
// the file and an open result stream. It refuses a WFS section written on one
// line.
ServerResult rewriteServerConfig(LineReader& config, std::ostream& result, Refusals& refusals);
