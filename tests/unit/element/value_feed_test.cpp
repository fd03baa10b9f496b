#include "element/value_feed.h"
#include "text/byte_source.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>

namespace {

const WebConfigParams release{"en,de", "de", "3.2.1.4", "3.2"};

// The feed's values, counted as the copy takes them: the most that it held
// at a time.
class CountedFeed : public PlaceFeed {
public:
    CountedFeed(WebPlaceFeed& feed, WebPlaces& values) : feed_(feed), values_(values) {}

    const Place* next(std::size_t upTo) override
    {
        const Place* place = feed_.next(upTo);
        mostHeld = std::max(mostHeld, values_.foundValues().size());
        return place;
    }
    void take() override { feed_.take(); }

    std::size_t mostHeld = 0;

private:
    WebPlaceFeed& feed_;
    WebPlaces& values_;
};

// A long configuration whose every setting has its value replaced: copied
// with the values found along the way, it is what it is with every place
// found first, and the copy holds few of them at a time.
TEST(WebPlaceFeed, CopiesWithTheValuesFoundAlongTheWayAndHoldsFew)
{
    std::string config = "<configuration>\r\n  <appSettings>\r\n";
    for (int i = 0; i < 20000; ++i) {
        config += i % 2 == 0 ? "    <add key=\"defaultLanguage\"\r\n         value=\"en\"/>\r\n"
                             : "    <add value='1' key='shpImportMaxErrors'/>\r\n";
    }
    config += "  </appSettings>\r\n</configuration>\r\n";

    std::ostringstream heldCopy;
    const FoundPlaces found =
        findPlaces(ElementPatch::web, release, byteSourceOf(config), FileEncoding::bytes);
    ASSERT_EQ(found.places.size(), 20001U);
    HeldPlaces held(found.places);
    std::stringbuf heldText(config);
    copyWithPlaces(heldText, held, found.walk.lineEnd, true, heldCopy);

    for (const std::size_t largestRead : {std::size_t{1000}, SIZE_MAX}) {
        SCOPED_TRACE(largestRead);
        WebPlaces settings(release, 0);
        ASSERT_TRUE(walkDocument(byteSourceOf(config, largestRead), FileEncoding::bytes, settings)
                        .parse.wellFormed());
        const Places additions = settings.additions();
        ASSERT_EQ(additions.size(), 1U);
        const ByteSource walkBytes = byteSourceOf(config, largestRead);
        const ByteSource copyBytes = byteSourceOf(config, largestRead);
        WebPlaces values(release, WebPlaces::everyValue);
        SteppedWalk walk(walkBytes, FileEncoding::bytes, values);
        WebPlaceFeed feed(additions, values, walk);
        CountedFeed counted(feed, values);
        SourceBuffer copyText(copyBytes);
        std::ostringstream copy;
        copyWithPlaces(copyText, counted, found.walk.lineEnd, true, copy);
        EXPECT_TRUE(copy.str() == heldCopy.str());
        EXPECT_TRUE(walk.end().parse.wellFormed());
        // A chunk of the parser's, 64 KiB, holds about 1,400 of these settings.
        EXPECT_LT(counted.mostHeld, 4000U);
        EXPECT_GT(counted.mostHeld, 0U);
    }
}

}  // namespace
