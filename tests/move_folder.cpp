// Renames a folder from a second program, as someone who swaps a folder of an
// installation for another while confpatch works in it would, for the Windows
// tests under Wine.
//
// usage: move_folder FROM TO
//
// Exits with 0 when FROM was renamed to TO, and with 1, printing Windows'
// error code, when it was not.

#include <windows.h>

#include <cstdio>

int main(int argc, char* argv[])
{
    if (argc != 3) {
        return 64;
    }
    if (MoveFileA(argv[1], argv[2])) {
        return 0;
    }
    std::fprintf(stderr, "move_folder: %s: error %lu\n", argv[1], GetLastError());
    return 1;
}
