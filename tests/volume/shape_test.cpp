// A volume's shape found from its image: the reading, the size, and whether the files'
// contents bore the reading out; then every block read back through the emulated machine.
#include "volume/shape.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "support/imd_writer.h"
#include "support/test_run.h"
#include "volume/block_reader.h"
#include "volume/open_volume.h"

namespace {

using builder::Volume_Builder;
using image::Block_Order;
using volume::Order_Evidence;

enum class Content { Text, Data, Code, Untyped, Empty };

const char* Name_Of(Content c) {
    switch (c) {
        case Content::Text:
            return "TEXT files";
        case Content::Data:
            return "data files";
        case Content::Code:
            return "CODE files";
        case Content::Untyped:
            return "untyped files";
        case Content::Empty:
            break;
    }
    return "no files";
}

void Add(Volume_Builder& v, Content content, int i) {
    const std::string n = std::to_string(i);
    switch (content) {
        case Content::Text: {
            std::string text;
            for (int line = 0; line < 40 * i; ++line)
                text += "    WRITELN('LINE " + std::to_string(line) + " OF FILE " + n + "');\n";
            v.Add_Text_File("F" + n + ".TEXT", text);
            break;
        }
        case Content::Data:
            v.Add_Data_File("F" + n + ".TADA", 12, builder::Ta_Data_Body(static_cast<uint32_t>(i)));
            break;
        case Content::Code:
            v.Add_Code_File("F" + n + ".CODE", {{"MAIN", 1000 * i}, {"UNIT" + n, 700}});
            break;
        case Content::Untyped:
            v.Add_File("F" + n + ".BIN", builder::Kind::Untyped,
                       std::vector<uint8_t>(900 * i, 0x41));
            break;
        case Content::Empty:
            break;
    }
}

// Files of one content from block 6 on; on a volume of 640 blocks and more some of them lie
// on the floppy's side 1 too (past an untyped filler), where the orders part.
Volume_Builder Volume_Of(Content content, int blocks) {
    Volume_Builder v("SHAPE", blocks);
    if (content == Content::Empty)
        return v;
    Add(v, content, 1);
    if (blocks >= 640)
        v.Add_File("FILLER", builder::Kind::Untyped, std::vector<uint8_t>(330 * 512, 0));
    Add(v, content, 2);
    Add(v, content, 3);
    return v;
}

struct Image_Case {
    builder::Block_Order Built;
    int Blocks;
    const char* Name;     // its ending hints at the usual order
    Block_Order Reading;  // the order that holds it
    Block_Order Usual;    // the usual order for an image of its size and name
};

const Image_Case Images[] = {
    {builder::Block_Order::Alternating, 640, "v.img", Block_Order::Alternating,
     Block_Order::Alternating},
    {builder::Block_Order::Sequential, 640, "v.img", Block_Order::Sequential,
     Block_Order::Alternating},
    {builder::Block_Order::Out_And_Back, 640, "v.img", Block_Order::Logical,
     Block_Order::Alternating},
    {builder::Block_Order::Logical, 640, "v.vol", Block_Order::Logical, Block_Order::Alternating},
    {builder::Block_Order::Logical, 1600, "v.vol", Block_Order::Logical, Block_Order::Logical},
    {builder::Block_Order::Dos_33, 280, "v.do", Block_Order::Dos_33, Block_Order::Dos_33},
    {builder::Block_Order::Logical, 280, "v.po", Block_Order::Logical, Block_Order::Logical},
};

volume::Opened_Volume Open(const Volume_Builder& v, const Image_Case& c,
                           std::optional<Block_Order> order = std::nullopt) {
    return volume::Open_Volume(image::Raw_Image_Of(v.Raw_Image(c.Built), c.Name), order);
}

// Every block of the volume as the emulated machine's block reader reads it.
void Expect_Read_Back(const Volume_Builder& built, volume::Opened_Volume& opened) {
    test_support::Test_Run run;
    run.Insert(0, opened.Disk());
    run.Volume.Disk.Source_Drive = 0;
    const std::vector<uint8_t> logical = built.Logical_Blocks();
    volume::Conversion_State& c = run.Volume.Conversion;
    c.Current_Block = 0;
    for (int b = 0; b < built.Blocks(); ++b) {
        volume::Read_Block(run.Volume);
        ASSERT_EQ(run.Volume.Io_Error, 0) << "block " << b;
        ASSERT_TRUE(std::equal(c.In_Buffer, c.In_Buffer + 512, logical.begin() + b * 512))
            << "block " << b;
    }
}

// The verdict on every order of volumes of each content: the one the closing note of the
// volumes issue tabulates.
TEST(Volume_Shape, Each_Order_Found_From_What_Its_Files_Hold) {
    for (const Image_Case& c : Images) {
        for (Content content :
             {Content::Text, Content::Data, Content::Code, Content::Untyped, Content::Empty}) {
            SCOPED_TRACE(std::string(c.Name) + " of " + std::to_string(c.Blocks) + " blocks in " +
                         std::string(image::Order_Name(c.Reading)) + " order, " + Name_Of(content));
            const Volume_Builder built = Volume_Of(content, c.Blocks);
            volume::Opened_Volume opened = Open(built, c);
            ASSERT_TRUE(opened.Disk()) << opened.Error;
            const volume::Volume_Shape& s = opened.Shape;
            EXPECT_FALSE(s.Reading.Recorded);
            switch (content) {
                case Content::Text:
                case Content::Data:
                case Content::Code:
                    EXPECT_EQ(s.Reading.Order, c.Reading);
                    EXPECT_TRUE(s.Verified);
                    EXPECT_EQ(s.Evidence, Order_Evidence::Contents);
                    EXPECT_GT(s.Files_Fitting, 0);
                    EXPECT_TRUE(opened.Notice.empty()) << opened.Notice;
                    Expect_Read_Back(built, opened);
                    break;
                case Content::Untyped:
                    EXPECT_EQ(s.Reading.Order, c.Usual);
                    EXPECT_FALSE(s.Verified);
                    EXPECT_EQ(s.Evidence, Order_Evidence::Unverifiable);
                    for (const char* says : {"not verified", "--order", "psconv check"})
                        EXPECT_NE(opened.Notice.find(says), std::string::npos) << opened.Notice;
                    EXPECT_TRUE(opened.Notice.starts_with(std::string(c.Name) + ": "));
                    EXPECT_EQ(opened.Notice.find('\n'), std::string::npos);
                    break;
                case Content::Empty:
                    // Nothing can be read wrongly, so nothing is said.
                    EXPECT_EQ(s.Reading.Order, c.Usual);
                    EXPECT_FALSE(s.Verified);
                    EXPECT_EQ(s.Evidence, Order_Evidence::No_Files);
                    EXPECT_TRUE(opened.Notice.empty()) << opened.Notice;
                    break;
            }
        }
    }
}

// Volumes of 6, 280, 640 and 1600 blocks in every order that holds them, found and read
// back block for block through the emulated machine: the floppy up to 640 blocks, the
// larger drive above (blocks past 639 among those read).
TEST(Volume_Shape, Every_Size_Reads_Back_Block_For_Block) {
    struct Case {
        builder::Block_Order Built;
        int Blocks;
        const char* Name;
    };
    const Case cases[] = {
        {builder::Block_Order::Alternating, 6, "a.img"},
        {builder::Block_Order::Alternating, 280, "a.img"},
        {builder::Block_Order::Sequential, 280, "s.img"},
        {builder::Block_Order::Out_And_Back, 280, "o.img"},
        {builder::Block_Order::Logical, 6, "l.vol"},
        {builder::Block_Order::Logical, 280, "l.vol"},
        {builder::Block_Order::Logical, 640, "l.vol"},
        {builder::Block_Order::Logical, 1600, "l.vol"},
        {builder::Block_Order::Dos_33, 6, "d.do"},
        {builder::Block_Order::Dos_33, 280, "d.do"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.Name) + " of " + std::to_string(c.Blocks) + " blocks");
        Volume_Builder built =
            c.Blocks > 6 ? Volume_Of(Content::Text, c.Blocks) : Volume_Of(Content::Empty, c.Blocks);
        // Every free block stamped with its number, so that a block from another place shows.
        const int free = built.Entry_Count() ? built.Entry_At(built.Entry_Count()).End_Block : 6;
        for (int b = free; b < c.Blocks; ++b)
            built.Block(b)[511] = static_cast<uint8_t>(b * 7 + 1);
        volume::Opened_Volume opened =
            volume::Open_Volume(image::Raw_Image_Of(built.Raw_Image(c.Built), c.Name), {});
        ASSERT_TRUE(opened.Disk()) << opened.Error;
        EXPECT_EQ(opened.Shape.Claimed_Blocks, c.Blocks);
        EXPECT_EQ(opened.Disk()->Geometry() == platform::Floppy_Geometry, c.Blocks <= 640);
        Expect_Read_Back(built, opened);
    }
}

// A PC floppy order keeps each block's sector within its track, so on a volume of nothing
// but TEXT files a wrong order still reads page halves where page halves belong: the files'
// headers, which are no text, tell the orders apart.
TEST(Volume_Shape, A_Volume_Of_Nothing_But_Text_Is_Told_Apart_By_The_Headers) {
    // The same program again and again, each copy of 30 blocks, as a benchmark's volume.
    std::string text;
    for (int line = 0; text.size() < 14000; ++line) {
        text += std::string(static_cast<size_t>(line % 13) * 2, ' ');
        text += "WRITELN('LINE ', " + std::to_string(line) + ", ' OF THE PROGRAM');\n";
    }
    Volume_Builder full("FULL");
    for (int i = 0;
         full.Blocks() - (full.Entry_Count() ? full.Entry_At(full.Entry_Count()).End_Block : 6) >=
         30;
         ++i)
        full.Add_Text_File(test_support::Numbered_Name("P", i) + ".TEXT", text);
    ASSERT_GT(full.Entry_At(full.Entry_Count()).End_Block, 600);
    for (const Image_Case& c : {Images[0], Images[1], Images[2]}) {
        const volume::Opened_Volume opened = Open(full, c);
        ASSERT_TRUE(opened.Disk()) << opened.Error;
        EXPECT_EQ(opened.Shape.Reading.Order, c.Reading);
        EXPECT_TRUE(opened.Shape.Verified);
    }
}

// Two orders whose readings both fit what the files hold but read them differently: the
// image is refused, and the line names them and the option that settles it.
TEST(Volume_Shape, Orders_That_Fit_Alike_But_Read_Differently_Are_Refused) {
    Volume_Builder v("AMB");
    v.Add_Text_File("F.TEXT", std::string(40, 'A') + "\n" + std::string(40, 'B') + "\n");
    // What the sequential reading puts where the alternating one has F.TEXT's page: track
    // 0 of side 1, the volume's blocks 632 to 639, text of another kind.
    const int next = v.Entry_At(1).End_Block;
    v.Add_File("PAD", builder::Kind::Untyped, std::vector<uint8_t>((632 - next) * 512, 0));
    std::vector<uint8_t> other;
    for (int page = 0; page < 4; ++page) {
        std::vector<uint8_t> bytes(1024, 0);
        for (int i = 0; i < 20; ++i) {
            bytes[i * 40] = 16;  // DLE, and 8 blanks
            bytes[i * 40 + 1] = 32 + 8;
            for (int k = 2; k < 39; ++k)
                bytes[i * 40 + k] = static_cast<uint8_t>('a' + (k + page) % 26);
            bytes[i * 40 + 39] = 13;
        }
        other.insert(other.end(), bytes.begin(), bytes.end());
    }
    v.Add_File("G.BIN", builder::Kind::Untyped, other);
    const volume::Opened_Volume opened =
        volume::Open_Volume(image::Raw_Image_Of(v.Raw_Image(), "amb.img"), {});
    EXPECT_FALSE(opened.Disk());
    EXPECT_EQ(opened.Refusal, volume::Shape_Refusal::Ambiguous);
    for (const char* says : {"amb.img: ", "ambiguous", "alternating", "sequential",
                             "--order alternating", "--order sequential"})
        EXPECT_NE(opened.Error.find(says), std::string::npos) << opened.Error;
    // The order given settles it.
    const volume::Opened_Volume given = volume::Open_Volume(
        image::Raw_Image_Of(v.Raw_Image(), "amb.img"), Block_Order::Alternating);
    ASSERT_TRUE(given.Disk());
    EXPECT_EQ(given.Shape.Evidence, Order_Evidence::Asked);
    EXPECT_TRUE(given.Notice.empty());
}

// Refusals at start: one line each, naming the image and what was found.
TEST(Volume_Shape, Images_That_Hold_No_Volume_Are_Refused_With_What_Was_Found) {
    // A 140K file whose directory claims 32767 blocks.
    Volume_Builder small("HUGE", 280);
    std::vector<uint8_t> claims = small.Raw_Image(builder::Block_Order::Logical);
    claims[1024 + 14] = 0xFF;
    claims[1024 + 15] = 0x7F;
    // A real 1600-block volume cut to a PC floppy's size.
    std::vector<uint8_t> cut =
        Volume_Of(Content::Text, 1600).Raw_Image(builder::Block_Order::Logical);
    cut.resize(327680);
    // A directory whose second entry begins inside the first.
    Volume_Builder overlapping = Volume_Of(Content::Text, 640);
    overlapping.Entry_At(2).First_Block = 7;
    std::vector<uint8_t> noise(143360);
    for (std::size_t i = 0; i < noise.size(); ++i)
        noise[i] = static_cast<uint8_t>(i * 2654435761u >> 13);
    struct Case {
        const char* Name;
        std::vector<uint8_t> Bytes;
        std::vector<std::string> Says;
    };
    const Case cases[] = {
        {"claims.img", claims, {"32767 blocks", "any order", "cut short", "--order logical"}},
        {"cut.img", cut, {"1600 blocks", "640 at most", "--order logical"}},
        {"overlap.img", overlapping.Raw_Image(), {"entry 2 (FILLER", "--order alternating"}},
        {"noise.dsk", noise, {"no p-System volume", "dos33", "logical", "volume header"}},
        {"tiny.vol", std::vector<uint8_t>(5 * 512), {"2560 bytes", "too small", "6"}},
    };
    for (const Case& c : cases) {
        const volume::Opened_Volume opened =
            volume::Open_Volume(image::Raw_Image_Of(c.Bytes, c.Name), {});
        EXPECT_FALSE(opened.Disk()) << c.Name;
        EXPECT_EQ(opened.Refusal, volume::Shape_Refusal::No_Directory) << c.Name;
        EXPECT_TRUE(opened.Error.starts_with(std::string(c.Name) + ": ")) << opened.Error;
        EXPECT_EQ(opened.Error.find('\n'), std::string::npos) << opened.Error;
        for (const std::string& says : c.Says)
            EXPECT_NE(opened.Error.find(says), std::string::npos) << opened.Error;
    }
    // With the order given, such an image is read as it is, with one line that says why it
    // does not fit: the blocks a cut volume lacks are not there.
    volume::Opened_Volume given =
        volume::Open_Volume(image::Raw_Image_Of(cut, "cut.img"), Block_Order::Logical);
    ASSERT_TRUE(given.Disk());
    EXPECT_EQ(given.Shape.Evidence, Order_Evidence::Asked_Misfit);
    EXPECT_EQ(given.Shape.Blocks, 1600);
    EXPECT_EQ(given.Shape.Image_Blocks, 640);
    EXPECT_NE(given.Notice.find("claims 1600 blocks"), std::string::npos) << given.Notice;
    uint8_t sector[512];
    const image::Drive_Address past = image::Place_On_Drive(given.Disk()->Geometry(), 700);
    EXPECT_EQ(given.Disk()->Read_Sector(past.Track, past.Head, past.Sector, sector),
              platform::BIOS_Status::Sector_Not_Found);
}

// A PC floppy dump cut short is still the floppy: its order is found from what is there,
// and the sectors it lacks are not there.
TEST(Volume_Shape, A_Floppy_Cut_Short_Is_Found_And_Lacks_Its_Last_Sectors) {
    const Volume_Builder v = Volume_Of(Content::Text, 640);
    std::vector<uint8_t> bytes = v.Raw_Image(builder::Block_Order::Sequential);
    bytes.resize(400 * 512);
    volume::Opened_Volume opened = volume::Open_Volume(image::Raw_Image_Of(bytes, "cut.img"), {});
    ASSERT_TRUE(opened.Disk()) << opened.Error;
    EXPECT_EQ(opened.Shape.Reading.Order, Block_Order::Sequential);
    EXPECT_TRUE(opened.Shape.Verified);
    EXPECT_EQ(opened.Shape.Blocks, 640);
    EXPECT_EQ(opened.Shape.Image_Blocks, 400);
    uint8_t sector[512];
    EXPECT_EQ(opened.Disk()->Read_Sector(0, 1, 1, sector), 0);
    EXPECT_EQ(opened.Disk()->Read_Sector(39, 1, 1, sector), platform::BIOS_Status::Sector_Not_Found)
        << "the last tracks of side 1 lie past the cut";
}

// A volume file cut short is the volume its directory claims, in logical order, whatever
// its files hold: never a PC floppy in another order, in which its blocks would fit. The
// blocks past the cut are not there, and one line says how many.
TEST(Volume_Shape, A_Volume_File_Cut_Short_Keeps_Its_Directory_Size) {
    struct Case {
        Content What;
        int Blocks, Cut;
        Order_Evidence Evidence;
    };
    for (const Case c : {Case{Content::Text, 512, 400, Order_Evidence::Contents},
                         Case{Content::Untyped, 512, 400, Order_Evidence::Unverifiable},
                         Case{Content::Empty, 300, 200, Order_Evidence::No_Files}}) {
        SCOPED_TRACE(std::string(Name_Of(c.What)) + " in " + std::to_string(c.Blocks) +
                     " blocks cut to " + std::to_string(c.Cut));
        const Volume_Builder built = Volume_Of(c.What, c.Blocks);
        std::vector<uint8_t> bytes = built.Raw_Image(builder::Block_Order::Logical);
        bytes.resize(static_cast<std::size_t>(c.Cut) * 512);
        volume::Opened_Volume opened =
            volume::Open_Volume(image::Raw_Image_Of(bytes, "cut.vol"), {});
        ASSERT_TRUE(opened.Disk()) << opened.Error;
        EXPECT_EQ(opened.Shape.Reading.Order, Block_Order::Logical);
        EXPECT_EQ(opened.Shape.Evidence, c.Evidence);
        EXPECT_EQ(opened.Shape.Blocks, c.Blocks);
        EXPECT_EQ(opened.Shape.Image_Blocks, c.Cut);
        ASSERT_EQ(opened.Notes.size(), 1u);
        EXPECT_EQ(opened.Notes[0], "cut.vol: a volume file cut short: its directory claims " +
                                       std::to_string(c.Blocks) + " blocks, the image holds " +
                                       std::to_string(c.Cut) + ", so it lacks " +
                                       std::to_string(c.Blocks - c.Cut) + " blocks: blocks " +
                                       std::to_string(c.Cut) + " to " +
                                       std::to_string(c.Blocks - 1) + " are not there");
        uint8_t sector[512];
        for (const int block : {c.Cut - 1, c.Cut}) {
            const image::Drive_Address a = image::Place_On_Drive(opened.Disk()->Geometry(), block);
            EXPECT_EQ(opened.Disk()->Read_Sector(a.Track, a.Head, a.Sector, sector),
                      block < c.Cut ? 0 : platform::BIOS_Status::Sector_Not_Found)
                << block;
            if (block < c.Cut) {
                EXPECT_EQ(std::memcmp(sector, bytes.data() + block * 512, 512), 0);
            }
        }
    }
}

// What the user is told when the order cannot be trusted: files that fit no order (a
// damaged volume), and an order given that the files do not fit.
TEST(Volume_Shape, A_Reading_The_Files_Do_Not_Bear_Out_Is_Told_In_One_Line) {
    Volume_Builder damaged = Volume_Of(Content::Text, 1600);
    damaged.Block(damaged.Entry_At(3).First_Block + 2)[100] = 7;  // BEL inside F2's page
    volume::Opened_Volume opened = volume::Open_Volume(
        image::Raw_Image_Of(damaged.Raw_Image(builder::Block_Order::Logical), "bad.vol"), {});
    ASSERT_TRUE(opened.Disk());
    EXPECT_EQ(opened.Shape.Reading.Order, Block_Order::Logical);
    EXPECT_EQ(opened.Shape.Evidence, Order_Evidence::Misfit_Everywhere);
    EXPECT_NE(opened.Notice.find("F2.TEXT is not text"), std::string::npos) << opened.Notice;

    const Volume_Builder text = Volume_Of(Content::Text, 640);
    const volume::Opened_Volume wrong = volume::Open_Volume(
        image::Raw_Image_Of(text.Raw_Image(), "text.img"), Block_Order::Sequential);
    ASSERT_TRUE(wrong.Disk());
    EXPECT_FALSE(wrong.Shape.Verified);
    EXPECT_EQ(wrong.Shape.Evidence, Order_Evidence::Asked_Misfit);
    for (const char* says :
         {"text.img: ", "sequential order does not fit", "is not text", "as asked"})
        EXPECT_NE(wrong.Notice.find(says), std::string::npos) << wrong.Notice;
}

// An image that records a floppy's sectors has one reading; its contents verify it. An
// order asked for it would be ignored, so it is refused.
TEST(Volume_Shape, A_Recorded_Image_Is_Read_As_It_Records_The_Sectors) {
    test_support::Temp_Dir dir;
    const std::string path = dir.File("demo.imd");
    test_support::Write_Host_File(path,
                                  test_support::Imd_Image(builder::Demo_Volume().Raw_Image(), {}));
    const volume::Opened_Volume opened = volume::Open_Volume(path, {});
    ASSERT_TRUE(opened.Disk()) << opened.Error;
    EXPECT_TRUE(opened.Shape.Reading.Recorded);
    EXPECT_TRUE(opened.Shape.Verified);
    EXPECT_EQ(volume::Reading_Text(opened.Image, opened.Shape.Reading),
              "the sectors as an ImageDisk image records them");

    const volume::Opened_Volume ordered = volume::Open_Volume(path, {{}, Block_Order::Sequential});
    EXPECT_FALSE(ordered.Disk());
    EXPECT_EQ(ordered.Error, path +
                                 ": --order (--sides) is for raw images; this is an ImageDisk "
                                 "image, which keeps its own order");
}

// The real volumes: a 1600-block Apple Pascal volume and a 512-block volume file in logical
// order, a blank Apple disk in DOS 3.3 order.
TEST(Volume_Shape, The_Real_Volumes_Are_Found) {
    for (const char* file : {"apple-pascal-1.3.po.gz", "vm-system.vol.gz", "pascal-blank.do.gz"}) {
        if (const std::string missing = test_support::Missing_Real_Volume(file); !missing.empty())
            GTEST_SKIP() << missing;
    }
    struct Case {
        const char* File;
        const char* Name;
        int Blocks;
        Block_Order Order;
        Order_Evidence Evidence;
    };
    const Case cases[] = {
        {"apple-pascal-1.3.po.gz", "pascal.po", 1600, Block_Order::Logical,
         Order_Evidence::Contents},
        {"vm-system.vol.gz", "system.vol", 512, Block_Order::Logical, Order_Evidence::Contents},
        {"pascal-blank.do.gz", "blank.do", 280, Block_Order::Dos_33, Order_Evidence::No_Files},
    };
    for (const Case& c : cases) {
        volume::Opened_Volume opened =
            volume::Open_Volume(image::Raw_Image_Of(test_support::Real_Volume(c.File), c.Name), {});
        ASSERT_TRUE(opened.Disk()) << opened.Error;
        EXPECT_EQ(opened.Shape.Blocks, c.Blocks) << c.File;
        EXPECT_EQ(opened.Shape.Reading.Order, c.Order) << c.File;
        EXPECT_EQ(opened.Shape.Evidence, c.Evidence) << c.File;
        EXPECT_TRUE(opened.Notice.empty()) << opened.Notice;
    }
}

}  // namespace
