// The raw reader over a host whose reads fail as a bad sector does: what it costs, and that
// each try reads the medium again.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "image/open_image.h"
#include "platform/doubles/faulty_image_reads.h"
#include "support/test_run.h"

namespace {

using platform::BIOS_Status::Controller_Failure;
using platform::BIOS_Status::Not_Ready;
using platform::BIOS_Status::Success;

constexpr int Blocks = 256;  // four chunks of the reader
constexpr int Bad_Block = 100;
constexpr int64_t Bad_Offset = int64_t{Bad_Block} * 512;

std::vector<uint8_t> Image_Bytes() {
    std::vector<uint8_t> bytes(Blocks * 512);
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<uint8_t>(i / 512 * 7 + i % 251);
    return bytes;
}

// A volume file on the real host, read through the double of the host's reads.
struct Failing_Image {
    Failing_Image() {
        const std::string path = Dir.File("v.vol");
        test_support::Write_Host_File(path, Image);
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        EXPECT_GE(fd, 0);
        Bytes = image::Raw_Bytes_On(fd, Image.size(), Reads);
    }
    // The block's status, and whether it holds the image's bytes (a failure: zeros).
    uint8_t Read_Block(int block, bool& right) {
        uint8_t buffer[512];
        std::memset(buffer, 0xEE, sizeof buffer);
        const uint8_t status = Bytes->Read(int64_t{block} * 512, 512, buffer);
        const uint8_t zeros[512] = {};
        right =
            std::memcmp(buffer, status == Success ? Image.data() + block * 512 : zeros, 512) == 0;
        return status;
    }

    test_support::Temp_Dir Dir;
    const std::vector<uint8_t> Image = Image_Bytes();
    platform::Faulty_Image_Reads Reads;
    std::unique_ptr<image::Image_Bytes> Bytes;
};

// A sector that never reads costs that sector alone: those around it in its chunk read,
// the ones before it too (which the host gives in a read cut short there).
TEST(Raw_Image_Reads, A_Bad_Sector_Costs_That_Sector_Alone) {
    Failing_Image f;
    f.Reads.Fail(Bad_Offset, 512);
    for (const int first : {Bad_Block + 1, 0}) {
        for (int block = first; block < Blocks; ++block) {
            bool right = false;
            const uint8_t status = f.Read_Block(block, right);
            ASSERT_EQ(status, block == Bad_Block ? Controller_Failure : Success) << block;
            ASSERT_TRUE(right) << block;
        }
    }
}

// Each read of a sector that failed asks the host again, once, and gives its status: a
// sector that fails some reads and then reads is whole from then on. The read that first
// meets it reads its chunk, then the sector alone: two failures in one try.
TEST(Raw_Image_Reads, Each_Try_Of_A_Failed_Sector_Reads_It_Again) {
    struct Case {
        long Failures;
        int Error;
        int Tries_Failing;  // of three
        uint8_t Status;
    };
    const Case cases[] = {
        {1, EIO, 0, Success},
        {2, EIO, 1, Controller_Failure},
        {3, EIO, 2, Controller_Failure},
        {-1, EIO, 3, Controller_Failure},
        {-1, ENOMEDIUM, 3, Not_Ready},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("fails " + std::to_string(c.Failures) + " reads, errno " +
                     std::to_string(c.Error));
        Failing_Image fresh;
        fresh.Reads.Fail(Bad_Offset, 512, c.Failures, c.Error);
        for (int t = 0; t < 3; ++t) {
            const long reads_before = fresh.Reads.Reads();
            bool right = false;
            EXPECT_EQ(fresh.Read_Block(Bad_Block, right), t < c.Tries_Failing ? c.Status : Success)
                << "try " << t;
            EXPECT_TRUE(right) << "try " << t;
            if (t > 0 && t <= c.Tries_Failing) {
                EXPECT_EQ(fresh.Reads.Reads() - reads_before, 1) << "try " << t;
            }
        }
        bool right = false;
        EXPECT_EQ(fresh.Read_Block(Bad_Block - 1, right), Success);
        EXPECT_TRUE(right);
    }
}

// A run through the image (the hash) gets every byte that reads: the spans stop short of a
// bad sector and go on after it. A sector that reads later is read into its own place
// alone: what the spans before pointed at stays as it was.
TEST(Raw_Image_Reads, Spans_Go_Round_A_Bad_Sector) {
    Failing_Image f;
    f.Reads.Fail(Bad_Offset, 512);
    std::vector<std::pair<const uint8_t*, int64_t>> spans;
    for (int64_t at = 0; at < static_cast<int64_t>(f.Image.size());) {
        const uint8_t* bytes = nullptr;
        const int got = f.Bytes->Span(at, static_cast<int>(f.Image.size() - at), bytes);
        if (got == 0) {
            ASSERT_EQ(at, Bad_Offset);
            at += 512;
            continue;
        }
        ASSERT_EQ(std::memcmp(bytes, f.Image.data() + at, static_cast<std::size_t>(got)), 0) << at;
        spans.emplace_back(bytes, at);
        at += got;
    }
    const uint8_t* bytes = nullptr;
    EXPECT_EQ(f.Bytes->Span(Bad_Offset, 512, bytes), 0) << "it is tried again, and fails";

    f.Reads.Fail(0, 0, 0);
    EXPECT_EQ(f.Bytes->Span(Bad_Offset, 512, bytes), 512) << "it reads now";
    EXPECT_EQ(std::memcmp(bytes, f.Image.data() + Bad_Offset, 512), 0);
    for (const auto& [span, at] : spans)
        EXPECT_EQ(std::memcmp(span, f.Image.data() + at, 512), 0) << at;
}

}  // namespace
