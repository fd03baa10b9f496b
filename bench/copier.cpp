// The least a program can do to make confpatch's writes: copy each file line
// by line, each line with CR LF and a flush, deciding nothing.
//
// usage: copier IN OUT [IN OUT ...]

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

static void copyFile(const char* inPath, const char* outPath)
{
    std::FILE* in = std::fopen(inPath, "rb");
    std::FILE* out = std::fopen(outPath, "wb");
    if (in == nullptr || out == nullptr) {
        std::perror("copier");
        std::exit(1);
    }
    std::vector<char> buffer(64 * 1024);
    std::size_t kept = 0;
    for (;;) {
        if (kept == buffer.size()) {
            buffer.resize(buffer.size() * 2);
        }
        const std::size_t got = std::fread(buffer.data() + kept, 1, buffer.size() - kept, in);
        const std::size_t filled = kept + got;
        char* line = buffer.data();
        char* end = buffer.data() + filled;
        while (char* lineFeed = static_cast<char*>(std::memchr(line, '\n', end - line))) {
            char* lineEnd = lineFeed > line && lineFeed[-1] == '\r' ? lineFeed - 1 : lineFeed;
            std::fwrite(line, 1, lineEnd - line, out);
            std::fwrite("\r\n", 1, 2, out);
            std::fflush(out);
            line = lineFeed + 1;
        }
        kept = end - line;
        std::memmove(buffer.data(), line, kept);
        if (got == 0) {
            break;
        }
    }
    if (kept > 0) {
        std::fwrite(buffer.data(), 1, kept, out);
        std::fwrite("\r\n", 1, 2, out);
        std::fflush(out);
    }
    std::fclose(in);
    std::fclose(out);
}

int main(int argc, char* argv[])
{
    for (int i = 1; i + 1 < argc; i += 2) {
        copyFile(argv[i], argv[i + 1]);
    }
    return 0;
}
