// What a volume holds outside its directory: the directory's copy in blocks 6 to 9 read
// when blocks 2 to 5 are not sound, the copies compared, stale entries past the file count
// and files known by their contents, each on volumes the builder leaves as the filer does.
#include "volume/recovery.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "image/open_image.h"
#include "support/imd_writer.h"
#include "support/test_run.h"
#include "volume/directory.h"
#include "volume/health_check.h"
#include "volume/open_volume.h"

namespace {

using builder::Volume_Builder;
using volume::Confidence;
using volume::Found_By;

// Blocks 2 to 5 of a PC floppy image in alternating order lie at the first bytes of the
// image, as block b < 8 does at 512 b.
void Noise_Over_Blocks_2_To_5(std::vector<uint8_t>& raw) {
    for (int i = 2 * 512; i < 6 * 512; ++i)
        raw[i] = static_cast<uint8_t>(i * 7 + 1);
}

std::vector<uint8_t> Unreadable_Blocks_2_To_5(const Volume_Builder& v) {
    return test_support::Imd_Image(v.Raw_Image(), test_support::Unavailable_Blocks({2, 3, 4, 5}));
}

// The volume opened from its image as the commands open it (a damaged directory taken as
// it is), in a run over the doubles, its directory read.
struct Opened_Run : test_support::Test_Doubles {
    explicit Opened_Run(const std::vector<uint8_t>& image, const std::string& name = "v.img")
        : Opened(Open(image, name)),
          Run({.Files = Files, .Input = Input, .Drive_A = Opened.Disk()}) {
        volume::Volume& v = Run.Volume;
        v.Disk.Source_Drive = 0;
        v.Layout = volume::Layout_Of(Opened);
        v.Directory_Copy[0] = Opened.Shape.Directory_Copy;
        volume::Read_Directory(v);
    }
    volume::Opened_Volume Open(const std::vector<uint8_t>& image, const std::string& name) {
        test_support::Write_Host_File(Dir.File(name), image);
        return volume::Open_Volume(Dir.File(name), {}, true);
    }
    volume::Recovery_Scan Scan() {
        return volume::Find_Recoverable(Run.Volume, volume::Directory_Sound(Opened.Shape));
    }
    volume::Opened_Volume Opened;
    volume::Emulated_Run Run;
};

Volume_Builder Copy_Kept() {
    Volume_Builder v("DUP");
    v.Keep_Directory_Copy();
    v.Add_Text_File("A.TEXT", "alpha\n");
    v.Add_Data_File("B.SASU", 12, builder::Sa_Setup_Body(12, 1, 1));
    return v;
}

// The copy is read where blocks 2 to 5 do not read or hold noise, and said so; a volume
// that keeps no copy is refused as before, whatever blocks 6 to 9 hold.
TEST(Directory_Copy, Is_Read_When_Blocks_2_To_5_Are_Not_Sound) {
    std::vector<uint8_t> noise = Copy_Kept().Raw_Image();
    Noise_Over_Blocks_2_To_5(noise);
    Volume_Builder plain("PLAIN");
    plain.Add_Text_File("A.TEXT", "alpha\n");
    std::vector<uint8_t> plain_noise = plain.Raw_Image();
    Noise_Over_Blocks_2_To_5(plain_noise);
    struct Case {
        const char* What;
        std::vector<uint8_t> Image;
        const char* Name;
        bool Copy;
        std::string Notice;
    };
    const Case cases[] = {
        {"sound", Copy_Kept().Raw_Image(), "v.img", false, ""},
        {"unreadable", Unreadable_Blocks_2_To_5(Copy_Kept()), "v.imd", true,
         "the directory's blocks 2 to 5 do not read (BIOS status 04h); reading its copy in "
         "blocks 6 to 9"},
        {"noise", noise, "v.img", true,
         "the directory's blocks 2 to 5 hold no sound directory (block 2 holds no p-System "
         "volume header (its first block is 2049, not 0)); reading its copy in blocks 6 to 9"},
    };
    for (const Case& c : cases) {
        Opened_Run run(c.Image, c.Name);
        ASSERT_NE(run.Opened.Disk(), nullptr) << c.What;
        EXPECT_EQ(run.Opened.Shape.Directory_Copy, c.Copy) << c.What;
        EXPECT_EQ(run.Opened.Shape.First_File_Block, 10) << c.What;
        EXPECT_TRUE(run.Opened.Shape.Verified) << c.What;
        EXPECT_EQ(run.Opened.Notes,
                  c.Notice.empty()
                      ? std::vector<std::string>{}
                      : std::vector<std::string>{run.Dir.File(c.Name) + ": " + c.Notice})
            << c.What;
        EXPECT_EQ(run.Run.Volume.Io_Error, 0) << c.What;
        EXPECT_EQ(volume::Entry(run.Run.Volume, 2).File_Name.View(), "B.SASU") << c.What;
    }
    test_support::Temp_Dir dir;
    test_support::Write_Host_File(dir.File("plain.img"), plain_noise);
    EXPECT_FALSE(volume::Open_Volume(dir.File("plain.img"), {}).Disk());
}

// The menu's directory read, over the disk that fails on demand: blocks 2 to 5 (head 0,
// track 0, sectors 3 to 6) never read; with the drive read from its copy, blocks 6 to 9 do.
TEST(Directory_Copy, The_Menus_Read_Takes_Blocks_6_To_9) {
    test_support::Test_Run run(Copy_Kept());
    for (int sector = 3; sector <= 6; ++sector)
        run.Disk.Fail(0, 0, sector, 0x04);
    volume::Read_Directory(run.Volume);
    EXPECT_EQ(run.Volume.Io_Error, 1);
    run.Volume.Directory_Copy[0] = true;
    volume::Read_Directory(run.Volume);
    EXPECT_EQ(run.Volume.Io_Error, 0);
    EXPECT_EQ(volume::File_Count(run.Volume), 2);
    EXPECT_EQ(volume::Entry(run.Volume, 1).First_Block, 10);
    // Drive B is not read so.
    run.Volume.Disk.Source_Drive = 1;
    run.Insert(1, &run.Disk);
    volume::Read_Directory(run.Volume);
    EXPECT_EQ(run.Volume.Io_Error, 1);
}

// Copies that differ are compared field by field: the header's count, an entry in one
// copy only, a name; the report is not sound.
TEST(Directory_Copy, The_Health_Check_Lists_Every_Difference) {
    Volume_Builder older = Copy_Kept();
    Volume_Builder newer = Copy_Kept();
    newer.Add_Text_File("C.TEXT", "gamma\n");
    newer.Entry_At(1).File_Name = "Z.TEXT";
    std::vector<uint8_t> raw = newer.Raw_Image();
    const std::vector<uint8_t> old_raw = older.Raw_Image();
    std::copy_n(old_raw.begin() + 2 * 512, 4 * 512, raw.begin() + 2 * 512);
    Opened_Run run(raw);
    const volume::Health_Report r = volume::Check_Volume(run.Run.Volume);
    const volume::Directory_Copies& c = r.Copies;
    ASSERT_TRUE(c.Kept);
    EXPECT_FALSE(c.Copy_Used);
    EXPECT_TRUE(c.Primary.Sound && c.Copy.Sound);
    ASSERT_EQ(c.Differences.size(), 3u);
    using volume::Directory_Field;
    EXPECT_EQ(c.Differences[0].Field, Directory_Field::File_Count);
    EXPECT_EQ(c.Differences[0].Primary, 2);
    EXPECT_EQ(c.Differences[0].Copy, 3);
    EXPECT_EQ(c.Differences[1].Entry, 1);
    EXPECT_EQ(c.Differences[1].Field, Directory_Field::Name);
    EXPECT_EQ(c.Differences[1].Primary_Name, "A.TEXT");
    EXPECT_EQ(c.Differences[1].Copy_Name, "Z.TEXT");
    EXPECT_EQ(c.Differences[2].Entry, 3);
    EXPECT_EQ(c.Differences[2].Field, Directory_Field::Entry);
    EXPECT_EQ(c.Differences[2].Copy, 1);
    EXPECT_FALSE(r.Sound());
}

std::string Lines(int count, const std::string& what) {
    std::string text;
    for (int i = 0; i < count; ++i)
        text += "    LINE " + std::to_string(i) + " OF " + what + "\n";
    return text;
}

// Five files to remove, in the middle and at the end: a TEXT file, a TEXT file of pages, a
// CODE file, a data file, a TEXT file of pages.
Volume_Builder Five_Files() {
    Volume_Builder v("FIVE");
    v.Add_Text_File("A.TEXT", "first\n");
    v.Add_Text_File("B.TEXT", Lines(120, "THE SECOND FILE"));
    v.Add_Code_File("C.CODE", {{"MAIN", 1500}, {"HELPER", 400}});
    v.Add_Data_File("D.TADA", 12, builder::Ta_Data_Body(4));
    v.Add_Text_File("E.TEXT", Lines(60, "THE LAST FILE"));
    return v;
}

std::string Found_Name(const builder::Entry& e, const char* suffix) {
    return "BLOCK" + std::to_string(e.First_Block) + "." + suffix;
}

struct Expected_File {
    Found_By How;
    std::string Name;
    int16_t Kind, First, End;
    Confidence Sure;
};

// What is found after each removal, against the builder's own entries.
TEST(Recovery, Finds_Removed_Files_By_Their_Entries_And_Their_Contents) {
    Volume_Builder five = Five_Files();
    const builder::Entry b = five.Entry_At(2), c = five.Entry_At(3), d = five.Entry_At(4),
                         e = five.Entry_At(5);
    struct Case {
        const char* What;
        std::vector<int> Removed;  // indexes, in turn
        std::vector<Expected_File> Found;
    };
    const Case cases[] = {
        {"the last",
         {5},
         {{Found_By::Stale_Entry, "E.TEXT", 3, e.First_Block, e.End_Block, Confidence::High}}},
        {"a TEXT file in the middle",
         {2},
         {{Found_By::Contents, Found_Name(b, "TEXT"), 3, b.First_Block, b.End_Block,
           Confidence::High}}},
        {"a CODE file in the middle",
         {3},
         {{Found_By::Contents, Found_Name(c, "CODE"), 2, c.First_Block, c.End_Block,
           Confidence::High}}},
        {"a data file in the middle",
         {4},
         {{Found_By::Contents, Found_Name(d, "DATA"), 5, d.First_Block, d.End_Block,
           Confidence::Low}}},
        {"all but the first, the last first",
         {5, 4, 3, 2},
         {{Found_By::Stale_Entry, "B.TEXT", 3, b.First_Block, b.End_Block, Confidence::High},
          {Found_By::Stale_Entry, "C.CODE", 2, c.First_Block, c.End_Block, Confidence::High},
          {Found_By::Stale_Entry, "D.TADA", 5, d.First_Block, d.End_Block, Confidence::High},
          {Found_By::Stale_Entry, "E.TEXT", 3, e.First_Block, e.End_Block, Confidence::High}}},
    };
    for (const Case& k : cases) {
        Volume_Builder v = Five_Files();
        for (int i : k.Removed)
            v.Remove_File(i);
        Opened_Run run(v.Raw_Image());
        const volume::Recovery_Scan scan = run.Scan();
        EXPECT_FALSE(scan.Whole_Volume);
        ASSERT_EQ(scan.Files.size(), k.Found.size()) << k.What;
        for (std::size_t i = 0; i < k.Found.size(); ++i) {
            const volume::Recoverable_File& f = scan.Files[i];
            const Expected_File& x = k.Found[i];
            EXPECT_EQ(f.How, x.How) << k.What << " " << i;
            EXPECT_EQ(f.Entry.File_Name.View(), x.Name) << k.What << " " << i;
            EXPECT_EQ(f.Entry.File_Kind, x.Kind) << k.What << " " << i;
            EXPECT_EQ(f.First_Block(), x.First) << k.What << " " << i;
            EXPECT_EQ(f.Entry.End_Block, x.End) << k.What << " " << i;
            EXPECT_EQ(f.Sure, x.Sure) << k.What << " " << i << ": " << f.Why;
        }
    }
}

// A gap a removal left, written again (E.TEXT's, its stale entry kept past D.TADA's, which
// the new file's entry takes): the stale entry is cut before the live file's first block,
// or is written over when the live file takes its first page; a stale entry whose name a
// live file has is named from its blocks.
TEST(Recovery, A_Recovered_File_Never_Holds_A_Live_Files_Block) {
    const builder::Entry e = Five_Files().Entry_At(5);
    struct Case {
        const char* What;
        int Written_At;  // where a file of one page goes into E.TEXT's gap
        Confidence Sure;
        int16_t End;
        std::string Why_Starts;
    };
    const Case cases[] = {
        {"behind its first page", e.First_Block + 4, Confidence::Low,
         static_cast<int16_t>(e.First_Block + 4),
         "its blocks from " + std::to_string(e.First_Block + 4) + " on are NEW.TEXT's now"},
        {"over its first page", e.First_Block + 2, Confidence::None, e.End_Block,
         "written over: block " + std::to_string(e.First_Block + 2) + " is NEW.TEXT's now"},
    };
    for (const Case& c : cases) {
        Volume_Builder v = Five_Files();
        v.Remove_File(5);
        v.Remove_File(4);
        v.Write_Next_File_At(c.Written_At);
        v.Add_Text_File("NEW.TEXT", "new\n");
        Opened_Run run(v.Raw_Image());
        const volume::Recovery_Scan scan = run.Scan();
        const volume::Recoverable_File* stale = nullptr;
        for (const auto& f : scan.Files)
            stale = f.How == Found_By::Stale_Entry ? &f : stale;
        ASSERT_NE(stale, nullptr) << c.What;
        EXPECT_EQ(stale->Entry.File_Name.View(), "E.TEXT") << c.What;
        EXPECT_EQ(stale->Sure, c.Sure) << c.What;
        EXPECT_EQ(stale->Entry.End_Block, c.End) << c.What;
        EXPECT_TRUE(stale->Why.starts_with(c.Why_Starts)) << c.What << ": " << stale->Why;
        const volume::Volume_Usage usage = volume::Usage_Of(run.Run.Volume);
        for (const auto& f : scan.Files) {
            for (int block = f.First_Block(); f.Recoverable() && block < f.Entry.End_Block; ++block)
                EXPECT_EQ(usage.Owner[block], volume::Free_Block) << c.What << " " << block;
        }
    }

    Volume_Builder v = Five_Files();
    v.Remove_File(5);
    v.Remove_File(4);
    v.Add_Text_File("E.TEXT", "again\n");
    Opened_Run run(v.Raw_Image());
    const volume::Recovery_Scan scan = run.Scan();
    ASSERT_EQ(scan.Files.size(), 2u);
    EXPECT_EQ(scan.Files[1].How, Found_By::Stale_Entry);
    EXPECT_TRUE(scan.Files[1].Renamed);
    EXPECT_EQ(scan.Files[1].Entry.File_Name.View(), Found_Name(e, "TEXT"));
}

// A directory overwritten with noise, no copy kept: the whole volume is scanned, and the
// files are known by their contents alone.
TEST(Recovery, Without_A_Sound_Directory_The_Whole_Volume_Is_Scanned) {
    std::vector<uint8_t> raw = Five_Files().Raw_Image();
    Noise_Over_Blocks_2_To_5(raw);
    Opened_Run run(raw);
    ASSERT_NE(run.Opened.Disk(), nullptr);
    const volume::Recovery_Scan scan = run.Scan();
    EXPECT_TRUE(scan.Whole_Volume);
    Volume_Builder five = Five_Files();
    const char* suffixes[] = {"TEXT", "TEXT", "CODE", "DATA", "TEXT"};
    ASSERT_EQ(scan.Files.size(), 5u);
    for (int i = 0; i < 5; ++i) {
        const builder::Entry& e = five.Entry_At(i + 1);
        EXPECT_EQ(scan.Files[i].Entry.File_Name.View(), Found_Name(e, suffixes[i]));
        EXPECT_EQ(scan.Files[i].First_Block(), e.First_Block) << e.File_Name;
        EXPECT_EQ(scan.Files[i].Entry.End_Block, e.End_Block) << e.File_Name;
    }
}

}  // namespace
