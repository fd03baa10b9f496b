// A whole run on a disk in memory: which results it checks, when it puts
// them in place or takes them away, and what it tells.

#include "disk/fake_disk.h"
#include "driver/run_sequence.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr const char* webConfig = "D:/Inetpub/wwwroot/TLX/webconfig.xml";
constexpr const char* webResult = "D:/Inetpub/wwwroot/TLX/output5.txt";
constexpr const char* serverConfig = "D:/Inetpub/Skyloom/portal/ServerConfig.xml";
constexpr const char* serverResult = "D:/Inetpub/Skyloom/portal/output6.txt";
constexpr const char* dbConfig = "D:/Inetpub/DbServices/DbConfig.xml";
constexpr const char* dbResult = "D:/Inetpub/DbServices/output2.txt";

const std::string web = "<configuration>\r\n<appSettings>\r\n"
                        "<add key=\"defaultLanguage\" value=\"de\"/>\r\n"
                        "</appSettings>\r\n</configuration>\r\n";
const std::string server = "<Server>\r\n<WFS>\r\n</WFS>\r\n</Server>\r\n";
// A WFS element whose start tag the line rules don't know: they give it no
// CrsUri, the check of their result finds that, and it is patched by element.
const std::string serverUnknownTag =
    "<Server>\r\n<WFS enabled=\"true\">\r\n</WFS>\r\n</Server>\r\n";
const std::string serverByElement =
    "<Server>\r\n<WFS enabled=\"true\">\r\n    <CrsUri>urn:x-ogc:def:crs:EPSG:4326</CrsUri>\r\n"
    "</WFS>\r\n</Server>\r\n\r\n";
// The same element from an entity of the DOCTYPE: it has no bytes of its own
// to be patched at, and stays refused.
const std::string serverFromEntity =
    "<!DOCTYPE Server [<!ENTITY wfs \"<WFS enabled='true'></WFS>\">]>\r\n<Server>\r\n&wfs;\r\n"
    "</Server>\r\n";
const std::string db = "<Databases>\r\n<Database name=\"MYSQL\" enabled=\"true\">\r\n"
                       "<user>\r\nroot\r\n</user>\r\n<password>\r\nsecret\r\n</password>\r\n"
                       "</Database>\r\n</Databases>\r\n";

void layInstallation(FakeDisk& disk, const std::string& serverBytes = server)
{
    disk.addFile(webConfig, web);
    disk.addFile(serverConfig, serverBytes);
    disk.addFile(dbConfig, db);
}

// What a run gave: its status and each message it told.
struct RunTold {
    int status;
    std::vector<std::string> messages;
};

RunTold runOn(FakeDisk& disk, std::vector<std::string> words)
{
    const CommandLine line = readCommandLine(words);
    EXPECT_EQ(line.kind, CommandLine::Kind::run);
    std::ostringstream told;
    const int status = runSequence(line.request, disk, told);
    EXPECT_TRUE(disk.allFilesClosed());
    RunTold run{status, {}};
    std::istringstream lines(told.str());
    for (std::string message; std::getline(lines, message);) {
        run.messages.push_back(message);
    }
    return run;
}

const std::vector<std::string> release = {"e", "en", "en", "2.1.4", "D"};
const std::vector<std::string> applying = {"--apply", "e", "en", "en", "2.1.4", "D"};

TEST(RunSequence, ExitStatusIsTheSumUnlessAFileFailed)
{
    const struct {
        int resultSum;
        std::vector<FailureKind> kinds;
        int status;
    } cases[] = {
        {0, {}, 0},
        {2, {}, 2},
        {1, {FailureKind::refused}, 65},
        {1, {FailureKind::unreadable, FailureKind::refused}, 66},
        {0, {FailureKind::notCreated}, 73},
        {2, {FailureKind::writeFailed, FailureKind::notCreated}, 74},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.status);
        Failures failures;
        for (const FailureKind kind : c.kinds) {
            failures.push_back({kind, "", 0, "x"});
        }
        EXPECT_EQ(exitStatusOf(c.resultSum, failures), c.status);
    }
}

TEST(RunSequence, AGoodRunTellsNothingAndGivesTheSumOfThePatches)
{
    FakeDisk disk;
    layInstallation(disk);
    const RunTold run = runOn(disk, release);
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(run.messages.empty());
    for (const char* result : {webResult, serverResult, dbResult}) {
        SCOPED_TRACE(result);
        EXPECT_TRUE(disk.fileAt(result));
    }
    EXPECT_NE(disk.fileAt(serverResult)->find("<CrsUri>"), std::string::npos);
    EXPECT_EQ(disk.fileAt(webConfig), web);
}

TEST(RunSequence, ALayoutThatTheLineRulesCantServeIsPatchedByElement)
{
    for (const bool apply : {false, true}) {
        SCOPED_TRACE(apply ? "with --apply" : "results beside");
        FakeDisk disk;
        layInstallation(disk, serverUnknownTag);
        const RunTold run = runOn(disk, apply ? applying : release);
        EXPECT_EQ(run.status, apply ? 0 : 1);
        EXPECT_TRUE(run.messages.empty());
        EXPECT_EQ(disk.fileAt(apply ? serverConfig : serverResult), serverByElement);
    }
}

TEST(RunSequence, AResultThatStaysRefusedFailsTheRunNamingIt)
{
    for (const bool apply : {false, true}) {
        SCOPED_TRACE(apply ? "with --apply" : "results beside");
        FakeDisk disk;
        layInstallation(disk, serverFromEntity);
        const RunTold run = runOn(disk, apply ? applying : release);
        EXPECT_EQ(run.status, 65);
        ASSERT_EQ(run.messages.size(), 2U);
        // What the check found in the line rules' result, and why patching by
        // element can't serve the file.
        EXPECT_EQ(
            run.messages[0].rfind(R"(confpatch: D:\Inetpub\Skyloom\portal\output6.txt:3: )", 0), 0U)
            << run.messages[0];
        EXPECT_EQ(run.messages[1].rfind(
                      R"(confpatch: D:\Inetpub\Skyloom\portal\ServerConfig.xml:3: )", 0),
                  0U)
            << run.messages[1];
        // With --apply no configuration file changes, and no result stays.
        EXPECT_EQ(disk.fileAt(webConfig), web);
        EXPECT_EQ(disk.fileAt(serverConfig), serverFromEntity);
        EXPECT_EQ(disk.fileAt(webResult).has_value(), !apply);
        EXPECT_EQ(disk.fileAt(serverResult).has_value(), !apply);
    }
}

TEST(RunSequence, AFailureToPutInPlaceLeavesEveryConfigurationAsItWas)
{
    FakeDisk disk;
    layInstallation(disk);
    disk.failStep(DiskStep::rename, "output2.txt");
    const RunTold run = runOn(disk, applying);
    EXPECT_EQ(run.status, 74);
    ASSERT_EQ(run.messages.size(), 1U);
    EXPECT_EQ(run.messages[0].rfind(R"(confpatch: D:\Inetpub\DbServices\DbConfig.xml: )", 0), 0U)
        << run.messages[0];
    EXPECT_EQ(disk.fileAt(webConfig), web);
    EXPECT_EQ(disk.fileAt(serverConfig), server);
    EXPECT_EQ(disk.fileAt(dbConfig), db);
    EXPECT_EQ(disk.namesIn("D:/Inetpub/DbServices"), std::vector<std::string>{"DbConfig.xml"});
}

TEST(RunSequence, APartThatIsNotInstalledIsNoFailure)
{
    for (const bool apply : {false, true}) {
        SCOPED_TRACE(apply ? "with --apply" : "results beside");
        FakeDisk disk;
        disk.addFile(webConfig, web);
        disk.addFile(dbConfig, db);
        const RunTold run = runOn(disk, apply ? applying : release);
        EXPECT_EQ(run.status, apply ? 0 : 1);
        EXPECT_TRUE(run.messages.empty());
        EXPECT_FALSE(disk.fileAt(serverResult));
        EXPECT_EQ(disk.fileAt(webConfig) != web, apply);
    }
}

TEST(RunSequence, WhatFailsEveryPairIsToldOnce)
{
    const struct {
        const char* name;
        void (*lay)(FakeDisk&);
        std::vector<std::string> words;
        int status;
        std::string message;
    } cases[] = {
        {"no portal on the drive", [](FakeDisk& disk) { disk.addFolder("D:/Inetpub"); }, release,
         66,
         R"(confpatch: D:\Inetpub: none of the portal's configuration files is in this folder; )"
         "nothing was patched"},
        {"Inetpub is a link", [](FakeDisk& disk) { disk.addLink("D:/Inetpub"); }, release, 66,
         R"(confpatch: D:\Inetpub: this folder is a link, a junction or a mount point, or leads )"
         "elsewhere: nothing below it is read or written; someone may have tampered with the "
         "installation"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeDisk disk;
        c.lay(disk);
        const RunTold run = runOn(disk, c.words);
        EXPECT_EQ(run.status, c.status);
        ASSERT_EQ(run.messages.size(), 1U);
        EXPECT_EQ(run.messages[0], c.message);
    }
}

}  // namespace
