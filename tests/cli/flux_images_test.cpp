// Flux and bitstream images through the commands and the menu program, as any image: list,
// get, get-all and check of an SCP file, a KryoFlux set, an HFE file and a WOZ file; what
// check tells of their tracks; what is said of one damaged, and what refuses one.
#include <gtest/gtest.h>

#include "cli_support.h"
#include "encoders/hfe_writer.h"
#include "encoders/kryoflux_writer.h"
#include "encoders/scp_writer.h"
#include "encoders/woz_writer.h"

namespace {

using cli_test::Psconv;
using test_support::Read_Host_File;
using test_support::Write_Host_File;

struct Flux_Image {
    const char* Format;
    std::string Path;  // the file, or the directory of a set
    const builder::Volume_Builder* Volume;
    const char* Decoded_From;  // as the listing's second line says
};

class Flux_Images : public cli_test::Cli {
  protected:
    static const builder::Volume_Builder& Pc() {
        static const builder::Volume_Builder demo = builder::Demo_Volume();
        return demo;
    }
    static const builder::Volume_Builder& Apple() {
        static const builder::Volume_Builder demo = builder::Demo_Volume(280);
        return demo;
    }
    std::string Scp(const std::string& name, encoders::Disk_Flux_Options o = {.Revolutions = 2}) {
        o.Flux.Jitter = 0.04;
        Write_Host_File(Dir.File(name),
                        encoders::Write_Scp(encoders::Pc_Floppy_Flux(Pc().Raw_Image(), o)));
        return Dir.File(name);
    }
    std::vector<Flux_Image> All() {
        std::vector<Flux_Image> images;
        images.push_back({"scp", Scp("disk.scp"), &Pc(),
                          "the sectors as a SuperCard Pro flux image records them"});
        cli_test::fs::create_directory(Dir.File("kf"));
        const auto flux = encoders::Pc_Floppy_Flux(
            Pc().Raw_Image(),
            {.Flux = {.Tick_Ns = 1e9 / encoders::Kryoflux_Sample_Hz, .Jitter = 0.04},
             .Revolutions = 2,
             .Cylinders = 8});
        for (const auto& [name, bytes] : encoders::Write_Stream_Set(flux))
            Write_Host_File(Dir.File("kf/" + name), bytes);
        images.push_back(
            {"kryoflux", Dir.File("kf"), &Pc(), "the sectors as a KryoFlux stream records them"});
        std::vector<std::array<encoders::Cells, 2>> cells(40);
        for (int c = 0; c < 40; ++c)
            for (int h = 0; h < 2; ++h)
                cells[c][h] =
                    encoders::Encode_Mfm_Track(encoders::Pc_Floppy_Track(Pc().Raw_Image(), c, h));
        Write_Host_File(Dir.File("disk.hfe"), encoders::Write_Hfe(cells, {.Version = 3}));
        images.push_back({"hfe", Dir.File("disk.hfe"), &Pc(),
                          "the sectors as an HFE bitstream image records them"});
        Write_Host_File(Dir.File("disk.woz"),
                        encoders::Write_Woz(encoders::Apple_Disk_Bits(
                            Apple().Raw_Image(builder::Block_Order::Dos_33))));
        images.push_back({"woz", Dir.File("disk.woz"), &Apple(),
                          "the sectors as a WOZ bitstream image records them"});
        return images;
    }
};

TEST_F(Flux_Images, Every_Command_Takes_Them_As_Any_Image) {
    for (const Flux_Image& image : All()) {
        SCOPED_TRACE(image.Format);
        const auto listed = Psconv({"list", image.Path});
        EXPECT_EQ(listed.Status, 0) << listed.Err;
        EXPECT_NE(listed.Out.find(std::string(image.Decoded_From) +
                                  ", verified by the contents of 9 files"),
                  std::string::npos)
            << listed.Out;
        const std::string out = Dir.File(std::string("out-") + image.Format);
        const auto all = Psconv({"get-all", "--text", image.Path, "-C", out});
        EXPECT_EQ(all.Status, 0) << all.Err;
        for (const auto& [name, entry] : cli_test::Demo_Outputs)
            EXPECT_EQ(Read_Host_File(out + "/" + name),
                      cli_test::Reference(*image.Volume, entry, false))
                << name;
        EXPECT_EQ(Read_Host_File(out + "/HELLO.TXT"), cli_test::Reference(*image.Volume, 1, true));
        const auto one = Psconv({"get", image.Path, "sort.text", "-o", out + "/one.txt"});
        EXPECT_EQ(one.Status, 0) << one.Err;
        EXPECT_EQ(Read_Host_File(out + "/one.txt"), cli_test::Reference(*image.Volume, 2, true));
        const auto named = Psconv({"list", "--format", image.Format, image.Path});
        EXPECT_EQ(named.Status, 0) << named.Err;
    }
}

// The menu program reads them through its BIOS drive as it reads any image.
TEST_F(Flux_Images, The_Menu_Program_Lists_Them) {
    for (const std::string& image : {Scp("menu.scp"), All().back().Path}) {
        std::string output;
        EXPECT_EQ(cli_test::Shell("printf '4\\na\\n\\n5\\n' | " + std::string(PSCONV_BINARY) +
                                      " -a '" + image + "' 2>&1",
                                  output),
                  0);
        EXPECT_NE(output.find("Directory of : DEMO"), std::string::npos) << output;
        EXPECT_NE(output.find("EXP.STDA"), std::string::npos) << output;
    }
}

TEST_F(Flux_Images, Check_Tells_Each_Track_And_What_Did_Not_Read) {
    const auto damage = [](int cylinder, int head, encoders::Mfm_Track& track) {
        if (cylinder != 1 || head != 0)
            return;
        track.Sectors[1].Deleted = true;            // sector 2
        track.Sectors[2].Weak_Revolutions = 0b001;  // sector 3, good from revolution 2
        track.Sectors[4].Weak_Revolutions = 0b111;  // sector 5, block 12: never good
        encoders::Mfm_Sector ninth = track.Sectors[7];
        ninth.Address.Sector = 9;
        track.Sectors.push_back(ninth);
        track.Gap3_Bytes = 40;
    };
    const std::string scp = Scp("worn.scp", {.Revolutions = 3, .Damage = damage});
    const auto checked = Psconv({"check", scp});
    EXPECT_EQ(checked.Status, 1);
    const std::string& out = checked.Out;
    EXPECT_NE(
        out.find("  unreadable sectors (1):\n    block   12  cylinder  1 head 0 sector  5  BIOS "
                 "status 10h  in SORT.TEXT\n"),
        std::string::npos)
        << out;
    EXPECT_NE(out.find("  tracks (80 read):\n    cylinder  0 head 0  3 revolutions  300.0 rpm  "),
              std::string::npos)
        << out;
    const std::size_t track_1 = out.find("    cylinder  1 head 0  3 revolutions  300.0 rpm  ");
    ASSERT_NE(track_1, std::string::npos) << out;
    const std::string lines = out.substr(track_1, out.find("    cylinder  1 head 1") - track_1);
    EXPECT_NE(lines.find(" kbit/s  peaks 4.0"), std::string::npos) << lines;
    EXPECT_NE(lines.find("\n      oddities: an extra sector 9\n      deleted data: sector 2\n"),
              std::string::npos)
        << lines;
    // Each sector as its revolutions read it, from the track's merge.
    EXPECT_NE(out.find("  sectors not simply read on the first revolution (3 of 640):\n"
                       "    cylinder  1 head 0 sector  2  block    9  read on the first of 3 "
                       "revolutions, deleted data  in HELLO.TEXT\n"
                       "    cylinder  1 head 0 sector  3  block   10  recovered on revolution 2 "
                       "of 3  in SORT.TEXT\n"
                       "    cylinder  1 head 0 sector  5  block   12  bad in all 3 revolutions  "
                       "in SORT.TEXT\n"),
              std::string::npos)
        << out;
    EXPECT_TRUE(out.ends_with(
        "not sound: 1 unreadable sector, 0 directory problems; 1 file damaged, 0 files "
        "suspect; sectors: 1 recovered on a later revolution\n"))
        << out;

    const auto json = Psconv({"check", "--json", scp});
    EXPECT_EQ(json.Status, 1);
    for (const char* says : {",\n   \"image_notes\": [],\n   \"tracks\": [\n    {\"cylinder\": "
                             "0, \"head\": 0, \"image_track\": 0, "
                             "\"revolutions\": 3, \"rpm\": 300.0, \"data_rate_kbps\": ",
                             "{\"kind\": \"extra sector\", \"cylinder\": 1, \"head\": 0, "
                             "\"sector\": 9, \"size_code\": 2, "
                             "\"revolution\": 1, \"cell\": ",
                             "\"text\": \"an extra sector 9\"}], \"oddities_lost\": 0, "
                             "\"deleted\": [2], \"faults\": []}"}) {
        EXPECT_NE(json.Out.find(says), std::string::npos) << says << "\n" << json.Out;
    }
    // An image of sectors alone has no tracks to tell: its report is as it was.
    const std::string raw = Image(Pc(), "disk.img");
    EXPECT_EQ(Psconv({"check", "--json", raw}).Out.find("tracks"), std::string::npos);
    EXPECT_EQ(Psconv({"check", raw}).Out.find("tracks"), std::string::npos);
}

// psconv image of a flux image: the sectors as the floppy's dd dump, a sector weak on every
// revolution as zeros and marked bad in the ddrescue mapfile, one weak on the first alone
// read from the next.
TEST_F(Flux_Images, Image_Writes_The_Decoded_Sectors_And_A_Mapfile_Of_The_Weak_One) {
    const auto damage = [](int cylinder, int head, encoders::Mfm_Track& track) {
        if (cylinder == 1 && head == 0) {
            track.Sectors[2].Weak_Revolutions = 0b001;  // sector 3, good from revolution 2
            track.Sectors[4].Weak_Revolutions = 0b111;  // sector 5 (block 12): never good
        }
    };
    const std::string scp = Scp("weak.scp", {.Revolutions = 3, .Damage = damage});
    const auto r =
        Psconv({"image", scp, "-o", Dir.File("disk.img"), "--mapfile", Dir.File("disk.map")});
    EXPECT_EQ(r.Status, 1) << r.Err;
    EXPECT_NE(r.Err.find("1 of its 640 sectors did not read and is zeros"), std::string::npos)
        << r.Err;
    // Cylinder 1 head 0 sector 5 is the dump's sector 2 x 8 + 4, at byte 0x2800.
    std::vector<uint8_t> expected = Pc().Raw_Image();
    std::fill_n(expected.begin() + 0x2800, 512, 0);
    EXPECT_TRUE(Read_Host_File(Dir.File("disk.img")) == expected);
    const std::vector<uint8_t> map = Read_Host_File(Dir.File("disk.map"));
    const std::string mapfile(map.begin(), map.end());
    EXPECT_NE(mapfile.find("638 read on the first try, 1 recovered, 0 with good copies that "
                           "disagree (the first kept), 1 did not read"),
              std::string::npos)
        << mapfile;
    EXPECT_TRUE(
        mapfile.ends_with("0x00000000  0x00002800  +\n"
                          "0x00002800  0x00000200  -\n"
                          "0x00002A00  0x0004D600  +\n"))
        << mapfile;
}

// A real capture of a damaged disk that no one here wrote (../shared/flux): check tells each
// track as it read, the 13-sector boot track among them, and what did not read.
TEST_F(Flux_Images, Check_Tells_The_Tracks_Of_A_Real_Damaged_Capture) {
    const std::string sample = "visicalc-capture.woz.gz";
    if (const std::string missing = test_support::Missing_Flux_Sample(sample); !missing.empty())
        GTEST_SKIP() << missing;
    Write_Host_File(Dir.File("visicalc.woz"), test_support::Flux_Sample(sample));
    const auto checked = Psconv({"check", Dir.File("visicalc.woz")});
    EXPECT_EQ(checked.Status, 1);
    for (const char* says : {"  unreadable sectors (",
                             "  tracks (35 read):\n    track  0  1 revolution  250.0 kbit/s\n"
                             "      oddities: ",
                             "a 13-sector disk's address fields\n    track  1  1 revolution"}) {
        EXPECT_NE(checked.Out.find(says), std::string::npos) << says << "\n" << checked.Out;
    }
    const auto json = Psconv({"check", "--json", Dir.File("visicalc.woz")});
    EXPECT_NE(json.Out.find("{\"kind\": \"13-sector\", \"revolution\": 1, \"cell\": "),
              std::string::npos)
        << json.Out;
}

TEST_F(Flux_Images, What_Is_Amiss_Is_Said_Once_And_Bad_Input_Refused_In_One_Line) {
    const std::vector<uint8_t> woz = encoders::Write_Woz(
        encoders::Apple_Disk_Bits(Apple().Raw_Image(builder::Block_Order::Dos_33)),
        {.Wrong_Crc = true});
    Write_Host_File(Dir.File("crc.woz"), woz);
    const auto listed = Psconv({"list", Dir.File("crc.woz")});
    EXPECT_EQ(listed.Status, 0);
    EXPECT_TRUE(listed.Err.starts_with("psconv: " + Dir.File("crc.woz") + ": its CRC-32 is "))
        << listed.Err;
    EXPECT_TRUE(listed.Err.ends_with(": changed or damaged since it was written; read on\n"))
        << listed.Err;
    const auto json = Psconv({"check", "--json", Dir.File("crc.woz")});
    EXPECT_NE(json.Out.find("\"image_notes\": [\"its CRC-32 is "), std::string::npos) << json.Out;

    std::vector<uint8_t> cut = Read_Host_File(Scp("cut.scp", {.Revolutions = 1, .Cylinders = 2}));
    cut.resize(200);
    Write_Host_File(Dir.File("cut.scp"), cut);
    for (const char* command : {"list", "check", "get-all"}) {
        SCOPED_TRACE(command);
        const auto refused = Psconv({command, Dir.File("cut.scp")});
        EXPECT_EQ(refused.Status, 1);
        // get-all's counts follow.
        EXPECT_TRUE(refused.Err.starts_with(
            "psconv: " + Dir.File("cut.scp") +
            ": expected a SuperCard Pro flux image, but it ends within its table of tracks\n"))
            << refused.Err;
    }
    Write_Host_File(Dir.File("a.a2r"),
                    {'A', '2', 'R', '3', 0xFF, 0x0A, 0x0D, 0x0A, 'I', 'N', 'F', 'O'});
    EXPECT_EQ(Psconv({"list", Dir.File("a.a2r")}).Err,
              "psconv: " + Dir.File("a.a2r") +
                  ": an A2R flux capture (Applesauce's), which psconv does not read; Applesauce "
                  "exports the disk "
                  "as a WOZ image, which it reads\n");
}

// Bytes of a little-endian field, as the formats keep their offsets and counts.
uint32_t Le(const std::vector<uint8_t>& bytes, std::size_t at, int size) {
    uint32_t value = 0;
    for (int i = size - 1; i >= 0; --i)
        value = value << 8 | bytes[at + static_cast<std::size_t>(i)];
    return value;
}
void Put_Le(std::vector<uint8_t>& bytes, std::size_t at, int size, uint32_t value) {
    for (int i = 0; i < size; ++i)
        bytes[at + static_cast<std::size_t>(i)] = static_cast<uint8_t>(value >> (8 * i));
}

// Each revolution entry of an SCP file {index time, flux count, data offset} given to change,
// the checksum cleared (not judged).
template <typename Change>
std::vector<uint8_t> Each_Scp_Revolution(std::vector<uint8_t> scp, Change change) {
    Put_Le(scp, 12, 4, 0);
    for (std::size_t t = 0; t < 168; ++t) {
        if (const uint32_t at = Le(scp, 16 + 4 * t, 4)) {
            for (std::size_t r = 0; r < scp[5]; ++r)
                change(scp, at + 4 + 12 * r);
        }
    }
    return scp;
}

// Each entry of an HFE file's track list {offset in blocks, length} given to change.
template <typename Change>
std::vector<uint8_t> Each_Hfe_Track(std::vector<uint8_t> hfe, Change change) {
    const std::size_t list = Le(hfe, 18, 2) * std::size_t{512};
    for (std::size_t c = 0; c < hfe[9]; ++c)
        change(hfe, list + 4 * c);
    return hfe;
}

// Each entry of a WOZ 2 file's TRKS chunk {first block, blocks, bits} given to change, the
// CRC cleared (not judged).
template <typename Change>
std::vector<uint8_t> Each_Woz_Track(std::vector<uint8_t> woz, Change change) {
    Put_Le(woz, 8, 4, 0);
    std::size_t at = 12;
    while (!std::equal(woz.begin() + static_cast<std::ptrdiff_t>(at),
                       woz.begin() + static_cast<std::ptrdiff_t>(at) + 4, "TRKS"))
        at += 8 + Le(woz, at + 4, 4);
    for (std::size_t t = 0; t < 160; ++t)
        change(woz, at + 8 + 8 * t);
    return woz;
}

// Damage of every kind a reader meets is told in one line that names the file and the cause:
// what leaves nothing to read is refused (status 1), what leaves some is said and read on;
// no count, however large, makes a track cost more than a revolution's decoding.
TEST_F(Flux_Images, Bad_Input_Is_Told_In_One_Line_Naming_The_File_And_The_Cause) {
    const std::vector<Flux_Image> images = All();
    const std::vector<uint8_t> scp = Read_Host_File(images[0].Path);
    const std::vector<uint8_t> hfe = Read_Host_File(images[2].Path);
    const std::vector<uint8_t> woz = Read_Host_File(images[3].Path);
    cli_test::fs::create_directory(Dir.File("endless"));
    for (const auto& stream : cli_test::fs::directory_iterator(images[1].Path)) {
        Write_Host_File(Dir.File("endless/" + stream.path().filename().string()),
                        std::vector<uint8_t>(100000, 0x0B));  // Ovl16, and nothing after it
    }
    struct Case {
        const char* What;
        std::string Name;
        std::vector<uint8_t> Bytes;  // none: the file (a set's directory) is there
        int Status;                  // of list
        const char* Says;            // after "psconv: NAME: ", or nullptr for no line
        const char* Check_Says;      // of a track, in check's report
    };
    const auto field = [](std::size_t offset, int size, uint32_t value) {
        return [=](std::vector<uint8_t>& bytes, std::size_t at) {
            Put_Le(bytes, at + offset, size, value);
        };
    };
    const Case cases[] = {
        {"zero-length tracks", "zero.scp", Each_Scp_Revolution(scp, field(4, 4, 0)), 1,
         "a SuperCard Pro flux image: nothing on it decodes as IBM MFM sectors (a PC floppy's): "
         "11 tracks looked at, not one sector found (cylinder 0 head 0: revolution 1 holds no "
         "flux)",
         nullptr},
        {"flux offsets past the end", "past.scp", Each_Scp_Revolution(scp, field(8, 4, 0x7FFFFFF0)),
         1, "not one sector found (cylinder 0 head 0: revolution 1's ", nullptr},
        {"endless overflow codes",
         "endless",
         {},
         1,
         "a KryoFlux stream: nothing on it decodes as IBM MFM sectors (a PC floppy's): 11 tracks "
         "looked at, not one sector found",
         nullptr},
        {"flux counts that do not fit", "counts.scp",
         Each_Scp_Revolution(scp, field(4, 4, 0xFFFFFFF0)), 0, nullptr,
         "flux intervals, more than any revolution of these disks: the first 262144 are read"},
        {"track offsets past the end", "past.hfe", Each_Hfe_Track(hfe, field(0, 2, 0xFFFF)), 1,
         "an HFE bitstream image: nothing on it decodes as IBM MFM sectors (a PC floppy's): 11 "
         "tracks looked at, not one sector found (cylinder 0 head 0: its bytes run past the end "
         "of the file: read as far as they go)",
         nullptr},
        {"cut short",
         "cut.hfe",
         {hfe.begin(), hfe.begin() + 250000},
         0,
         "cut short: its list puts 31 tracks past its end (byte 250000)",
         nullptr},
        {"zero-length tracks", "zero.woz", Each_Woz_Track(woz, field(4, 4, 0)), 1,
         "not one sector found (track 0: its bitstream is empty)", nullptr},
        {"bit counts that do not fit", "counts.woz", Each_Woz_Track(woz, field(4, 4, 0xFFFFFFF0)),
         0, nullptr, "its 4294967280 bits do not fit in 6656 bytes: read as far as they go"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.What) + ", " + c.Name);
        if (!c.Bytes.empty())
            Write_Host_File(Dir.File(c.Name), c.Bytes);
        const std::string named = "psconv: " + Dir.File(c.Name) + ": ";
        const auto listed = Psconv({"list", Dir.File(c.Name)});
        EXPECT_EQ(listed.Status, c.Status) << listed.Err;
        if (c.Says == nullptr) {
            EXPECT_EQ(listed.Err, "");
        } else {
            EXPECT_EQ(std::count(listed.Err.begin(), listed.Err.end(), '\n'), 1) << listed.Err;
            EXPECT_TRUE(listed.Err.starts_with(named)) << listed.Err;
            EXPECT_NE(listed.Err.find(c.Says), std::string::npos) << listed.Err;
        }
        const auto checked = Psconv({"check", Dir.File(c.Name)});
        EXPECT_EQ(checked.Status, c.Status == 1 ? 1 : checked.Status);
        if (c.Check_Says != nullptr) {
            EXPECT_NE(checked.Out.find(c.Check_Says), std::string::npos) << checked.Out;
        }
    }
}

}  // namespace
