#include "check/document_reader.h"

#include "report/messages.h"
#include "text/chunk.h"
#include "text/encoded_text.h"

#include <algorithm>
#include <cstring>
#include <optional>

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
// declaration: a null name for a byte document read as it declares; nothing
// for an encoding that is not parsed. A UTF-16 document reaches the parser as
// UTF-8 (see `DocumentFeed`).
std::optional<const char*> parserEncodingOf(FileEncoding encoding, ByteReading reading)
{
    switch (encoding) {
    case FileEncoding::bytes:
        switch (reading) {
        case ByteReading::asDeclared:
            return nullptr;
        case ByteReading::eachByteOneCharacter:
            return byteEncodingName;
        case ByteReading::plainAscii:
            // Told by name, so that a declaration changes nothing, as for an
            // encoding of the caller's own. Of the first bytes that expat
            // guesses another encoding from, a plain ASCII document has none:
            // they hold a byte 0 or one above 127.
            return "UTF-8";
        }
        return std::nullopt;
    case FileEncoding::utf16LittleEndian:
    case FileEncoding::utf16BigEndian:
        return "UTF-8";
    default:
        return std::nullopt;
    }
}

// How many bytes to hand over next. The parser goes through a token that is
// not complete yet again with every chunk, so a token much longer than a chunk
// (a value of 64 MiB) would cost time that grows with the square of its
// length. The chunks grow with the part of the document that waits after the
// parser's last event, three times as long, so that what waits is four times
// as long after each: a long token is gone through about 4/3 times in all,
// where chunks that only doubled it would go through it twice.
int nextChunkSize(XML_Parser parser, XML_Index handedOver)
{
    constexpr XML_Index largestChunk = 1 << 28;
    const XML_Index lastEvent = XML_GetCurrentByteIndex(parser);
    const XML_Index waiting = lastEvent < 0 ? 0 : handedOver - lastEvent;
    return static_cast<int>(std::clamp<XML_Index>(3 * waiting, parserChunk, largestChunk));
}

void noteFailure(XML_Parser parser, DocumentFacts& facts)
{
    facts.parse.reading = Reading::notWellFormed;
    facts.parse.line = XML_GetCurrentLineNumber(parser);
    facts.parse.words = XML_ErrorString(XML_GetErrorCode(parser));
}

}  // namespace

DocumentFeed::DocumentFeed(XML_Parser parser, const ByteSource& source, FileEncoding encoding,
                           DocumentFacts& facts, ByteReading reading)
    : parser_(parser), facts_(facts), byteDocument_(encoding == FileEncoding::bytes),
      reading_(reading), file_(source), text_(file_, encoding)
{
    // A UTF-16 document reaches the parser as the UTF-8 of its characters, as
    // the line rules see it: a long line then takes the parser's buffer no
    // more bytes than it takes the line reader, where its UTF-16 would take up
    // to twice as many. Told UTF-8, expat still guesses UTF-16 from a zero
    // byte among the first two, and takes a first U+FEFF for a mark: a UTF-8
    // mark before the text is its mark, so that every character after it is
    // read as it is.
    if (!byteDocument_) {
        mark_ = utf8Mark;
    }
}

// The text ends where the line rules' ends, at the first Ctrl-Z, or before a
// code unit that is not valid UTF-16, so what follows is not read.
std::ptrdiff_t DocumentFeed::textBytes(char* bytes, std::size_t size)
{
    const std::size_t marked = mark_.copy(bytes, size);
    mark_.remove_prefix(marked);
    const std::streamsize got =
        text_.text().sgetn(bytes + marked, static_cast<std::streamsize>(size - marked));
    if (got == 0 && marked == 0 && file_.readFailed()) {
        return -1;
    }
    return static_cast<std::ptrdiff_t>(marked) + static_cast<std::ptrdiff_t>(got);
}

// Hands the next chunk to the parser. A byte document may begin with a UTF-8
// mark, which is left out here: read as ISO-8859-1 it would be three letters,
// and read as the document declares, it says UTF-8 whatever the declaration
// says.
bool DocumentFeed::step()
{
    if (ended_) {
        return false;
    }
    ended_ = true;
    char* buffer = static_cast<char*>(XML_GetBuffer(parser_, size_));
    if (buffer == nullptr) {
        noteFailure(parser_, facts_);
        noteUtf16Fault();
        return false;
    }
    // The text's stream buffer fills the chunk but at the end.
    std::ptrdiff_t count = textBytes(buffer, static_cast<std::size_t>(size_));
    if (count < 0) {
        facts_.parse.reading = Reading::readFailed;
        noteUtf16Fault();
        return false;
    }
    const bool last = count == 0;
    if (first_ && byteDocument_ &&
        std::string_view(buffer, static_cast<std::size_t>(count)).substr(0, 3) == utf8Mark) {
        count -= static_cast<std::ptrdiff_t>(utf8Mark.size());
        std::memmove(buffer, buffer + utf8Mark.size(), static_cast<std::size_t>(count));
        if (reading_ == ByteReading::asDeclared) {
            XML_SetEncoding(parser_, "UTF-8");
            facts_.declaredEncoding = "UTF-8";
        }
    }
    if (XML_ParseBuffer(parser_, static_cast<int>(count), last ? XML_TRUE : XML_FALSE) !=
        XML_STATUS_OK) {
        noteFailure(parser_, facts_);
        noteUtf16Fault();
        return false;
    }
    if (last) {
        noteUtf16Fault();
        return false;
    }
    first_ = false;
    handedOver_ += count;
    size_ = nextChunkSize(parser_, handedOver_);
    ended_ = false;
    return true;
}

// Wherever the parsing of a UTF-16 text stopped, a text that ended early
// because of a code unit that is not valid UTF-16 is told as that.
void DocumentFeed::noteUtf16Fault()
{
    if (const std::optional<Utf16Fault> fault = text_.fault()) {
        facts_.parse.reading = Reading::notWellFormed;
        facts_.parse.line = fault->lineNumber;
        facts_.parse.words = std::string(message::notUtf16) +
                             std::string(message::utf16FaultOf(fault->kind)) +
                             std::string(message::notUtf16End);
    }
}

Parser parserFor(FileEncoding encoding, DocumentFacts& facts, ByteReading reading)
{
    const std::optional<const char*> parserEncoding = parserEncodingOf(encoding, reading);
    if (!parserEncoding) {
        facts.parse.reading = Reading::notWellFormed;
        facts.parse.words = std::string(message::encodingNotParsed);
        return nullptr;
    }
    Parser parser(XML_ParserCreate(*parserEncoding));
    if (parser) {
        XML_SetUnknownEncodingHandler(parser.get(), mapEachByteToItsCharacter, nullptr);
    }
    if (!parser) {
        facts.parse.reading = Reading::notWellFormed;
        facts.parse.words = std::string(message::noParser);
    }
    return parser;
}

void parseDocument(XML_Parser parser, const ByteSource& source, FileEncoding encoding,
                   DocumentFacts& facts, ByteReading reading)
{
    DocumentFeed feed(parser, source, encoding, facts, reading);
    while (feed.step()) {
    }
}
