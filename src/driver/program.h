#pragma once

// The program, whatever the platform gives its command line as: each
// platform's entry (`entry_posix.cpp`, `entry_windows.cpp`) hands it the words
// after the program's name, in UTF-8 on Windows, and exits with what it
// returns.

#include <string>
#include <vector>

int runProgram(const std::vector<std::string>& words);
