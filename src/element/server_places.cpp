/*
 * Keeps a frame per open element, pushed at its start and popped at its end; a WFS element that
 * ends without a CrsUri child gets one added as its last child.
 */
#include "element/place_finders.h"
#include "patches/server_config.h"

void ServerPlaces::start(std::string_view name, const ParsedAttributes& /*attributes*/,
                         std::string_view /*tag*/, const TagLine& /*line*/,
                         const OpenElement& /*element*/)
{
    // Checked before the push, so only a direct child of WFS counts.
    if (!frames_.empty() && frames_.back().wfs && name == "CrsUri") {
        frames_.back().hasCrsUri = true;
    }
    frames_.push_back({name == "WFS", false});
}

void ServerPlaces::end(const OpenElement& element, const ElementEnd& end)
{
    const Frame frame = frames_.back();
    frames_.pop_back();
    if (frame.wfs && !frame.hasCrsUri) {
        addLastChildren(element, end, {std::string(crsUriElement)}, places_);
    }
}
