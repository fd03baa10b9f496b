#include "driver/version_text.h"

#include "version.h"

#include <expat.h>

std::string versionText()
{
    // The library linked, not the header compiled against, names the expat
    // that the program carries.
    std::string text = "confpatch " CONFPATCH_VERSION "\n";
    text += XML_ExpatVersion();
    // The revision is empty where the build links the system's expat.
    if (sizeof CONFPATCH_EXPAT_DEBIAN_SOURCE > 1) {
        text += " (Debian source " CONFPATCH_EXPAT_DEBIAN_SOURCE ")";
    }
    text += '\n';
    return text;
}
