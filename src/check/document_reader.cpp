#include "check/document_reader.h"

#include "text/chunk.h"
#include "text/encoded_text.h"

#include <algorithm>
#include <cstring>

namespace {

// Bytes handed to the parser at a time, whatever the length of a line.
constexpr int parserChunk = static_cast<int>(chunkSize);

// The name under which a byte document is handed to the parser: one that
// expat does not know, so that it asks `mapEachByteToItsCharacter`. Told
// ISO-8859-1 by name, expat still guesses UTF-8 or UTF-16 from a document's
// first bytes; an encoding of the caller's own is taken as it is.
constexpr const char* byteEncodingName = "x-each-byte-one-character";

// Maps each byte to the character of the same number, as ISO-8859-1 does.
int XMLCALL mapEachByteToItsCharacter(void* /*data*/, const XML_Char* name, XML_Encoding* info)
{
    if (std::strcmp(name, byteEncodingName) != 0) {
        return XML_STATUS_ERROR;
    }
    for (int byte = 0; byte < 256; ++byte) {
        info->map[byte] = byte;
    }
    info->data = nullptr;
    info->convert = nullptr;
    info->release = nullptr;
    return XML_STATUS_OK;
}

// The encoding that the parser is told, which overrides the document's own
// declaration; none for an encoding that is not parsed. A UTF-16 document
// reaches the parser as UTF-8 (see `parseUtf16`).
const char* parserEncodingOf(FileEncoding encoding)
{
    switch (encoding) {
    case FileEncoding::bytes:
        return byteEncodingName;
    case FileEncoding::utf16LittleEndian:
    case FileEncoding::utf16BigEndian:
        return "UTF-8";
    default:
        return nullptr;
    }
}

// Reads from `source` until `bytes` is full or the source ends; -1 when it
// failed.
std::ptrdiff_t readFull(const ByteSource& source, char* bytes, std::size_t size)
{
    std::size_t got = 0;
    while (got < size) {
        const std::ptrdiff_t count = source(bytes + got, size - got);
        if (count < 0) {
            return -1;
        }
        if (count == 0) {
            break;
        }
        got += static_cast<std::size_t>(count);
    }
    return static_cast<std::ptrdiff_t>(got);
}

// How many bytes to hand over next. The parser goes through a token that is
// not complete yet again with every chunk, so a token much longer than a chunk
// (a value of 64 MiB) would cost time that grows with the square of its
// length. The chunks grow with the part of the document that waits after the
// parser's last event, so that a long token is gone through a few times only.
int nextChunkSize(XML_Parser parser, XML_Index handedOver)
{
    constexpr XML_Index largestChunk = 1 << 28;
    const XML_Index lastEvent = XML_GetCurrentByteIndex(parser);
    const XML_Index waiting = lastEvent < 0 ? 0 : handedOver - lastEvent;
    return static_cast<int>(std::clamp<XML_Index>(waiting, parserChunk, largestChunk));
}

void noteFailure(XML_Parser parser, DocumentFacts& facts)
{
    facts.reading = Reading::notWellFormed;
    facts.failureLine = XML_GetCurrentLineNumber(parser);
    facts.failure = XML_ErrorString(XML_GetErrorCode(parser));
}

// Hands the document to the parser a chunk at a time. A byte document
// (`byteDocument`) may begin with a UTF-8 mark, which is left out here: read
// as ISO-8859-1 it would be three letters.
void parse(XML_Parser parser, const ByteSource& source, bool byteDocument, DocumentFacts& facts)
{
    int size = parserChunk;
    XML_Index handedOver = 0;
    for (bool first = true;; first = false) {
        char* buffer = static_cast<char*>(XML_GetBuffer(parser, size));
        if (buffer == nullptr) {
            noteFailure(parser, facts);
            return;
        }
        std::ptrdiff_t count = readFull(source, buffer, static_cast<std::size_t>(size));
        if (count < 0) {
            facts.reading = Reading::readFailed;
            return;
        }
        const bool last = count == 0;
        if (first && byteDocument &&
            std::string_view(buffer, static_cast<std::size_t>(count)).substr(0, 3) == utf8Mark) {
            count -= static_cast<std::ptrdiff_t>(utf8Mark.size());
            std::memmove(buffer, buffer + utf8Mark.size(), static_cast<std::size_t>(count));
        }
        if (XML_ParseBuffer(parser, static_cast<int>(count), last ? XML_TRUE : XML_FALSE) !=
            XML_STATUS_OK) {
            noteFailure(parser, facts);
            return;
        }
        if (last) {
            return;
        }
        handedOver += count;
        size = nextChunkSize(parser, handedOver);
    }
}

// Hands a UTF-16 document to the parser as the UTF-8 of its characters, as
// the line rules see it: a long line then takes the parser's buffer no more
// bytes than it takes the line reader, where its UTF-16 would take up to
// twice as many. The text ends where the line rules' ends, at U+001A or
// before a code unit that is not valid UTF-16, so what follows is not read.
void parseUtf16(XML_Parser parser, const ByteSource& source, FileEncoding encoding,
                DocumentFacts& facts)
{
    SourceBuffer file(source);
    DecodedText utf16(file, encoding);
    // Told UTF-8, expat still guesses UTF-16 from a zero byte among the
    // first two, and takes a first U+FEFF for a mark: a UTF-8 mark before the
    // text is its mark, so that every character after it is read as it is.
    std::string_view mark = utf8Mark;
    const ByteSource text = [&](char* bytes, std::size_t size) -> std::ptrdiff_t {
        const std::size_t marked = mark.copy(bytes, size);
        mark.remove_prefix(marked);
        const std::streamsize got =
            utf16.text().sgetn(bytes + marked, static_cast<std::streamsize>(size - marked));
        if (got == 0 && marked == 0 && file.readFailed()) {
            return -1;
        }
        return static_cast<std::ptrdiff_t>(marked) + static_cast<std::ptrdiff_t>(got);
    };
    parse(parser, text, false, facts);
    // The parser saw the text end early; the decoder knows why.
    if (const std::optional<Utf16Fault> fault = utf16.fault()) {
        facts.reading = Reading::notWellFormed;
        facts.failureLine = fault->lineNumber;
        facts.failure = "not valid UTF-16 (" + std::string(fault->what) + ")";
    }
}

}  // namespace

Parser parserFor(FileEncoding encoding, DocumentFacts& facts)
{
    const char* parserEncoding = parserEncodingOf(encoding);
    if (parserEncoding == nullptr) {
        facts.reading = Reading::notWellFormed;
        facts.failure = "an encoding that is not parsed";
        return nullptr;
    }
    Parser parser(XML_ParserCreate(parserEncoding));
    if (parser) {
        XML_SetUnknownEncodingHandler(parser.get(), mapEachByteToItsCharacter, nullptr);
    }
    if (!parser) {
        facts.reading = Reading::notWellFormed;
        facts.failure = "no memory for the parser";
    }
    return parser;
}

void parseDocument(XML_Parser parser, const ByteSource& source, FileEncoding encoding,
                   DocumentFacts& facts)
{
    if (encoding == FileEncoding::bytes) {
        parse(parser, source, true, facts);
    } else {
        parseUtf16(parser, source, encoding, facts);
    }
}
