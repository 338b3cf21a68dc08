// A map whose tracks are made when first read: each once, only those the reads reach, and
// the sectors it lacks told as a controller tells them.
#include "image/track_sector_map.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <utility>

#include "image/open_image.h"
#include "volume/open_volume.h"
#include "volume_builder.h"

namespace {

using image::Sector_Address;
namespace Status = platform::BIOS_Status;

// The PC floppy of a raw image, track by track as it is asked for, every sector found on
// the second of three reads; the tracks given in Empty hold nothing.
class Raw_Tracks : public image::Track_Sector_Map {
  public:
    explicit Raw_Tracks(std::vector<uint8_t> raw)
        : Track_Sector_Map(image::Pc_Floppy_Medium), Raw_(std::move(raw)) {}

    std::set<std::pair<int, int>> Made, Empty;

  protected:
    void Make_Track(int cylinder, int head, Track& track) override {
        EXPECT_TRUE(Made.insert({cylinder, head}).second) << "a track made twice";
        track.Reads = 3;
        if (Empty.contains({cylinder, head}))
            return;
        for (int s = 1; s <= 8; ++s) {
            image::Sector_Record record;
            record.State = image::Sector_State::Recovered;
            record.Reads = 3;
            record.Seen = 3;
            record.Good_Read = 2;
            const long at =
                builder::Raw_Offset(cylinder, head, s, builder::Block_Order::Alternating);
            track.Sectors.push_back({{cylinder, head, s}, record, track.Bytes.size()});
            track.Bytes.insert(track.Bytes.end(), Raw_.begin() + at, Raw_.begin() + at + 512);
        }
    }

  private:
    std::vector<uint8_t> Raw_;
};

TEST(Track_Sector_Map, Makes_Each_Track_Once_And_Tells_What_It_Lacks) {
    builder::Volume_Builder v = builder::Demo_Volume();
    const std::vector<uint8_t> raw = v.Raw_Image();
    Raw_Tracks map(raw);
    map.Empty.insert({5, 1});
    EXPECT_EQ(map.Facts_Of_Track(3, 0), nullptr) << "a track not made yet tells nothing";
    uint8_t sector[512];
    uint8_t large[1024];
    struct Case {
        const char* What;
        Sector_Address At;
        std::span<uint8_t> Buffer;
        uint8_t Status;
    };
    const Case cases[] = {
        {"a sector", {3, 0, 7}, sector, Status::Success},
        {"the same again", {3, 0, 7}, sector, Status::Success},
        {"another of its track", {3, 0, 1}, sector, Status::Success},
        {"an id the track lacks", {3, 0, 9}, sector, Status::Sector_Not_Found},
        {"asked as another size", {3, 0, 2}, large, Status::Sector_Not_Found},
        {"on a track with nothing on it", {5, 1, 1}, sector, Status::Address_Mark_Not_Found},
        {"off the medium", {40, 0, 1}, sector, Status::Sector_Not_Found},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        std::memset(c.Buffer.data(), 0xEE, c.Buffer.size());
        const image::Sector_Record record = map.Read(c.At, c.Buffer);
        EXPECT_EQ(record.Status, c.Status);
        if (c.Status == Status::Success) {
            EXPECT_EQ(record.State, image::Sector_State::Recovered);
            EXPECT_EQ(record.Good_Read, 2);
            const long at = builder::Raw_Offset(c.At.Cylinder, c.At.Head, c.At.Sector,
                                                builder::Block_Order::Alternating);
            EXPECT_EQ(std::memcmp(c.Buffer.data(), raw.data() + at, 512), 0);
        } else {
            EXPECT_EQ(record.State, image::Sector_State::Missing);
            EXPECT_EQ(c.Buffer[0], 0) << "the buffer is cleared";
        }
    }
    EXPECT_EQ(map.Made, (std::set<std::pair<int, int>>{{3, 0}, {5, 1}}));
    EXPECT_EQ(map.Tracks_Made(), 2);
    const image::Track_Facts* facts = map.Facts_Of_Track(5, 1);
    ASSERT_NE(facts, nullptr);
    EXPECT_EQ(facts->Cylinder, 5);
    EXPECT_EQ(facts->Head, 1);
    EXPECT_EQ(map.Facts_Of_Track(4, 0), nullptr);
    EXPECT_EQ(map.Facts_Of_Track(40, 0), nullptr);
}

// A sound volume is opened (its order found, its directory and its files' contents checked)
// from the tracks its directory and its files lie on, and from no others.
TEST(Track_Sector_Map, Opening_A_Sound_Volume_Makes_Only_The_Tracks_It_Uses) {
    builder::Volume_Builder v = builder::Demo_Volume();
    auto map = std::make_unique<Raw_Tracks>(v.Raw_Image());
    const Raw_Tracks& made = *map;
    image::Opened_Image recorded;
    recorded.Path = "demo";
    recorded.Sectors = std::move(map);
    const volume::Opened_Volume opened = volume::Open_Volume(std::move(recorded), std::nullopt);
    ASSERT_NE(opened.Disk(), nullptr) << opened.Error;
    EXPECT_TRUE(opened.Shape.Verified);
    std::set<std::pair<int, int>> used;
    for (int i = 1; i <= v.Entry_Count(); ++i) {
        for (int b = 0; b < v.Entry_At(i).End_Block; ++b) {
            const builder::Physical_Sector p = builder::Block_To_Sector(b);
            used.insert({p.Track, p.Head});
        }
    }
    EXPECT_FALSE(made.Made.empty());
    for (const auto& track : made.Made)
        EXPECT_TRUE(used.contains(track)) << "track " << track.first << " head " << track.second;
}

}  // namespace
