#include "volume/byte_runs.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Every length and every place of the byte that ends the run, from each alignment, so that
// both the words and the bytes around them are tried; and bytes from 128 up, which a signed
// comparison would take as low.
TEST(Byte_Runs, Run_Not_Below_Ends_At_The_First_Low_Byte) {
    for (const uint8_t floor : {uint8_t{1}, uint8_t{17}, uint8_t{32}, uint8_t{128}}) {
        for (std::size_t start = 0; start < 8; ++start) {
            for (std::size_t at = 0; at <= 40; ++at) {
                std::vector<uint8_t> bytes(start + 40, 0xFF);
                for (std::size_t i = start; i < bytes.size(); ++i)
                    bytes[i] = i % 3 == 0 ? floor : static_cast<uint8_t>(0x80 + i);
                if (start + at < bytes.size())
                    bytes[start + at] = static_cast<uint8_t>(floor - 1);
                SCOPED_TRACE(testing::Message() << int{floor} << " " << start << " " << at);
                EXPECT_EQ(volume::Run_Not_Below(bytes.data() + start, 40, floor), at);
                EXPECT_EQ(volume::Run_Not_Below(bytes.data() + start, at / 2, floor), at / 2);
            }
        }
    }
}

TEST(Byte_Runs, Run_Of_Ends_At_The_First_Other_Byte_And_All_Of_Tells_None) {
    for (const uint8_t value : {uint8_t{0}, uint8_t{13}, uint8_t{0xFF}}) {
        for (std::size_t start = 0; start < 8; ++start) {
            for (std::size_t at = 0; at <= 40; ++at) {
                std::vector<uint8_t> bytes(start + 40, value);
                if (start + at < bytes.size())
                    bytes[start + at] = static_cast<uint8_t>(value ^ 0x80);
                SCOPED_TRACE(testing::Message() << int{value} << " " << start << " " << at);
                EXPECT_EQ(volume::Run_Of(bytes.data() + start, 40, value), at);
                EXPECT_EQ(volume::Run_Of(bytes.data() + start, at / 2, value), at / 2);
                EXPECT_EQ(volume::All_Of(bytes.data() + start, 40, value), at == 40);
                EXPECT_TRUE(volume::All_Of(bytes.data() + start, at, value));
                // A run of another byte, of which only the first differs.
                std::vector<uint8_t> other(40, static_cast<uint8_t>(value ^ 0x80));
                EXPECT_EQ(volume::All_Of(other.data(), at, value), at == 0);
            }
        }
    }
}

}  // namespace
