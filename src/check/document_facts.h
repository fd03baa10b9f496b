#pragma once

// An XML document read with expat as the portal reads it, and turned into the
// few facts that the checks of a result look at: whether it is well-formed,
// its settings, and what stands inside its appSettings, WFS and MYSQL
// Database elements. Nothing else of the document is kept.

#include "check/setting_keys.h"
#include "text/byte_source.h"
#include "text/file_encoding.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// How the bytes of a byte document (UTF-8, ANSI) become characters.
enum class ByteReading {
    // As its XML declaration says, UTF-8 without one, or UTF-8 after a UTF-8
    // mark: as a parser reads the file. An encoding that the parser does not
    // know makes the document not well-formed.
    asDeclared,
    // Each byte the character of its number, as ISO-8859-1 reads it,
    // whatever the declaration says: every byte is a character of its own,
    // so UTF-8 and ANSI documents parse alike.
    eachByteOneCharacter,
    // A document of plain ASCII, with no byte 0 and none above 127, read as
    // UTF-8 whatever the declaration says: the very characters that
    // `eachByteOneCharacter` reads, which the parser hands over a run at a
    // time where it converts the bytes of an encoding of its own one by one.
    // Only for a document known to hold nothing else (`eachByteReadingOf`).
    plainAscii,
};

// How a walk reads the document of `source` in `encoding` with each byte one
// character, having read it to its end: a byte document that holds nothing
// but plain ASCII is read as `ByteReading::plainAscii`, the same characters
// at a fraction of the parser's cost on long values; any other document, or
// one whose read failed, as `ByteReading::eachByteOneCharacter`.
ByteReading eachByteReadingOf(const ByteSource& source, FileEncoding encoding);

// How the parse of a document ended.
enum class Reading {
    // Read to its end, well-formed.
    wellFormed,
    // Parsing stopped at an error: the parser's, a text that is not valid
    // UTF-16, an encoding that is not parsed, or no memory for the parser.
    notWellFormed,
    // The byte source failed before the document's end.
    readFailed,
    // An element comes from an entity of the DOCTYPE, and has no bytes of its
    // own in the file: a walk that patches by element stops there (the facts
    // of a document never end this way).
    elementFromEntity,
};

// How the parse of a document ended, as it is made where the parse ends and
// handed on unchanged to whoever decides what follows from it.
struct ParseEnd {
    Reading reading = Reading::wellFormed;
    // The line where it stopped, counted from 1 as the parser counts lines; 0
    // for none.
    std::size_t line = 0;
    // Why a document is not well-formed: the parser's words for its error, or
    // the program's for what else stopped it.
    std::string words;

    bool wellFormed() const { return reading == Reading::wellFormed; }
};

// A setting: an `add` element with a `key` attribute, anywhere in the
// document. Of several with the same key, the last one in document order
// takes effect, and it is the one described. The settings whose values are
// kept are described this way; of the others, the key and the line alone
// are kept (`SettingKeys`).
struct Setting {
    // The line of its start tag, counted from 1, as the parser counts lines
    // (a CR alone ends a line too).
    std::size_t line = 0;
    // Its `value` attribute in UTF-8, references resolved, when the element
    // has one.
    std::optional<std::string> value;
};

// A user and a password as a MYSQL Database element holds them: the text of
// its first `user` and of its first `password` child element, each absent
// when there is no such child. A text is the character data directly inside
// the child, joined, without leading and trailing space, tab, CR and LF.
struct Account {
    std::optional<std::string> user;
    std::optional<std::string> password;

    bool operator<(const Account& other) const
    {
        return user != other.user ? user < other.user : password < other.password;
    }
    bool operator==(const Account& other) const
    {
        return user == other.user && password == other.password;
    }
};

// What the checks know of a document.
//
// The facts about elements are kept so that they take no more memory for a
// long document than for a short one, as long as the document is sound: the
// elements that break a rule are listed, and the accounts are listed once
// each, however many elements hold the same one.
struct DocumentFacts {
    ParseEnd parse;
    // The encoding that it says it is in: UTF-8 after a UTF-8 mark, whatever
    // its declaration says, or else the encoding that its XML declaration
    // names; none when neither says.
    std::optional<std::string> declaredEncoding;

    // The keys of the settings, each with the line of its last setting; how
    // many there are depends on the keys, not on the length of the document.
    // Left empty for a document read against the keys of another
    // (`readDocumentFactsAgainst`), which tells `keysNamed` instead.
    SettingKeys settings;
    // Read against the keys of another document: for each of their places,
    // whether a setting of this document names the key that it holds.
    std::vector<bool> keysNamed;
    // The settings of the keys whose values the reader was asked to keep, by
    // key: only the keys that a setting names are here.
    std::map<std::string, Setting, std::less<>> keptSettings;
    // The lines of the appSettings elements that hold text other than
    // whitespace directly inside them (not inside their children; comments
    // are not text).
    std::vector<std::size_t> appSettingsWithText;
    // The lines of the WFS elements that have no CrsUri child element.
    std::vector<std::size_t> wfsWithoutCrsUri;
    // The accounts of the Database elements whose name is MYSQL and whose
    // enabled is true, each with the line of the first element that holds it.
    std::map<Account, std::size_t> mysqlAccounts;
};

// Reads the document that `source` gives, in chunks, and tells its facts. The
// value and line of a setting are kept only for the keys in `valuesKept`: a
// value may be as long as a file's longest line.
//
// A document in bytes (UTF-8, ANSI) is parsed in `reading`, after its UTF-8
// mark if it has one; read as ISO-8859-1, what the parser gives for a byte
// above 0x7F is that character in UTF-8. A UTF-16
// document, in the byte order that `encoding` names, is parsed as the UTF-8
// of its characters, as the line rules see it: up to U+001A, or up to a code
// unit that is not valid UTF-16, which makes it not well-formed. Element names
// are compared as they are written, without namespace processing. A document
// in any other encoding is not parsed, and is not well-formed.
DocumentFacts readDocumentFacts(const ByteSource& source, FileEncoding encoding,
                                const std::vector<std::string_view>& valuesKept = {},
                                ByteReading reading = ByteReading::eachByteOneCharacter);

// Reads the document that `source` gives as `readDocumentFacts` does, but
// keeps of its settings only which keys of `keys` they name (`keysNamed`),
// and the settings of the keys in `valuesKept`: a result read against its
// configuration's keys costs no memory for them.
DocumentFacts readDocumentFactsAgainst(const ByteSource& source, FileEncoding encoding,
                                       const std::vector<std::string_view>& valuesKept,
                                       const SettingKeys& keys,
                                       ByteReading reading = ByteReading::eachByteOneCharacter);

// Reads the document that `source` gives only to tell whether it is
// well-formed, as `readDocumentFacts` reads it: the facts about its contents
// are left empty, and cost neither memory nor time.
DocumentFacts readWellFormedness(const ByteSource& source, FileEncoding encoding,
                                 ByteReading reading = ByteReading::eachByteOneCharacter);
