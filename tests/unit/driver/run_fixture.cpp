/*
 * Lays out the portal's three configuration files on a fake disk and runs whole command lines on
 * it for the run tests. runOn requires a line of kind run, checks that every file is closed at the
 * end, and splits what was told into lines. stoppedRun arms a stop and reports whether the run
 * reached it. differences compares two listings by name.
 */
#include "driver/run_fixture.h"

#include <gtest/gtest.h>

#include <sstream>

void layInstallation(FakeDisk& disk, const std::string& serverBytes)
{
    disk.addFile(webConfig, web);
    disk.addFile(serverConfig, serverBytes);
    disk.addFile(dbConfig, db);
}

void layWithEarlierBackup(FakeDisk& disk)
{
    layInstallation(disk);
    disk.addFile(webBackup, "the web configuration of an earlier release");
}

RunTold runOn(FakeDisk& disk, const std::vector<std::string>& words)
{
    const CommandLine line = readCommandLine(words);
    EXPECT_EQ(line.kind, CommandLine::Kind::run);
    std::ostringstream told;
    const int status = runSequence(line.request, disk, told);
    EXPECT_TRUE(disk.allFilesClosed());
    RunTold run{status, {}};
    std::istringstream lines(told.str());
    // Each message is stored without its newline, one entry per line told.
    for (std::string message; std::getline(lines, message);) {
        run.messages.push_back(message);
    }
    return run;
}

bool stoppedRun(FakeDisk& disk, const std::vector<std::string>& words, int stop)
{
    disk.stopAtStep(stop);
    std::ostringstream told;
    try {
        runSequence(readCommandLine(words).request, disk, told);
    } catch (const DiskStopped&) {
        // Disarms the stop so the test's later steps on this disk run unhindered.
        disk.stopAtStep(0);
        return true;
    }
    // False means the run ended before step `stop`, which is how callers that raise `stop` one at
    // a time know they have passed every step.
    return false;
}

Listing afterOneRun(const std::vector<std::string>& words)
{
    FakeDisk disk;
    layWithEarlierBackup(disk);
    runOn(disk, words);
    return disk.everythingIn("D:");
}

// Gives " NAME" for each expected entry that is missing or differs and " +NAME" for each extra
// one; an empty string means the listings match.
std::string differences(const Listing& expected, const Listing& found)
{
    std::string names;
    for (const auto& [name, bytes] : expected) {
        const auto there = found.find(name);
        if (there == found.end() || there->second != bytes) {
            names += " " + name;
        }
    }
    for (const auto& entry : found) {
        if (expected.count(entry.first) == 0) {
            names += " +" + entry.first;
        }
    }
    return names;
}
