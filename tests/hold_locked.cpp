// Holds a file open without sharing it, as a program that locks a file does,
// for the Windows tests under Wine.
//
// usage: hold_locked FILE MARK
//
// Opens FILE for reading and writing, refusing other programs any access,
// then creates MARK to say that it holds the file, and keeps the file open
// until MARK is removed. Exits with 66 when FILE can't be opened and 73 when
// MARK can't be created.

#include <windows.h>

int main(int argc, char* argv[])
{
    if (argc != 3) {
        return 64;
    }
    const HANDLE held = CreateFileA(argv[1], GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (held == INVALID_HANDLE_VALUE) {
        return 66;
    }
    const HANDLE mark = CreateFileA(argv[2], GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE,
                                    nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (mark == INVALID_HANDLE_VALUE) {
        CloseHandle(held);
        return 73;
    }
    CloseHandle(mark);
    while (GetFileAttributesA(argv[2]) != INVALID_FILE_ATTRIBUTES) {
        Sleep(20);
    }
    CloseHandle(held);
    return 0;
}
