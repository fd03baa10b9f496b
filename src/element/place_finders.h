#pragma once

// What patching by element changes in each of the three configurations: a
// place finder for each, told the document by the walk, and what it found.

#include "element/additions.h"
#include "element/document_walk.h"
#include "element/element_patch.h"
#include "element/places.h"
#include "patches/web_config.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <vector>

// The web configuration: the values of the settings that the web patch
// replaces, and the missing settings as the last children of one appSettings.
//
// The values are kept up to `keptValues` of them: each setting whose value is
// replaced has a place, so a walk that keeps them all takes memory that grows
// with the document. The missing settings are known only at the end of the
// document; a walk that could not keep every value leaves them to a walk that
// goes along with the copy (`foundValues`), which keeps them all.
class WebPlaces : public PlaceFinder {
public:
    static constexpr std::size_t everyValue = SIZE_MAX;

    WebPlaces(const WebConfigParams& release, std::size_t keptValues)
        : release_(release), keptValues_(keptValues)
    {
    }

    void start(std::string_view name, const ParsedAttributes& attributes, std::string_view tag,
               const TagLine& line, const OpenElement& element) override;
    void end(const OpenElement& element, const ElementEnd& end) override;
    void content(std::size_t /*at*/, std::string_view /*bytes*/, bool /*characterData*/) override {}

    // The places, once the walk is done: the values kept, and the missing
    // settings.
    Places places() const;
    // The missing settings alone, once the walk is done.
    Places additions() const;
    // The values found so far and kept, in order, for the copy to take.
    std::deque<Place>& foundValues() { return values_; }
    // Whether the document has an appSettings that the settings can go into.
    bool settingsHaveAPlace() const { return first_.has_value(); }
    // Whether every value found was kept: none was past `keptValues`.
    bool keptEveryValue() const { return !valuesDropped_; }

private:
    struct Frame {
        bool appSettings = false;
        bool holdsSetting = false;
    };
    // An appSettings element that the missing settings can go into.
    struct SettingsPlace {
        OpenElement element;
        ElementEnd end;
    };

    const WebConfigParams& release_;
    std::size_t keptValues_;
    bool valuesDropped_ = false;
    NamedSettings named_;
    std::deque<Place> values_;
    std::vector<Frame> frames_;
    std::optional<SettingsPlace> first_;
    std::optional<SettingsPlace> firstHoldingSettings_;
};

// The server configuration: a CrsUri for every WFS without one.
class ServerPlaces : public PlaceFinder {
public:
    void start(std::string_view name, const ParsedAttributes& attributes, std::string_view tag,
               const TagLine& line, const OpenElement& element) override;
    void end(const OpenElement& element, const ElementEnd& end) override;
    void content(std::size_t /*at*/, std::string_view /*bytes*/, bool /*characterData*/) override {}

    const Places& places() const { return places_; }

private:
    struct Frame {
        bool wfs = false;
        bool hasCrsUri = false;
    };
    std::vector<Frame> frames_;
    Places places_;
};

// The database configuration: the portal's account in every enabled MYSQL
// Database element.
class DbPlaces : public PlaceFinder {
public:
    void start(std::string_view name, const ParsedAttributes& attributes, std::string_view tag,
               const TagLine& line, const OpenElement& element) override;
    void end(const OpenElement& element, const ElementEnd& end) override;
    void content(std::size_t at, std::string_view bytes, bool characterData) override;

    const Places& places() const { return places_; }

private:
    enum class Kind { other, database, user, password };
    // The content of a user or password child while it is open.
    struct AccountContent {
        std::size_t start = 0;
        // Character data alone, without a reference.
        bool plain = true;
        // Where its text stands between the leading and trailing white space.
        std::optional<std::size_t> textStart;
        std::size_t textEnd = 0;
    };
    struct Database {
        std::optional<TagLine> password;
        bool hasUser = false;
        bool userEnded = false;
        std::size_t userEnd = 0;
        // What follows the first user child on its line, once known.
        std::optional<Following> afterUser;
        AccountContent content;
    };

    void startAccountChild(Kind kind, const TagLine& line, const OpenElement& element);
    void endAccountChild(Kind kind, const OpenElement& element, const ElementEnd& end);
    void endDatabase(const OpenElement& element, const ElementEnd& end);
    void follow(Following following);

    std::vector<Kind> frames_;
    std::vector<Database> databases_;
    Places places_;
};

// The places of a configuration, found in one walk over `source` in
// `reading`, in the order of their bytes, and what the patch adds to the exit
// status.
struct FoundPlaces {
    WalkEnd walk;
    Places places;
    int result = 0;
};

FoundPlaces findPlaces(ElementPatch which, const WebConfigParams& release, const ByteSource& source,
                       FileEncoding encoding,
                       ByteReading reading = ByteReading::eachByteOneCharacter);
