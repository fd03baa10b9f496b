#include "patches/db_config.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

namespace {

std::string rewrite(const std::string& input)
{
    std::istringstream config(input);
    std::ostringstream result;
    EXPECT_EQ(rewriteDbConfig(config, result), 0);
    return result.str();
}

struct DbCase {
    const char* name;
    std::string input;
    std::string expected;
};

TEST(DbConfigPatch, WritesTheFixedAccountIntoMysqlEntries)
{
    const DbCase cases[] = {
        {"served layout",
         "<Databases>\n"
         "  <Database name=\"MYSQL\" enabled=\"true\">\n"
         "    <user>\n"
         "      root\n"
         "    </user>\n"
         "    <password>\n"
         "      secret\n"
         "    </password>\n"
         "  </Database>\n"
         "</Databases>\n",
         "<Databases>\r\n"
         "  <Database name=\"MYSQL\" enabled=\"true\">\r\n"
         "    <user>\r\n\t\t\ttarvik\r\n    </user>\r\n"
         "    <password>\r\n\t\t\ttarvik580\r\n    </password>\r\n"
         "  </Database>\r\n"
         "</Databases>\r\n"
         "\r\n"},
        {"markers that do not match leave everything as it is",
         "<Database name=\"MYSQL\" enabled=\"false\">\n<user>\nroot\n</Database>\n"
         "<Database enabled=\"true\" name=\"MYSQL\">\n<user>\nroot\n</Database>\n"
         "<Database name=\"MYSQL\"  enabled=\"true\">\n<user>\nroot\n</Database>\n"
         "<Database name='MYSQL' enabled='true'>\n<user>\nroot\n</Database>\n"
         "<Database name=\"mysql\" enabled=\"true\">\n<user>\nroot",
         "<Database name=\"MYSQL\" enabled=\"false\">\r\n<user>\r\nroot\r\n</Database>\r\n"
         "<Database enabled=\"true\" name=\"MYSQL\">\r\n<user>\r\nroot\r\n</Database>\r\n"
         "<Database name=\"MYSQL\"  enabled=\"true\">\r\n<user>\r\nroot\r\n</Database>\r\n"
         "<Database name='MYSQL' enabled='true'>\r\n<user>\r\nroot\r\n</Database>\r\n"
         "<Database name=\"mysql\" enabled=\"true\">\r\n<user>\r\nroot\r\n"},
        {"user and password of another entry are kept",
         "<Database name=\"ORACLE\" "
         "enabled=\"true\">\n<user>\nscott\n<password>\ntiger\n</Database>",
         "<Database name=\"ORACLE\" enabled=\"true\">\r\n<user>\r\nscott\r\n<password>\r\ntiger\r\n"
         "</Database>\r\n"},
        {"two entries are both patched, lines between them kept",
         "name=\"MYSQL\" enabled=\"true\"\n<user>\na\n</Database>\n<user>\nkept\n"
         "name=\"MYSQL\" enabled=\"true\"\n<password>\nb\n</Database>",
         "name=\"MYSQL\" "
         "enabled=\"true\"\r\n<user>\r\n\t\t\ttarvik\r\n</Database>\r\n<user>\r\nkept\r\n"
         "name=\"MYSQL\" enabled=\"true\"\r\n<password>\r\n\t\t\ttarvik580\r\n</Database>\r\n"},
        {"a value line holding the closing tag is replaced and the entry stays open",
         "name=\"MYSQL\" enabled=\"true\"\n<user>\n</Database>\n<password>\nb\n</Database>",
         "name=\"MYSQL\" "
         "enabled=\"true\"\r\n<user>\r\n\t\t\ttarvik\r\n<password>\r\n\t\t\ttarvik580\r\n</"
         "Database>\r\n"},
        {"a line holding both tags counts as the user tag",
         "name=\"MYSQL\" enabled=\"true\"\n<user><password>\nvalue\nnext\n</Database>",
         "name=\"MYSQL\" "
         "enabled=\"true\"\r\n<user><password>\r\n\t\t\ttarvik\r\nnext\r\n</Database>\r\n"},
        {"a tag beside the closing tag keeps the entry open",
         "name=\"MYSQL\" enabled=\"true\"\n<user></Database>\nroot\n<password>\nb\n</Database>",
         "name=\"MYSQL\" "
         "enabled=\"true\"\r\n<user></"
         "Database>\r\n\t\t\ttarvik\r\n<password>\r\n\t\t\ttarvik580\r\n</Database>\r\n"},
        {"the marker line is looked at for the marker only",
         "<Database name=\"MYSQL\" "
         "enabled=\"true\"><user></Database>\nkept\n<password>\nb\n</Database>",
         "<Database name=\"MYSQL\" "
         "enabled=\"true\"><user></Database>\r\nkept\r\n<password>\r\n\t\t\ttarvik580\r\n</"
         "Database>\r\n"},
        {"a user tag as the last line still gets the account line",
         "name=\"MYSQL\" enabled=\"true\"\n<user>",
         "name=\"MYSQL\" enabled=\"true\"\r\n<user>\r\n\t\t\ttarvik\r\n"},
        {"a user tag with a final line end gets it once",
         "name=\"MYSQL\" enabled=\"true\"\n<user>\n",
         "name=\"MYSQL\" enabled=\"true\"\r\n<user>\r\n\t\t\ttarvik\r\n"},
        {"an entry left open at the end is copied through",
         "name=\"MYSQL\" enabled=\"true\"\n<password>\nb\nrest",
         "name=\"MYSQL\" enabled=\"true\"\r\n<password>\r\n\t\t\ttarvik580\r\nrest\r\n"},
        {"empty input", "", "\r\n"},
    };
    for (const DbCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(rewrite(c.input), c.expected);
    }
}

}  // namespace
