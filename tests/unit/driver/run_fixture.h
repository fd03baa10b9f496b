#pragma once

// A portal installation on a disk in memory, and whole runs on it: what the
// tests of the run sequence, of --apply and of --undo share.

#include "disk/fake_disk.h"
#include "driver/run_sequence.h"

#include <map>
#include <string>
#include <vector>

inline constexpr const char* webConfig = "D:/Inetpub/wwwroot/TLX/webconfig.xml";
inline constexpr const char* webResult = "D:/Inetpub/wwwroot/TLX/output5.txt";
inline constexpr const char* webBackup = "D:/Inetpub/wwwroot/TLX/webconfig.xml.bak";
inline constexpr const char* serverConfig = "D:/Inetpub/Skyloom/portal/ServerConfig.xml";
inline constexpr const char* serverResult = "D:/Inetpub/Skyloom/portal/output6.txt";
inline constexpr const char* dbConfig = "D:/Inetpub/DbServices/DbConfig.xml";
inline constexpr const char* dbResult = "D:/Inetpub/DbServices/output2.txt";
inline constexpr const char* journalPath = "D:/Inetpub/confpatch.journal";
inline constexpr const char* receiptPath = "D:/Inetpub/confpatch.applied";

inline const std::string web = "<configuration>\r\n<appSettings>\r\n"
                               "<add key=\"defaultLanguage\" value=\"de\"/>\r\n"
                               "</appSettings>\r\n</configuration>\r\n";
inline const std::string server = "<Server>\r\n<WFS>\r\n</WFS>\r\n</Server>\r\n";
inline const std::string db = "<Databases>\r\n<Database name=\"MYSQL\" enabled=\"true\">\r\n"
                              "<user>\r\nroot\r\n</user>\r\n<password>\r\nsecret\r\n"
                              "</password>\r\n</Database>\r\n</Databases>\r\n";

inline const std::vector<std::string> release = {"e", "en", "en", "2.1.4", "D"};
inline const std::vector<std::string> applying = {"--apply", "e", "en", "en", "2.1.4", "D"};
inline const std::vector<std::string> undoing = {"--undo", "e", "en", "en", "2.1.4", "D"};

void layInstallation(FakeDisk& disk, const std::string& serverBytes = server);

// The installation, with a backup of the web configuration from an earlier
// release, which putting in place keeps as NAME.bak.old for a while.
void layWithEarlierBackup(FakeDisk& disk);

// What a run gave: its status and each message it told.
struct RunTold {
    int status;
    std::vector<std::string> messages;
};

// Runs `words` to its end; every file must be closed then.
RunTold runOn(FakeDisk& disk, const std::vector<std::string>& words);

// Runs `words`, stopped at step `stop`; whether the run was stopped.
bool stoppedRun(FakeDisk& disk, const std::vector<std::string>& words, int stop);

// Every file on a drive, by its path, with its bytes.
using Listing = std::map<std::string, std::string>;

// Everything on the drive after one whole run on a fresh installation.
Listing afterOneRun(const std::vector<std::string>& words);

// The names whose bytes differ between two listings, or that only one has
// ("+NAME").
std::string differences(const Listing& expected, const Listing& found);
