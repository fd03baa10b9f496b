/*
 * Checks, through case tables, how rewriteServerConfig inserts a CrsUri line before the </WFS>
 * that ends a <WFS> section lacking one, and when it refuses a section written on one line. Each
 * case goes through rewrite, which expects ServerResult::ran and returns the CR LF text with the
 * refused line numbers. The last test cuts each tag by one character to show it is then not
 * recognised.
 */
#include "patches/rewritten.h"
#include "patches/server_config.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

// What the patch writes for `input`, and the lines it refuses.
Rewritten rewrite(const std::string& input)
{
    return rewriteExpecting(ServerResult::ran, input, rewriteServerConfig);
}

struct ServerCase {
    const char* name;
    std::string input;
    std::string expected;
    std::vector<std::size_t> refused = {};
};

// The same sixteen-space line is inserted before both an unindented and an indented </WFS>.
const std::string crsUri = "                <CrsUri>urn:x-ogc:def:crs:EPSG:4326</CrsUri>\r\n";

TEST(ServerConfigPatch, InsertsTheCrsUriLineBeforeTheEndOfSectionsThatNeedIt)
{
    // A section opens only on a line whose tag is exactly <WFS>, indent allowed, and closes at a
    // </WFS> line with no CrsUri on it. After a section has had its own CrsUri line, later
    // sections get none inserted. The inserted line does not count, though, so two bare sections
    // both get one. <WFS></WFS> on one line opens a section that runs to the next end tag and is
    // refused.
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
        {"a section on one line runs on to the next end tag, and is refused",
         "<WFS></WFS>\nmiddle\n</WFS>",
         "<WFS></WFS>\r\nmiddle\r\n" + crsUri + "</WFS>\r\n",
         {1}},
        {"an opening tag with attributes or in another case opens no section",
         "<WFS version=\"1.1\">\n</WFS>\n<wfs>\n</wfs>",
         "<WFS version=\"1.1\">\r\n</WFS>\r\n<wfs>\r\n</wfs>\r\n"},
        {"empty input", "", "\r\n"},
        {"a section left open at the end gets nothing", "<WFS>\n<Title>t</Title>\n",
         "<WFS>\r\n<Title>t</Title>\r\n\r\n"},
    };
    for (const ServerCase& c : cases) {
        SCOPED_TRACE(c.name);
        const Rewritten rewritten = rewrite(c.input);
        EXPECT_EQ(rewritten.result, c.expected);
        EXPECT_EQ(rewritten.refused, c.refused);
    }
}

// A one-line section is refused unless its CrsUri is on that line, even when an earlier section's
// CrsUri means nothing would be inserted.
TEST(ServerConfigPatch, RefusesASectionOnOneLineWithoutACrsUri)
{
    const struct {
        const char* name;
        std::string input;
        std::vector<std::size_t> refused;
    } cases[] = {
        {"an empty section", "<a>\n  <WFS></WFS>\n</a>", {2}},
        {"a section with content", "<WFS><Title>t</Title></WFS>", {1}},
        {"inside an open section", "<WFS>\n<WFS></WFS>\n</WFS>", {2}},
        {"after a section that named its CrsUri",
         "<WFS>\n<CrsUri>x</CrsUri>\n</WFS>\n<WFS></WFS>",
         {4}},
        {"a section on one line with its CrsUri", "<WFS><CrsUri>x</CrsUri></WFS>", {}},
        {"a closing tag before an opening one", "<WFS>\n</WFS><WFS>\n</WFS>", {}},
        {"an opening tag with attributes", "<WFS version=\"1.1\"></WFS>", {}},
        {"the served layout", "<WFS>\n</WFS>", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(rewrite(c.input).refused, c.refused);
    }
}

// `text` with each "CUT" in it replaced by `cut`.
std::string withCut(std::string text, const std::string& cut)
{
    // The search resumes after the text just inserted, so a cut that itself held "CUT" is not
    // replaced again.
    for (std::size_t at = text.find("CUT"); at != std::string::npos;
         at = text.find("CUT", at + cut.size())) {
        text.replace(at, 3, cut);
    }
    return text;
}

// A cut <WFS> opens nothing. A cut </WFS> leaves the section open, so nothing is inserted. A cut
// <CrsUri> does not count, so the line is inserted.
TEST(ServerConfigPatch, ATagOneCharacterShortIsNotRecognised)
{
    const struct {
        std::string text;
        // CUT stands for the text with a character missing at either end.
        std::string input;
        std::string expected;
    } cases[] = {
        // No section opens.
        {"<WFS>", "CUT\n</WFS>", "CUT\r\n</WFS>\r\n"},
        // The section never closes.
        {"</WFS>", "<WFS>\nCUT\n", "<WFS>\r\nCUT\r\n\r\n"},
        // The section names no reference system.
        {"<CrsUri>", "<WFS>\nCUT\n</WFS>", "<WFS>\r\nCUT\r\n" + crsUri + "</WFS>\r\n"},
    };
    for (const auto& c : cases) {
        for (const std::string& cut : {c.text.substr(1), c.text.substr(0, c.text.size() - 1)}) {
            SCOPED_TRACE(cut);
            EXPECT_EQ(rewrite(withCut(c.input, cut)).result, withCut(c.expected, cut));
        }
    }
}

}  // namespace
