// The checks alone: each configuration file and its result, as confpatch has
// written it, read and held to what the release needs, without patching
// anything. The kind of each pair says which check reads it; WRITTEN names,
// separated by commas, the keys that the web patch wrote into a web result.
// Each finding is printed; the exit status is 65 when there was one.
//
// The kind "parse" reads both files only to tell whether they are
// well-formed, in the reading of the check, gathering no facts: what expat
// costs, which no check can go below.
//
// usage: check_alone LANGUAGES DEFAULT_LANGUAGE VERSION WRITTEN
//                    KIND CONFIG RESULT [KIND CONFIG RESULT ...]
// KIND: web, server, db or parse

#include "check/result_checks.h"
#include "driver/run_sequence.h"
#include "text/file_encoding.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr int findingsStatus = 65;

// Reads a file through stdio, as a byte source.
class ByteFile {
public:
    explicit ByteFile(const char* path) : file_(std::fopen(path, "rb"))
    {
        if (file_ == nullptr) {
            std::perror(path);
        }
    }
    ~ByteFile()
    {
        if (file_ != nullptr) {
            std::fclose(file_);
        }
    }
    ByteFile(const ByteFile&) = delete;
    ByteFile& operator=(const ByteFile&) = delete;

    bool open() const { return file_ != nullptr; }

    FileEncoding encoding()
    {
        char first[encodingPrefixSize];
        const std::size_t got = std::fread(first, 1, sizeof first, file_);
        std::rewind(file_);
        return encodingOf(std::string_view(first, got));
    }

    ByteSource source()
    {
        return [this](char* bytes, std::size_t size) -> std::ptrdiff_t {
            const std::size_t got = std::fread(bytes, 1, size, file_);
            return got == 0 && std::ferror(file_) ? -1 : static_cast<std::ptrdiff_t>(got);
        };
    }

    // The file from its first byte, as often as it is read.
    FileBytes bytes()
    {
        return [this] {
            std::rewind(file_);
            return source();
        };
    }

private:
    std::FILE* file_;
};

// The keys named in `list`, separated by commas.
std::vector<std::string> keysOf(std::string_view list)
{
    std::vector<std::string> keys;
    while (!list.empty()) {
        const std::size_t comma = std::min(list.find(','), list.size());
        keys.emplace_back(list.substr(0, comma));
        list.remove_prefix(std::min(comma + 1, list.size()));
    }
    return keys;
}

CheckFindings check(const char* kind, const char* configPath, const char* resultPath,
                    const WebConfigParams& release, const WrittenKeys& written)
{
    ByteFile config(configPath);
    ByteFile result(resultPath);
    if (!config.open() || !result.open()) {
        return {{0, "unreadable"}};
    }
    const FileEncoding encoding = config.encoding();
    if (std::strcmp(kind, "web") == 0) {
        return checkWebResult(config.bytes(), result.source(), encoding, release, written);
    }
    if (std::strcmp(kind, "server") == 0) {
        return checkServerResult(config.bytes(), result.source(), encoding);
    }
    if (std::strcmp(kind, "parse") == 0) {
        // Each file read as the check reads it: as it declares, and only
        // where that fails, with each byte one character.
        CheckFindings findings;
        for (ByteFile* file : {&config, &result}) {
            Reading reading =
                readWellFormedness(file->source(), encoding, ByteReading::asDeclared).parse.reading;
            if (encoding == FileEncoding::bytes && reading == Reading::notWellFormed) {
                reading =
                    readWellFormedness(file->bytes()(), encoding, ByteReading::eachByteOneCharacter)
                        .parse.reading;
            }
            if (reading != Reading::wellFormed) {
                findings.push_back({0, "not well-formed"});
            }
        }
        return findings;
    }
    return checkDbResult(config.bytes(), result.source(), encoding);
}

}  // namespace

int main(int argc, char* argv[])
{
    if (argc < 8 || (argc - 5) % 3 != 0) {
        std::fprintf(stderr, "usage: check_alone LANGUAGES DEFAULT_LANGUAGE VERSION WRITTEN "
                             "{web|server|db|parse} CONFIG RESULT ...\n");
        return 64;
    }
    const std::string internalVersion = argv[3];
    const WebConfigParams release{argv[1], argv[2], internalVersion,
                                  externalVersionOf(internalVersion)};
    const std::vector<std::string> writtenKeys = keysOf(argv[4]);
    const WrittenKeys written(writtenKeys.begin(), writtenKeys.end());
    bool found = false;
    for (int i = 5; i < argc; i += 3) {
        for (const CheckFinding& finding :
             check(argv[i], argv[i + 1], argv[i + 2], release, written)) {
            std::fprintf(stderr, "%s:%zu: %s\n", argv[i + 2], finding.line,
                         finding.message.c_str());
            found = true;
        }
    }
    return found ? findingsStatus : 0;
}
