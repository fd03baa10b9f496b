#include "check/document_facts.h"

#include "text/chunk.h"
#include "text/encoded_text.h"

#include <expat.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

namespace {

// Bytes handed to the parser at a time, whatever the length of a line.
constexpr int parserChunk = static_cast<int>(chunkSize);

constexpr std::string_view utf8Mark = "\xEF\xBB\xBF";

// What an open element is, as far as the facts go.
enum class Kind : unsigned char {
    other,
    appSettings,
    wfs,
    mysqlDatabase,
    // The first user or password child of a MYSQL Database element.
    accountUser,
    accountPassword,
};

struct OpenElement {
    Kind kind = Kind::other;
    std::size_t line = 0;
    // An appSettings element: it holds text. A WFS element: it has a CrsUri
    // child.
    bool seen = false;
};

// An account while its MYSQL Database element is open.
struct AccountInProgress {
    std::size_t line = 0;
    Account account;
};

const XML_Char* attributeOf(const XML_Char** attributes, std::string_view name)
{
    for (; *attributes != nullptr; attributes += 2) {
        if (name == *attributes) {
            return attributes[1];
        }
    }
    return nullptr;
}

bool attributeIs(const XML_Char** attributes, std::string_view name, std::string_view value)
{
    const XML_Char* found = attributeOf(attributes, name);
    return found != nullptr && value == found;
}

bool isXmlWhitespace(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

void trimXmlWhitespace(std::optional<std::string>& text)
{
    if (!text) {
        return;
    }
    const auto first = std::find_if_not(text->begin(), text->end(), isXmlWhitespace);
    const auto last = std::find_if_not(text->rbegin(), text->rend(), isXmlWhitespace).base();
    *text = first < last ? std::string(first, last) : std::string();
}

// The expat handlers, and the facts they gather. Each handler looks at one
// element or one piece of character data and keeps only what a fact needs.
class FactGatherer {
public:
    FactGatherer(XML_Parser parser, const std::vector<std::string_view>& valuesKept,
                 DocumentFacts& facts)
        : parser_(parser), valuesKept_(valuesKept), facts_(facts)
    {
        XML_SetUserData(parser, this);
        XML_SetElementHandler(parser, &FactGatherer::onStart, &FactGatherer::onEnd);
    }

private:
    static void XMLCALL onStart(void* self, const XML_Char* name, const XML_Char** attributes)
    {
        static_cast<FactGatherer*>(self)->start(name, attributes);
    }
    static void XMLCALL onEnd(void* self, const XML_Char* /*name*/)
    {
        static_cast<FactGatherer*>(self)->end();
    }
    static void XMLCALL onText(void* self, const XML_Char* text, int length)
    {
        static_cast<FactGatherer*>(self)->text(std::string_view(text, length));
    }

    std::size_t line() const { return XML_GetCurrentLineNumber(parser_); }

    void start(std::string_view name, const XML_Char** attributes)
    {
        OpenElement* parent = open_.empty() ? nullptr : &open_.back();
        const Kind parentKind = parent != nullptr ? parent->kind : Kind::other;
        if (name == "add") {
            noteSetting(attributes);
        }
        if (parentKind == Kind::wfs && name == "CrsUri") {
            parent->seen = true;
        }
        const Kind kind = kindOf(name, attributes, parentKind);
        // Only the elements that a fact is about need their line.
        const std::size_t at = kind == Kind::other ? 0 : line();
        open_.push_back({kind, at});
        if (kind == Kind::mysqlDatabase) {
            accounts_.push_back({at, {}});
        }
        followText();
    }

    // Character data is looked at only where a fact needs it: the parser
    // hands it over, converted to UTF-8, only while a handler is set.
    void followText()
    {
        const Kind holder = open_.empty() ? Kind::other : open_.back().kind;
        const bool wanted = holder == Kind::appSettings || holder == Kind::accountUser ||
                            holder == Kind::accountPassword;
        XML_SetCharacterDataHandler(parser_, wanted ? &FactGatherer::onText : nullptr);
    }

    Kind kindOf(std::string_view name, const XML_Char** attributes, Kind parentKind)
    {
        if (name == "appSettings") {
            return Kind::appSettings;
        }
        if (name == "WFS") {
            return Kind::wfs;
        }
        if (name == "Database" && attributeIs(attributes, "name", "MYSQL") &&
            attributeIs(attributes, "enabled", "true")) {
            return Kind::mysqlDatabase;
        }
        if (parentKind == Kind::mysqlDatabase) {
            Account& account = accounts_.back().account;
            if (name == "user" && !account.user) {
                account.user.emplace();
                return Kind::accountUser;
            }
            if (name == "password" && !account.password) {
                account.password.emplace();
                return Kind::accountPassword;
            }
        }
        return Kind::other;
    }

    void noteSetting(const XML_Char** attributes)
    {
        const XML_Char* key = attributeOf(attributes, "key");
        if (key == nullptr) {
            return;
        }
        auto found = facts_.settings.find(std::string_view(key));
        if (found == facts_.settings.end()) {
            found = facts_.settings.emplace(key, Setting{}).first;
        }
        Setting& setting = found->second;
        setting.line = line();
        if (std::find(valuesKept_.begin(), valuesKept_.end(), found->first) != valuesKept_.end()) {
            const XML_Char* value = attributeOf(attributes, "value");
            setting.value = value != nullptr ? std::optional<std::string>(value) : std::nullopt;
        }
    }

    void end()
    {
        const OpenElement closed = open_.back();
        open_.pop_back();
        followText();
        switch (closed.kind) {
        case Kind::appSettings:
            if (closed.seen) {
                facts_.appSettingsWithText.push_back(closed.line);
            }
            break;
        case Kind::wfs:
            if (!closed.seen) {
                facts_.wfsWithoutCrsUri.push_back(closed.line);
            }
            break;
        case Kind::mysqlDatabase:
            endAccount();
            break;
        default:
            break;
        }
    }

    void endAccount()
    {
        AccountInProgress done = std::move(accounts_.back());
        accounts_.pop_back();
        trimXmlWhitespace(done.account.user);
        trimXmlWhitespace(done.account.password);
        facts_.mysqlAccounts.emplace(std::move(done.account), done.line);
    }

    // Character data belongs to the element that holds it directly: the
    // innermost open one.
    void text(std::string_view piece)
    {
        OpenElement& holder = open_.back();
        switch (holder.kind) {
        case Kind::appSettings:
            holder.seen = holder.seen || !std::all_of(piece.begin(), piece.end(), isXmlWhitespace);
            break;
        case Kind::accountUser:
            accounts_.back().account.user->append(piece);
            break;
        case Kind::accountPassword:
            accounts_.back().account.password->append(piece);
            break;
        default:
            break;
        }
    }

    XML_Parser parser_;
    const std::vector<std::string_view>& valuesKept_;
    DocumentFacts& facts_;
    std::vector<OpenElement> open_;
    std::vector<AccountInProgress> accounts_;
};

struct ParserDeleter {
    void operator()(XML_Parser parser) const { XML_ParserFree(parser); }
};
using Parser = std::unique_ptr<std::remove_pointer_t<XML_Parser>, ParserDeleter>;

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

// A parser told the encoding of a document; none, and the document not
// well-formed, for an encoding that is not parsed.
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

// Hands a UTF-16 document to the parser as the UTF-8 of its characters, as
// the line rules see it: a long line then takes the parser's buffer no more
// bytes than it takes the line reader, where its UTF-16 would take up to
// twice as many. The text ends where the line rules' ends, at U+001A or
// before a code unit that is not valid UTF-16, so what follows is not read.
void parseUtf16(XML_Parser parser, const ByteSource& source, FileEncoding encoding,
                DocumentFacts& facts)
{
    SourceBuffer file(source);
    DecodedText decoded(file, encoding);
    std::streambuf& decoder = decoded.text();
    // Told UTF-8, expat still guesses UTF-16 from a zero byte among the
    // first two, and takes a first U+FEFF for a mark: a UTF-8 mark before the
    // text is its mark, so that every character after it is read as it is.
    std::string_view mark = utf8Mark;
    const ByteSource text = [&](char* bytes, std::size_t size) -> std::ptrdiff_t {
        const std::size_t marked = mark.copy(bytes, size);
        mark.remove_prefix(marked);
        const std::streamsize got =
            decoder.sgetn(bytes + marked, static_cast<std::streamsize>(size - marked));
        if (got == 0 && marked == 0 && file.readFailed()) {
            return -1;
        }
        return static_cast<std::ptrdiff_t>(marked) + static_cast<std::ptrdiff_t>(got);
    };
    parse(parser, text, false, facts);
    // The parser saw the text end early; the decoder knows why.
    if (const std::optional<Utf16Fault> fault = decoded.fault()) {
        facts.reading = Reading::notWellFormed;
        facts.failureLine = fault->lineNumber;
        facts.failure = "not valid UTF-16 (" + std::string(fault->what) + ")";
    }
}

// Parses the document of `source` in `encoding`.
void parseIn(XML_Parser parser, const ByteSource& source, FileEncoding encoding,
             DocumentFacts& facts)
{
    if (encoding == FileEncoding::bytes) {
        parse(parser, source, true, facts);
    } else {
        parseUtf16(parser, source, encoding, facts);
    }
}

}  // namespace

DocumentFacts readDocumentFacts(const ByteSource& source, FileEncoding encoding,
                                const std::vector<std::string_view>& valuesKept)
{
    DocumentFacts facts;
    const Parser parser = parserFor(encoding, facts);
    if (parser) {
        FactGatherer gatherer(parser.get(), valuesKept, facts);
        parseIn(parser.get(), source, encoding, facts);
    }
    return facts;
}

DocumentFacts readWellFormedness(const ByteSource& source, FileEncoding encoding)
{
    DocumentFacts facts;
    const Parser parser = parserFor(encoding, facts);
    if (parser) {
        parseIn(parser.get(), source, encoding, facts);
    }
    return facts;
}
