// The raw copy: a file's blocks as stored, whatever its kind, through the block reader and
// the DOS services as every conversion goes.
#include "convert/raw_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>

#include "convert_support.h"

namespace {

using convert_test::Slice;

std::vector<uint8_t> Pattern(std::size_t size, int seed) {
    std::vector<uint8_t> bytes(size);
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<uint8_t>((i * 31 + seed * 7 + i / 512) & 0xFF);
    return bytes;
}

struct Raw_Run {
    explicit Raw_Run(const builder::Volume_Builder& b) : Run(b) {
        Run.Volume.Disk.Source_Drive = 0;
        volume::Read_Directory(Run.Volume);
    }
    std::vector<uint8_t> Copy(uint16_t index) {
        convert::Convert_Raw_File(Run.Volume, units::LString<80>("RAW.OUT"), index);
        return Run.Output_Exists("RAW.OUT") ? Run.Output("RAW.OUT") : std::vector<uint8_t>{};
    }
    const volume::Conversion_Outcome& Outcome() const { return Run.Volume.Conversion.Outcome; }
    test_support::Test_Run Run;
};

TEST(Raw_File, Every_Kind_Comes_Out_As_Its_Blocks_Cut_To_The_Last_Byte) {
    struct File {
        const char* Name;
        int16_t Kind;
        std::size_t Size;
    };
    const File files[] = {
        {"UNTYPED", builder::Kind::Untyped, 700},  {"BAD.BAD", builder::Kind::Bad, 512},
        {"PROG.CODE", builder::Kind::Code, 1500},  {"NOTES.TEXT", builder::Kind::Text, 2048},
        {"RUN1.SASU", builder::Kind::Data, 1},     {"PIC.FOTO", builder::Kind::Foto, 1025},
        {"SYSTEM.INFO", builder::Kind::Info, 513}, {"KIND.42", 42, 100},
    };
    builder::Volume_Builder b("RAW");
    for (std::size_t i = 0; i < std::size(files); ++i)
        b.Add_File(files[i].Name, files[i].Kind, Pattern(files[i].Size, static_cast<int>(i)));
    const std::vector<uint8_t> logical = b.Logical_Blocks();
    Raw_Run raw(b);
    for (std::size_t i = 0; i < std::size(files); ++i) {
        SCOPED_TRACE(files[i].Name);
        const auto& e = b.Entry_At(static_cast<int>(i) + 1);
        const std::vector<uint8_t> expected =
            Slice(logical, static_cast<std::size_t>(e.First_Block) * 512, files[i].Size);
        EXPECT_EQ(raw.Copy(static_cast<uint16_t>(i + 1)), expected);
        EXPECT_EQ(raw.Outcome().Result, volume::Conversion_Result::Converted);
        EXPECT_EQ(raw.Outcome().Bytes_Out, files[i].Size);
        std::remove(raw.Run.Dir.File("RAW.OUT").c_str());
    }
}

TEST(Raw_File, An_Entry_Of_No_Blocks_Is_An_Empty_File) {
    builder::Volume_Builder b("RAW");
    b.Add_File("EMPTY.DATA", builder::Kind::Data, {});
    b.Entry_At(1).Last_Block_Bytes = 0;  // no last block, so no count to check
    Raw_Run raw(b);
    EXPECT_TRUE(raw.Copy(1).empty());
    EXPECT_TRUE(raw.Run.Output_Exists("RAW.OUT"));
    EXPECT_EQ(raw.Outcome().Result, volume::Conversion_Result::Converted);
}

TEST(Raw_File, An_Unreadable_Block_Is_Zeros_And_Recorded) {
    builder::Volume_Builder b("RAW");
    b.Add_File("PROG.CODE", builder::Kind::Code, Pattern(3 * 512, 1));
    const int bad = b.Entry_At(1).First_Block + 1;
    Raw_Run raw(b);
    const builder::Physical_Sector p = builder::Block_To_Sector(bad);
    raw.Run.Disk.Fail(p.Track, p.Head, p.Sector, platform::BIOS_Status::Crc_Error);
    std::vector<uint8_t> expected = Pattern(3 * 512, 1);
    std::fill(expected.begin() + 512, expected.begin() + 1024, 0);
    EXPECT_EQ(raw.Copy(1), expected);
    ASSERT_EQ(raw.Outcome().Unreadable_Count, 1);
    EXPECT_EQ(raw.Outcome().Unreadable[0].Block, bad);
    EXPECT_EQ(raw.Outcome().Unreadable[0].BIOS_Status, platform::BIOS_Status::Crc_Error);
    EXPECT_EQ(raw.Run.Disk.Requests_Of(p.Track, p.Head, p.Sector), 3);
}

// The outcome names the bytes of the output that came from each unreadable block; past the
// room of its table, one range takes in the rest.
TEST(Raw_File, The_Damaged_Bytes_Are_Named_By_Block) {
    struct Case {
        const char* What;
        int Blocks;
        std::vector<int> Bad;  // counted from the file's first block
    };
    for (const Case& c :
         {Case{"two, the last one short", 3, {1, 2}}, Case{"more than the table holds", 70, {}}}) {
        SCOPED_TRACE(c.What);
        builder::Volume_Builder b("RAW");
        const std::size_t size = (c.Blocks - 1) * 512 + 100;
        b.Add_File("PROG.CODE", builder::Kind::Code, Pattern(size, 1));
        const int first = b.Entry_At(1).First_Block;
        Raw_Run raw(b);
        const std::vector<int>& bad = c.Bad;
        for (const int block : bad) {
            const builder::Physical_Sector p = builder::Block_To_Sector(first + block);
            raw.Run.Disk.Fail(p.Track, p.Head, p.Sector, platform::BIOS_Status::Crc_Error);
        }
        EXPECT_EQ(raw.Copy(1).size(), size);
        const volume::Conversion_Outcome& o = raw.Outcome();
        const int listed =
            std::min<int>(static_cast<int>(bad.size()), volume::Conversion_Outcome::Listed_Ranges);
        ASSERT_EQ(o.Damaged_Count, listed);
        EXPECT_EQ(o.Ranges_Joined, bad.size() > volume::Conversion_Outcome::Listed_Ranges);
        for (int i = 0; i < listed; ++i) {
            SCOPED_TRACE(i);
            const bool last = i == listed - 1;
            const int end_block = last ? bad.back() : bad[i];
            EXPECT_EQ(o.Damaged[i].First_Block, first + bad[i]);
            EXPECT_EQ(o.Damaged[i].Last_Block, first + end_block);
            EXPECT_EQ(o.Damaged[i].BIOS_Status, platform::BIOS_Status::Crc_Error);
            EXPECT_EQ(o.Damaged[i].First_Byte, static_cast<uint32_t>(bad[i] * 512));
            EXPECT_EQ(o.Damaged[i].End_Byte,
                      std::min<uint32_t>(static_cast<uint32_t>((end_block + 1) * 512), size));
        }
    }
}

TEST(Raw_File, Entries_That_Make_No_Sense_Are_Refused_Before_A_File_Is_Made) {
    struct Case {
        const char* What;
        int16_t First, End, Last_Bytes;
        volume::Refusal Why;
    };
    for (const Case& c :
         {Case{"reversed", 10, 8, 512, volume::Refusal::Bad_Extent},
          Case{"past the end", 630, 641, 512, volume::Refusal::Bad_Extent},
          Case{"negative", -2, 8, 512, volume::Refusal::Bad_Extent},
          Case{"no byte in the last block", 6, 8, 0, volume::Refusal::Bad_Last_Block},
          Case{"more than a block", 6, 8, 513, volume::Refusal::Bad_Last_Block}}) {
        SCOPED_TRACE(c.What);
        builder::Volume_Builder b("RAW");
        b.Add_File("X.CODE", builder::Kind::Code, Pattern(1024, 1));
        b.Entry_At(1).First_Block = c.First;
        b.Entry_At(1).End_Block = c.End;
        b.Entry_At(1).Last_Block_Bytes = c.Last_Bytes;
        Raw_Run raw(b);
        raw.Copy(1);
        EXPECT_EQ(raw.Outcome().Result, volume::Conversion_Result::Refused);
        EXPECT_EQ(raw.Outcome().Why_Refused, c.Why);
        EXPECT_FALSE(raw.Run.Output_Exists("RAW.OUT"));
    }
}

TEST(Raw_File, A_Write_That_Fails_Removes_The_Copy) {
    builder::Volume_Builder b("RAW");
    b.Add_File("PROG.CODE", builder::Kind::Code, Pattern(4 * 512, 1));
    Raw_Run raw(b);
    raw.Run.Files.Fill_After(1000);
    raw.Copy(1);
    EXPECT_EQ(raw.Outcome().Result, volume::Conversion_Result::Write_Failed);
    EXPECT_EQ(raw.Outcome().Bytes_Out, 512u);
    EXPECT_EQ(raw.Outcome().Write_Taken, 488);
    EXPECT_TRUE(raw.Outcome().Output_Removed);
    EXPECT_FALSE(raw.Run.Output_Exists("RAW.OUT"));
    // The copy stopped at the failed write: no block after it was read.
    const builder::Physical_Sector p = builder::Block_To_Sector(b.Entry_At(1).First_Block + 2);
    EXPECT_EQ(raw.Run.Disk.Requests_Of(p.Track, p.Head, p.Sector), 0);
}

}  // namespace
