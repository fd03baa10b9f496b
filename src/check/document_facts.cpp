#include "check/document_facts.h"

#include "check/document_reader.h"
#include "text/chunk.h"

#include <algorithm>
#include <vector>

namespace {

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

// An element while it is open, as far as the facts go.
struct ElementForFacts {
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

// Names are compared where the parser keeps them, without a string of their
// own, byte by byte against a name known when the program is built: every
// element passes through here, and most names differ from the one sought at
// their first character. The sought name's zero byte is compared too, so a
// longer name differs there, and a shorter one has ended at a byte that
// differs.
template <std::size_t size> bool is(const XML_Char* name, const char (&expected)[size])
{
    for (std::size_t at = 0; at < size; ++at) {
        if (name[at] != expected[at]) {
            return false;
        }
    }
    return true;
}

template <std::size_t size>
const XML_Char* attributeOf(const XML_Char** attributes, const char (&name)[size])
{
    for (; *attributes != nullptr; attributes += 2) {
        if (is(*attributes, name)) {
            return attributes[1];
        }
    }
    return nullptr;
}

template <std::size_t nameSize, std::size_t valueSize>
bool attributeIs(const XML_Char** attributes, const char (&name)[nameSize],
                 const char (&value)[valueSize])
{
    const XML_Char* found = attributeOf(attributes, name);
    return found != nullptr && is(found, value);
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
    // The keys of the document's settings are kept in `facts`, or, when
    // `against` is given, which of its keys they name.
    FactGatherer(XML_Parser parser, const std::vector<std::string_view>& valuesKept,
                 const SettingKeys* against, DocumentFacts& facts)
        : parser_(parser), valuesKept_(valuesKept), against_(against), facts_(facts)
    {
        if (against != nullptr) {
            facts.keysNamed.assign(against->places(), false);
        }
        XML_SetUserData(parser, this);
        XML_SetElementHandler(parser, &FactGatherer::onStart, &FactGatherer::onEnd);
        XML_SetXmlDeclHandler(parser, &FactGatherer::onDeclaration);
    }

private:
    static void XMLCALL onDeclaration(void* self, const XML_Char* /*version*/,
                                      const XML_Char* encoding, int /*standalone*/)
    {
        std::optional<std::string>& declared =
            static_cast<FactGatherer*>(self)->facts_.declaredEncoding;
        // A UTF-8 mark before the declaration says first.
        if (encoding != nullptr && !declared) {
            declared = encoding;
        }
    }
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

    void start(const XML_Char* name, const XML_Char** attributes)
    {
        ElementForFacts* parent = open_.empty() ? nullptr : &open_.back();
        const Kind parentKind = parent != nullptr ? parent->kind : Kind::other;
        // A setting is none of the elements that the other facts are about.
        const bool setting = is(name, "add");
        if (setting) {
            noteSetting(attributes);
        } else if (parentKind == Kind::wfs && is(name, "CrsUri")) {
            parent->seen = true;
        }
        const Kind kind = setting ? Kind::other : kindOf(name, attributes, parentKind);
        // Only the elements that a fact is about need their line.
        const std::size_t at = kind == Kind::other ? 0 : line();
        open_.push_back({kind, at});
        if (kind == Kind::mysqlDatabase) {
            accounts_.push_back({at, {}});
        }
        followText();
    }

    // Character data is looked at only where a fact needs it: the parser
    // hands it over, converted to UTF-8, only while a handler is set. An
    // appSettings element that holds text already needs none.
    void followText()
    {
        const ElementForFacts* holder = open_.empty() ? nullptr : &open_.back();
        const Kind kind = holder != nullptr ? holder->kind : Kind::other;
        const bool wanted = (kind == Kind::appSettings && !holder->seen) ||
                            kind == Kind::accountUser || kind == Kind::accountPassword;
        if (wanted != followingText_) {
            XML_SetCharacterDataHandler(parser_, wanted ? &FactGatherer::onText : nullptr);
            followingText_ = wanted;
        }
    }

    Kind kindOf(const XML_Char* name, const XML_Char** attributes, Kind parentKind)
    {
        if (is(name, "appSettings")) {
            return Kind::appSettings;
        }
        if (is(name, "WFS")) {
            return Kind::wfs;
        }
        if (is(name, "Database") && attributeIs(attributes, "name", "MYSQL") &&
            attributeIs(attributes, "enabled", "true")) {
            return Kind::mysqlDatabase;
        }
        if (parentKind == Kind::mysqlDatabase) {
            Account& account = accounts_.back().account;
            if (is(name, "user") && !account.user) {
                account.user.emplace();
                return Kind::accountUser;
            }
            if (is(name, "password") && !account.password) {
                account.password.emplace();
                return Kind::accountPassword;
            }
        }
        return Kind::other;
    }

    void noteSetting(const XML_Char** attributes)
    {
        const XML_Char* found = attributeOf(attributes, "key");
        if (found == nullptr) {
            return;
        }
        const std::string_view key(found);
        if (against_ == nullptr) {
            facts_.settings.note(key, line());
        } else if (const std::optional<std::size_t> place = against_->placeOf(key)) {
            facts_.keysNamed[*place] = true;
        }
        if (std::find(valuesKept_.begin(), valuesKept_.end(), key) != valuesKept_.end()) {
            keep(key, attributeOf(attributes, "value"));
        }
    }

    // The kept setting of `key` is this one. A key met before is found
    // without a string of its own, and its value is written over the last
    // one's, in the room that it already has.
    void keep(std::string_view key, const XML_Char* value)
    {
        auto kept = facts_.keptSettings.find(key);
        if (kept == facts_.keptSettings.end()) {
            kept = facts_.keptSettings.emplace(std::string(key), Setting()).first;
        }
        Setting& setting = kept->second;
        setting.line = line();
        if (value == nullptr) {
            setting.value.reset();
        } else if (setting.value) {
            setting.value->assign(value);
        } else {
            setting.value.emplace(value);
        }
    }

    void end()
    {
        const ElementForFacts closed = open_.back();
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
        ElementForFacts& holder = open_.back();
        switch (holder.kind) {
        case Kind::appSettings:
            if (!std::all_of(piece.begin(), piece.end(), isXmlWhitespace)) {
                holder.seen = true;
                followText();
            }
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
    const SettingKeys* against_;
    DocumentFacts& facts_;
    std::vector<ElementForFacts> open_;
    std::vector<AccountInProgress> accounts_;
    bool followingText_ = false;
};

DocumentFacts readFacts(const ByteSource& source, FileEncoding encoding,
                        const std::vector<std::string_view>& valuesKept, const SettingKeys* against,
                        ByteReading reading)
{
    DocumentFacts facts;
    const Parser parser = parserFor(encoding, facts, reading);
    if (parser) {
        FactGatherer gatherer(parser.get(), valuesKept, against, facts);
        parseDocument(parser.get(), source, encoding, facts, reading);
    }
    return facts;
}

}  // namespace

DocumentFacts readDocumentFacts(const ByteSource& source, FileEncoding encoding,
                                const std::vector<std::string_view>& valuesKept,
                                ByteReading reading)
{
    return readFacts(source, encoding, valuesKept, nullptr, reading);
}

DocumentFacts readDocumentFactsAgainst(const ByteSource& source, FileEncoding encoding,
                                       const std::vector<std::string_view>& valuesKept,
                                       const SettingKeys& keys, ByteReading reading)
{
    return readFacts(source, encoding, valuesKept, &keys, reading);
}

DocumentFacts readWellFormedness(const ByteSource& source, FileEncoding encoding,
                                 ByteReading reading)
{
    DocumentFacts facts;
    const Parser parser = parserFor(encoding, facts, reading);
    if (parser) {
        parseDocument(parser.get(), source, encoding, facts, reading);
    }
    return facts;
}

ByteReading eachByteReadingOf(const ByteSource& source, FileEncoding encoding)
{
    if (encoding != FileEncoding::bytes) {
        return ByteReading::eachByteOneCharacter;
    }
    std::vector<char> chunk(chunkSize);
    for (;;) {
        const std::ptrdiff_t got = source(chunk.data(), chunk.size());
        if (got <= 0) {
            return got == 0 ? ByteReading::plainAscii : ByteReading::eachByteOneCharacter;
        }
        // The bits of every byte of the chunk together, and its least byte:
        // without a branch a byte, the loop goes many bytes a step.
        unsigned char bits = 0;
        unsigned char least = 0xFF;
        for (std::ptrdiff_t at = 0; at < got; ++at) {
            const auto byte = static_cast<unsigned char>(chunk[static_cast<std::size_t>(at)]);
            bits |= byte;
            least = std::min(least, byte);
        }
        if (bits >= 0x80 || least == 0) {
            return ByteReading::eachByteOneCharacter;
        }
    }
}
