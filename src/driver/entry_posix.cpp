// The program's entry where the command line comes as bytes: its words are
// handed over as they are.

#include "driver/program.h"

int main(int argc, char* argv[])
{
    return runProgram(std::vector<std::string>(argv + 1, argv + argc));
}
