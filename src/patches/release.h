#pragma once

// What the release writes into the portal's configuration files, shared by
// the patches that write it and the check that holds their results to it.

#include <set>
#include <string>
#include <string_view>

// What the web patch writes into the site's settings.
struct WebConfigParams {
    std::string supportedLanguages;
    std::string defaultLanguage;
    std::string internalVersion;
    std::string externalVersion;
};

// The keys whose lines the web patch wrote, by replacing a settings line or in
// a missing-settings block.
using WrittenKeys = std::set<std::string_view>;

// The portal's database account, which the patch writes into every MYSQL
// entry and which the check of its result expects there.
constexpr std::string_view portalUser = "tarvik";
constexpr std::string_view portalPassword = "tarvik580";
