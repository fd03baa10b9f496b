#include "check/document_facts.h"

#include "check/document_reader.h"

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

}  // namespace

DocumentFacts readDocumentFacts(const ByteSource& source, FileEncoding encoding,
                                const std::vector<std::string_view>& valuesKept)
{
    DocumentFacts facts;
    const Parser parser = parserFor(encoding, facts);
    if (parser) {
        FactGatherer gatherer(parser.get(), valuesKept, facts);
        parseDocument(parser.get(), source, encoding, facts);
    }
    return facts;
}

DocumentFacts readWellFormedness(const ByteSource& source, FileEncoding encoding)
{
    DocumentFacts facts;
    const Parser parser = parserFor(encoding, facts);
    if (parser) {
        parseDocument(parser.get(), source, encoding, facts);
    }
    return facts;
}
