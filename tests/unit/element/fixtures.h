#pragma once

// The files of tests/unit/element/fixtures, by their path below it
// ("CASE/config.xml", "CASE/expected.xml"), as bytes.

#include <map>
#include <string>

const std::map<std::string, std::string>& elementFixtures();
