/*
 * Checks the rewrite of a server configuration text. Every line comes out ending in CR LF. A
 * section opened by a line that is exactly <WFS> and closed by a later </WFS> gets the fixed
 * CrsUri line put before its end tag when no CrsUri line has been met inside a section so far. The
 * helper runs each text through string streams and expects the rewrite to return 1.
 */
#include "patches/server_config.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

namespace {

// Rewrites a whole text in memory; a return other than 1 fails the calling test, but the text is
// still returned so the comparison also runs.
std::string rewrite(const std::string& input)
{
    std::istringstream config(input);
    std::ostringstream result;
    EXPECT_EQ(rewriteServerConfig(config, result), 1);
    return result.str();
}

struct ServerCase {
    const char* name;
    std::string input;
    std::string expected;
};

// The inserted line, with its own fixed indent and CR LF end, whatever indent the section's other
// lines have.
const std::string crsUri = "                <CrsUri>urn:x-ogc:def:crs:EPSG:4326</CrsUri>\r\n";

TEST(ServerConfigPatch, InsertsTheCrsUriLineBeforeTheEndOfSectionsThatNeedIt)
{
    // What the cases pin down: a final line break in the input leaves an empty last line, so
    // "</Services>\n" ends in two CR LF and empty input gives one; a line holding both a CrsUri
    // tag and </WFS> counts as a CrsUri line but closes nothing; the line <WFS></WFS> opens a
    // section that the lone </WFS> two lines later closes.
    const ServerCase cases[] = {
        {"no section", "<WMS>\n</WMS>", "<WMS>\r\n</WMS>\r\n"},
        {"section without a CrsUri line",
         "<Services>\n  <WFS>\n    <Title>t</Title>\n  </WFS>\n</Services>\n",
         "<Services>\r\n  <WFS>\r\n    <Title>t</Title>\r\n" + crsUri +
             "  </WFS>\r\n</Services>\r\n\r\n"},
        {"empty section", "<WFS>\n</WFS>", "<WFS>\r\n" + crsUri + "</WFS>\r\n"},
        {"section with a CrsUri line of any value", "<WFS>\n<CrsUri>urn:other</CrsUri>\n</WFS>",
         "<WFS>\r\n<CrsUri>urn:other</CrsUri>\r\n</WFS>\r\n"},
        {"the first section's CrsUri line serves the second",
         "<WFS>\n<CrsUri>x</CrsUri>\n</WFS>\n<WFS>\n</WFS>",
         "<WFS>\r\n<CrsUri>x</CrsUri>\r\n</WFS>\r\n<WFS>\r\n</WFS>\r\n"},
        {"two sections without a CrsUri line both get one", "<WFS>\n</WFS>\n<WFS>\n</WFS>",
         "<WFS>\r\n" + crsUri + "</WFS>\r\n<WFS>\r\n" + crsUri + "</WFS>\r\n"},
        {"only the first of two sections lacks a CrsUri line",
         "<WFS>\n</WFS>\n<WFS>\n<CrsUri>x</CrsUri>\n</WFS>",
         "<WFS>\r\n" + crsUri + "</WFS>\r\n<WFS>\r\n<CrsUri>x</CrsUri>\r\n</WFS>\r\n"},
        {"a CrsUri line outside any section does not count", "<CrsUri>x</CrsUri>\n<WFS>\n</WFS>",
         "<CrsUri>x</CrsUri>\r\n<WFS>\r\n" + crsUri + "</WFS>\r\n"},
        {"a line with CrsUri and the end tag does not end the section",
         "<WFS>\n<CrsUri>x</CrsUri></WFS>\n<WFS>\n</WFS>\nafter",
         "<WFS>\r\n<CrsUri>x</CrsUri></WFS>\r\n<WFS>\r\n</WFS>\r\nafter\r\n"},
        {"a section on one line runs on to the next end tag", "<WFS></WFS>\nmiddle\n</WFS>",
         "<WFS></WFS>\r\nmiddle\r\n" + crsUri + "</WFS>\r\n"},
        {"an opening tag with attributes or in another case opens no section",
         "<WFS version=\"1.1\">\n</WFS>\n<wfs>\n</wfs>",
         "<WFS version=\"1.1\">\r\n</WFS>\r\n<wfs>\r\n</wfs>\r\n"},
        {"empty input", "", "\r\n"},
        {"a section left open at the end gets nothing", "<WFS>\n<Title>t</Title>\n",
         "<WFS>\r\n<Title>t</Title>\r\n\r\n"},
    };
    for (const ServerCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(rewrite(c.input), c.expected);
    }
}

}  // namespace
