#include "element/value_feed.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>

namespace {

const WebConfigParams release{"en,de", "de", "3.2.1.4", "3.2"};

// How two readers take turns.
struct ReadPattern {
    const char* name;
    // Bytes asked for by reader 0 and reader 1 in turn, and how many reads of
    // reader 0 come before each of reader 1.
    std::size_t size0;
    std::size_t size1;
    int ahead;
};

TEST(TwoReaders, EachReaderReadsTheWholeSourceAtItsOwnPace)
{
    std::string bytes;
    for (int i = 0; i < 50000; ++i) {
        bytes += static_cast<char>('a' + i % 26);
    }
    const ReadPattern patterns[] = {
        {"in step", 4096, 4096, 1},
        {"reader 0 far ahead", 7000, 100, 5},
        {"reader 1 ahead", 100, 7001, 0},
        {"one byte at a time against large reads", 1, 65536, 3},
    };
    for (const std::size_t largestRead : {std::size_t{13}, SIZE_MAX}) {
        for (const ReadPattern& row : patterns) {
            SCOPED_TRACE(row.name);
            const ByteSource source = byteSourceOf(bytes, largestRead);
            TwoReaders readers(source);
            const ByteSource reader[2] = {readers.reader(0), readers.reader(1)};
            std::string got[2];
            bool ended[2] = {false, false};
            std::vector<char> buffer(65536);
            const auto readOnce = [&](int which, std::size_t size) {
                const std::ptrdiff_t count = reader[which](buffer.data(), size);
                ASSERT_GE(count, 0);
                ended[which] = count == 0;
                got[which].append(buffer.data(), static_cast<std::size_t>(count));
            };
            while (!ended[0] || !ended[1]) {
                for (int i = 0; i < row.ahead && !ended[0]; ++i) {
                    readOnce(0, row.size0);
                }
                if (!ended[1]) {
                    readOnce(1, row.size1);
                }
                if (row.ahead == 0 && ended[1] && !ended[0]) {
                    readOnce(0, row.size0);
                }
            }
            EXPECT_TRUE(got[0] == bytes);
            EXPECT_TRUE(got[1] == bytes);
        }
    }
}

TEST(TwoReaders, AFailedReadFailsBoth)
{
    int reads = 0;
    const ByteSource failing = [&reads](char* bytes, std::size_t /*size*/) -> std::ptrdiff_t {
        if (reads++ == 0) {
            bytes[0] = 'x';
            return 1;
        }
        return -1;
    };
    TwoReaders readers(failing);
    const ByteSource first = readers.reader(0);
    const ByteSource second = readers.reader(1);
    char byte = 0;
    EXPECT_EQ(first(&byte, 1), 1);
    EXPECT_EQ(first(&byte, 1), -1);
    EXPECT_EQ(second(&byte, 1), 1);
    EXPECT_EQ(byte, 'x');
    EXPECT_EQ(second(&byte, 1), -1);
    EXPECT_EQ(reads, 2);
}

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
        WebPlaces settings(release, false);
        ASSERT_TRUE(walkDocument(byteSourceOf(config, largestRead), FileEncoding::bytes, settings)
                        .finished);
        const Places additions = settings.additions();
        ASSERT_EQ(additions.size(), 1U);
        const ByteSource source = byteSourceOf(config, largestRead);
        TwoReaders readers(source);
        const ByteSource walkBytes = readers.reader(0);
        const ByteSource copyBytes = readers.reader(1);
        WebPlaces values(release, true);
        SteppedWalk walk(walkBytes, FileEncoding::bytes, values);
        WebPlaceFeed feed(additions, values, walk);
        CountedFeed counted(feed, values);
        SourceBuffer copyText(copyBytes);
        std::ostringstream copy;
        copyWithPlaces(copyText, counted, found.walk.lineEnd, true, copy);
        EXPECT_TRUE(copy.str() == heldCopy.str());
        EXPECT_TRUE(walk.end().finished);
        // A chunk of the parser's, 64 KiB, holds about 1,400 of these settings.
        EXPECT_LT(counted.mostHeld, 4000U);
        EXPECT_GT(counted.mostHeld, 0U);
    }
}

}  // namespace
