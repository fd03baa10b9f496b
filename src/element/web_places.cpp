#include "element/place_finders.h"
#include "element/start_tag.h"

namespace {

// `value` between the quotes of an attribute quoted with `quote`.
std::string quoted(const std::string& value, char quote)
{
    if (quote != '\'') {
        return value;
    }
    std::string escaped;
    for (const char c : value) {
        escaped += c == '\'' ? std::string("&apos;") : std::string(1, c);
    }
    return escaped;
}

// The place that gives the setting whose start tag `tag` begins at `tagAt`
// the value `value`: between the quotes of its value attribute, or in a value
// attribute of its own right after its key attribute.
Place valuePlace(std::string_view tag, std::size_t tagAt, const std::string& value)
{
    if (const auto written = writtenAttribute(tag, "value")) {
        return {tagAt + written->valueAt, written->valueSize, {quoted(value, written->quote)}};
    }
    // A key that the DOCTYPE gives by default is not written: the value
    // follows the name.
    const auto key = writtenAttribute(tag, "key");
    const std::size_t after = key ? key->end : 1 + writtenName(tag).size();
    return {tagAt + after, 0, {R"( value=")" + value + '"'}};
}

}  // namespace

void WebPlaces::start(std::string_view name, const ParsedAttributes& attributes,
                      std::string_view tag, const TagLine& /*line*/, const OpenElement& element)
{
    // An appSettings that takes its settings from another file may hold no
    // children: it is no place for the missing settings.
    frames_.push_back({name == "appSettings" && attributes["configSource"] == nullptr, false});
    const char* key = name == "add" ? attributes["key"] : nullptr;
    if (key == nullptr) {
        return;
    }
    named_.name(key);
    if (frames_.size() > 1) {
        frames_[frames_.size() - 2].holdsSetting = true;
    }
    const auto value = replacedValueOf(key, release_);
    if (!value || valuesDropped_) {
        return;
    }
    if (values_.size() >= keptValues_) {
        // Past the limit, none is kept: the copy will need the walk that
        // goes along with it for every value.
        valuesDropped_ = true;
        values_.clear();
        values_.shrink_to_fit();
        return;
    }
    values_.push_back(valuePlace(tag, element.tagAt, *value));
}

void WebPlaces::end(const OpenElement& element, const ElementEnd& end)
{
    const Frame frame = frames_.back();
    frames_.pop_back();
    if (!frame.appSettings) {
        return;
    }
    // Nested ones end first: the first is the one whose start tag comes first.
    const auto comesFirst = [&](const std::optional<SettingsPlace>& place) {
        return !place || element.tagAt < place->element.tagAt;
    };
    if (comesFirst(first_)) {
        first_ = SettingsPlace{element, end};
    }
    if (frame.holdsSetting && comesFirst(firstHoldingSettings_)) {
        firstHoldingSettings_ = SettingsPlace{element, end};
    }
}

Places WebPlaces::places() const
{
    Places places(values_.begin(), values_.end());
    const Places added = additions();
    places.insert(places.end(), added.begin(), added.end());
    return places;
}

Places WebPlaces::additions() const
{
    Places places;
    const std::optional<SettingsPlace>& chosen =
        firstHoldingSettings_ ? firstHoldingSettings_ : first_;
    const std::vector<std::string> missing = named_.missing(release_);
    if (chosen && !missing.empty()) {
        addLastChildren(chosen->element, chosen->end, missing, places);
    }
    return places;
}
