#pragma once

// Two pairs of the portal, the web configuration's and the database
// configuration's, as the journal, the receipt and putting in place name them.

#include "pair/file_pair.h"

#include <vector>

inline const PairPlace webPair{R"(:\Inetpub\wwwroot\TLX\webconfig.xml)",
                               R"(:\Inetpub\wwwroot\TLX\output5.txt)"};
inline const PairPlace dbPair{R"(:\Inetpub\DbServices\DbConfig.xml)",
                              R"(:\Inetpub\DbServices\output2.txt)"};
// The pairs that a text read back may name.
inline const std::vector<PairPlace> knownPairs{webPair, dbPair};
