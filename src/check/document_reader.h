#pragma once

// How a document is handed to expat: the parser told the document's encoding,
// and the document fed to it in chunks. The reader of a document's facts and
// the patch by element both read a document this way, so that they parse
// exactly the same characters.
//
// A document is parsed up to its first Ctrl-Z, as the line rules read it. A
// byte document is parsed after its UTF-8 mark, if it has one, in the reading
// asked for (`ByteReading`). A UTF-16 document is parsed as the UTF-8 of its
// characters, as the line rules see it, after a UTF-8 mark put before it. The parser's byte offsets
// (`XML_GetCurrentByteIndex`) count from the first byte it is handed: in a
// byte document, the first byte after the mark; in a UTF-16 document, the
// first byte of the mark put before its text.

#include "check/document_facts.h"
#include "text/byte_source.h"
#include "text/chunk.h"
#include "text/encoded_text.h"

#include <expat.h>

#include <memory>
#include <optional>
#include <string_view>
#include <type_traits>

constexpr std::string_view utf8Mark = "\xEF\xBB\xBF";

struct ParserDeleter {
    void operator()(XML_Parser parser) const { XML_ParserFree(parser); }
};
using Parser = std::unique_ptr<std::remove_pointer_t<XML_Parser>, ParserDeleter>;

// A parser told the encoding of a document, a byte document's in `reading`;
// none, and `facts` telling a document that is not well-formed, for an
// encoding that is not parsed.
Parser parserFor(FileEncoding encoding, DocumentFacts& facts,
                 ByteReading reading = ByteReading::eachByteOneCharacter);

// Hands a document to a parser a chunk at a time, for a reader that goes on
// with other work between two chunks. `source` must outlive the feed.
class DocumentFeed {
public:
    DocumentFeed(XML_Parser parser, const ByteSource& source, FileEncoding encoding,
                 DocumentFacts& facts, ByteReading reading = ByteReading::eachByteOneCharacter);
    DocumentFeed(const DocumentFeed&) = delete;
    DocumentFeed& operator=(const DocumentFeed&) = delete;

    // Hands the next chunk of the document to the parser; false once the
    // document has ended or parsing has stopped, when `facts` tells how far
    // it was read, as `parseDocument` tells it.
    bool step();

private:
    std::ptrdiff_t textBytes(char* bytes, std::size_t size);
    void noteUtf16Fault();

    XML_Parser parser_;
    DocumentFacts& facts_;
    bool byteDocument_;
    ByteReading reading_;
    // What the parser is handed: the text of the document up to its first
    // Ctrl-Z, a UTF-16 document's as UTF-8 after a mark.
    SourceBuffer file_;
    DecodedText text_;
    std::string_view mark_;
    int size_ = static_cast<int>(chunkSize);
    XML_Index handedOver_ = 0;
    bool first_ = true;
    bool ended_ = false;
};

// Hands the document of `source` in `encoding` to `parser`, made for it in
// `reading`, and notes in `facts` where and why it stopped when it stopped
// early.
void parseDocument(XML_Parser parser, const ByteSource& source, FileEncoding encoding,
                   DocumentFacts& facts, ByteReading reading = ByteReading::eachByteOneCharacter);
