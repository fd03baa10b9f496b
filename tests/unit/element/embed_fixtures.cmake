# Writes FIXTURES_CPP, a source that holds every file below FIXTURES_DIR as
# bytes, so that the tests find their fixtures on every platform, under Wine
# too, without a path to the source tree.
file(GLOB_RECURSE files RELATIVE ${FIXTURES_DIR} ${FIXTURES_DIR}/*.xml)
list(SORT files)
set(rows "")
foreach(name IN LISTS files)
  file(READ ${FIXTURES_DIR}/${name} hex HEX)
  string(LENGTH "${hex}" digits)
  math(EXPR size "${digits} / 2")
  string(REGEX REPLACE "(..)" "\\\\x\\1" escaped "${hex}")
  string(APPEND rows "    {\"${name}\", std::string(\"${escaped}\", ${size})},\n")
endforeach()
file(WRITE ${FIXTURES_CPP} "// Made by embed_fixtures.cmake from tests/unit/element/fixtures.
#include \"element/fixtures.h\"

const std::map<std::string, std::string>& elementFixtures()
{
    static const std::map<std::string, std::string> fixtures = {
${rows}    };
    return fixtures;
}
")
