// The program's entry on Windows. The command line is taken as Windows holds
// it, in UTF-16, and its words are handed over in UTF-8: the narrow command
// line would hold them in the ANSI code page, where a character that it lacks
// is lost and every other one stands in bytes that a UTF-8 file can't hold.

#include "driver/program.h"
#include "text/utf16_streams.h"

#include <string_view>

int wmain(int argc, wchar_t* argv[])
{
    std::vector<std::string> words;
    for (int at = 1; at < argc; ++at) {
        const std::wstring_view word(argv[at]);
        words.push_back(utf8OfUnits(std::u16string(word.begin(), word.end())));
    }
    return runProgram(words);
}
