/*
 * Takes a document walk's element starts, contents and ends, and collects places that put the
 * portal's account into each Database named MYSQL that is enabled. frames_ mirrors the open
 * elements as kinds, and databases_ stacks the state of each tracked Database still open. For the
 * first user child and the first password child, content notes where the plain text starts and
 * ends, or that the content is not plain. At the Database's end, whichever of the two children is
 * missing is added through the addition helpers. follow records what comes after the user child,
 * so an added password matches that layout.
 */
#include "element/place_finders.h"
#include "patches/db_config.h"

#include <algorithm>

namespace {

bool attributeIs(const char* value, std::string_view expected)
{
    // An absent attribute is null and never matches.
    return value != nullptr && expected == value;
}

std::string accountElement(std::string_view name, std::string_view text)
{
    // For example, accountElement("user", "x") gives "<user>x</user>", with the text put in
    // exactly as given.
    const std::string tag(name);
    return "<" + tag + ">" + std::string(text) + "</" + tag + ">";
}

constexpr std::string_view xmlSpace = " \t\r\n";

}  // namespace

void DbPlaces::start(std::string_view name, const ParsedAttributes& attributes,
                     std::string_view /*tag*/, const TagLine& line, const OpenElement& element)
{
    const Kind parent = frames_.empty() ? Kind::other : frames_.back();
    // Any element inside a user or password child makes its content not plain, so the whole
    // content is replaced.
    if (parent == Kind::user || parent == Kind::password) {
        databases_.back().content.plain = false;
    }
    if (parent == Kind::database) {
        follow(Following::markup);
    }
    Kind kind = Kind::other;
    // Both attributes must match exactly. Any other Database is treated like any other element.
    if (name == "Database" && attributeIs(attributes["name"], "MYSQL") &&
        attributeIs(attributes["enabled"], "true")) {
        kind = Kind::database;
        databases_.emplace_back();
    } else if (parent == Kind::database) {
        Database& database = databases_.back();
        // Only the first user and the first password count; later ones stay other and are left
        // alone. password keeps the first password's start tag, which addBefore needs when there
        // is no user.
        if (name == "user" && !database.hasUser) {
            database.hasUser = true;
            kind = Kind::user;
        } else if (name == "password" && !database.password) {
            database.password = line;
            kind = Kind::password;
        }
        // The content is reset and starts just after the start tag; a replacement of the whole
        // content begins there.
        if (kind != Kind::other) {
            database.content = AccountContent{};
            database.content.start = element.tagEnd;
        }
    }
    frames_.push_back(kind);
}

void DbPlaces::end(const OpenElement& element, const ElementEnd& end)
{
    const Kind kind = frames_.back();
    frames_.pop_back();
    if (kind == Kind::user || kind == Kind::password) {
        endAccountChild(kind, element, end);
    } else if (kind == Kind::database) {
        endDatabase(element, end);
    }
}

void DbPlaces::content(std::size_t at, std::string_view bytes, bool characterData)
{
    const Kind holder = frames_.empty() ? Kind::other : frames_.back();
    // This is content directly in a Database. Markup that is not character data counts as markup.
    // Character data of only spaces and tabs decides nothing and waits for the next piece.
    // Otherwise the first other byte decides: "  \n" gives lineEnd, and "  x" gives markup.
    if (holder == Kind::database) {
        const std::size_t text = bytes.find_first_not_of(" \t");
        if (!characterData) {
            follow(Following::markup);
        } else if (text != std::string_view::npos) {
            const bool lineEnd = bytes[text] == '\r' || bytes[text] == '\n';
            follow(lineEnd ? Following::lineEnd : Following::markup);
        }
        return;
    }
    if (holder != Kind::user && holder != Kind::password) {
        return;
    }
    // A reference's bytes begin with '&'; an entity's text has none of its own.
    AccountContent& content = databases_.back().content;
    // A reference, or anything that is not character data, leaves no plain text to rewrite.
    if (!characterData || bytes.empty() || bytes.front() == '&') {
        content.plain = false;
        return;
    }
    const std::size_t first = bytes.find_first_not_of(xmlSpace);
    if (first == std::string_view::npos) {
        return;
    }
    // The span can cover several pieces. For example, a piece at 100 reading "  bob " sets
    // textStart to 102 and textEnd to 105, and a later piece only moves textEnd.
    if (!content.textStart) {
        content.textStart = at + first;
    }
    content.textEnd = at + bytes.find_last_not_of(xmlSpace) + 1;
}

// The first user or password child gets the portal's account: only its text
// between the leading and trailing white space changes, or the whole content
// where that is no plain text.
void DbPlaces::endAccountChild(Kind kind, const OpenElement& element, const ElementEnd& end)
{
    Database& database = databases_.back();
    const std::string text(kind == Kind::user ? portalUser : portalPassword);
    const AccountContent& content = database.content;
    // "<user/>" loses its '/' and gets the text and an end tag, becoming "<user>text</user>".
    if (end.size == 0) {
        places_.push_back({element.tagEnd - 2, 1, {}});
        places_.push_back({element.tagEnd, 0, {text + "</" + element.name + ">"}});
    } else if (content.plain && content.textStart) {
        // Only the text between the trimmed white space is replaced, so the surrounding layout
        // stays.
        places_.push_back({*content.textStart, content.textEnd - *content.textStart, {text}});
    } else {
        // What stood inside goes whole, with the places found in it.
        places_.erase(std::remove_if(places_.begin(), places_.end(),
                                     [&](const Place& place) { return place.at >= content.start; }),
                      places_.end());
        places_.push_back({content.start, end.tag.at - content.start, {text}});
    }
    // userEnd is the offset just past the user's end tag, where a missing password is added.
    if (kind == Kind::user) {
        database.userEnded = true;
        database.userEnd = end.tag.at + end.size;
    }
}

void DbPlaces::endDatabase(const OpenElement& element, const ElementEnd& end)
{
    // The Database's own end tag counts as what follows the user child when nothing inside came
    // first. The Database's state is copied before it is popped.
    follow(Following::parentEnd);
    const Database database = databases_.back();
    databases_.pop_back();
    const std::string user = accountElement("user", portalUser);
    const std::string password = accountElement("password", portalPassword);
    // With neither child, both are added as last children. With no user, the user goes before the
    // first password. With no password, the password goes after the user. With both present,
    // nothing is added here, since their text was already rewritten at their ends.
    if (!database.hasUser && !database.password) {
        addLastChildren(element, end, {user, password}, places_);
    } else if (!database.hasUser) {
        addBefore(element, *database.password, user, places_);
    } else if (!database.password) {
        addAfter(element, database.userEnd, database.afterUser.value_or(Following::lineEnd),
                 password, places_);
    }
}

// What follows the first user child on its line, told by the first piece of
// the Database after it that is not a space or a tab.
void DbPlaces::follow(Following following)
{
    // This applies to the innermost tracked Database. Only the first call after its user child
    // ends is kept.
    if (databases_.empty()) {
        return;
    }
    Database& database = databases_.back();
    if (database.userEnded && !database.afterUser) {
        database.afterUser = following;
    }
}
