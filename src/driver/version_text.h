#pragma once

#include <string>

// What --version prints: the program's version on the first line, which
// installers read, and on the second the expat that the program carries, as
// expat itself names its version, with the Debian source revision it was
// built from where the build made it from that source.
std::string versionText();
