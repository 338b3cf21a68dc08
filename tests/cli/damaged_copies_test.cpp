// A conversion that holds damage is kept apart from the sound files, under a marked name
// with its map beside it: it never takes the file's name nor replaces anything, a rerun
// with --skip-existing converts it again, and a sound conversion later takes the name
// and removes the marks. The counts and the exit status tell it apart.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/cli_support.h"
#include "support/imd_writer.h"
#include "support/test_run.h"
#include "volume_builder.h"

namespace {

using cli_test::Cli;
using cli_test::Listing;
using cli_test::Psconv;
using cli_test::Reference;
using cli_test::Small_Volume;
using test_support::Read_Host_File;
using test_support::Write_Host_File;

bool Says(const cli_test::Result& r, const std::string& text) {
    return r.Err.find(text) != std::string::npos;
}

TEST_F(Cli, DamagedCopiesNeverTakeTheName) {
    builder::Volume_Builder v = Small_Volume();
    const builder::Physical_Sector p = builder::Block_To_Sector(v.Entry_At(2).First_Block + 1);
    Write_Host_File(Dir.File("damaged.imd"),
                    test_support::Imd_Image(v.Raw_Image(), {{p.Track, p.Head, p.Sector, false}}));
    Image(v, "sound.img");
    const std::vector<uint8_t> sound = Reference(v, 2, false);
    const auto out = [&](const std::string& name) { return Dir.File("out/" + name); };

    auto r = Psconv({"get-all", "damaged.imd", "-C", "out"});
    EXPECT_EQ(r.Status, 3) << r.Err;
    EXPECT_EQ(Listing(Dir.File("out")),
              (std::vector<std::string>{"AB.SAD", "RUN1.SAS.damaged", "RUN1.SAS.damaged.map"}));
    EXPECT_TRUE(Says(r, "psconv: 1 converted, 1 damaged, 0 skipped, 0 failed")) << r.Err;

    // Still damaged: converted again, beside the first copy.
    r = Psconv({"get-all", "damaged.imd", "-C", "out", "--skip-existing"});
    EXPECT_EQ(r.Status, 3) << r.Err;
    EXPECT_TRUE(Says(r, "kept apart as RUN1.SAS.damaged-2,")) << r.Err;
    EXPECT_TRUE(Says(r, "psconv: 0 converted, 1 damaged, 1 skipped, 0 failed")) << r.Err;
    EXPECT_EQ(Listing(Dir.File("out")),
              (std::vector<std::string>{"AB.SAD", "RUN1.SAS.damaged", "RUN1.SAS.damaged-2",
                                        "RUN1.SAS.damaged-2.map", "RUN1.SAS.damaged.map"}));

    // Sound at last: it takes the name, and the marks go.
    r = Psconv({"get-all", "sound.img", "-C", "out", "--skip-existing"});
    EXPECT_EQ(r.Status, 0) << r.Err;
    EXPECT_TRUE(Says(r,
                     "RUN1.SAS is sound now; what earlier runs kept apart as damaged is removed "
                     "(RUN1.SAS.damaged"))
        << r.Err;
    EXPECT_EQ(Listing(Dir.File("out")), (std::vector<std::string>{"AB.SAD", "RUN1.SAS"}));
    EXPECT_EQ(Read_Host_File(out("RUN1.SAS")), sound);

    // A damaged conversion replaces no file, --force or not: both are kept.
    r = Psconv({"get-all", "damaged.imd", "-C", "out", "--force"});
    EXPECT_EQ(r.Status, 3) << r.Err;
    EXPECT_TRUE(Says(r, "; the existing RUN1.SAS is left as it was")) << r.Err;
    EXPECT_EQ(Read_Host_File(out("RUN1.SAS")), sound);
    EXPECT_EQ(Listing(Dir.File("out")),
              (std::vector<std::string>{"AB.SAD", "RUN1.SAS", "RUN1.SAS.damaged",
                                        "RUN1.SAS.damaged.map"}));
}

// A TEXT file whose text is nothing but zeros converts to nothing: that empty file is kept
// apart as damaged and said; a TEXT file with no text at all is an empty file.
TEST_F(Cli, ATextOfZerosIsDamaged) {
    builder::Volume_Builder v("ZEROS");
    v.Add_File("ZERO.TEXT", builder::Kind::Text, std::vector<uint8_t>(4 * 512, 0));
    v.Add_File("EMPTY.TEXT", builder::Kind::Text, std::vector<uint8_t>(2 * 512, 0));
    Image(v, "zeros.img");
    auto r = Psconv({"get-all", "--text", "zeros.img", "-C", "out"});
    EXPECT_EQ(r.Status, 3) << r.Err;
    EXPECT_TRUE(Says(r,
                     "psconv: zeros.img: ZERO.TEXT: its text on the volume holds no "
                     "character, only zeros"))
        << r.Err;
    EXPECT_TRUE(Says(r, "; the conversion is kept apart as ZERO.TXT.damaged\n")) << r.Err;
    EXPECT_FALSE(Says(r, "EMPTY.TEXT")) << r.Err;
    EXPECT_TRUE(Says(r, "1 converted, 1 damaged, 0 skipped, 0 failed")) << r.Err;
    EXPECT_EQ(Listing(Dir.File("out")),
              (std::vector<std::string>{"EMPTY.TXT", "ZERO.TXT.damaged", "ZERO.TXT.damaged.map"}));
    EXPECT_TRUE(Read_Host_File(Dir.File("out/ZERO.TXT.damaged")).empty());
}

}  // namespace
