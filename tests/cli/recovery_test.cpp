// scratch
#include <gtest/gtest.h>

#include "cli/cli_support.h"
#include "support/imd_writer.h"
#include "support/test_run.h"
#include "volume_builder.h"

namespace {
using cli_test::Psconv;

TEST(Scratch, Show) {
    test_support::Temp_Dir dir;
    test_support::Current_Directory_Guard cwd(dir.Path());
    builder::Volume_Builder v = builder::Demo_Volume();
    v.Remove_File(2);   // SORT.TEXT in the middle
    v.Remove_File(9);   // PROG.CODE at the end
    v.Write_Raw_Image("removed.img");
    auto r = Psconv({"check", "removed.img"});
    std::printf("%d\n%s\n%s\n", r.Status, r.Out.c_str(), r.Err.c_str());
    r = Psconv({"check", "--json", "removed.img"});
    std::printf("%d\n%s\n%s\n", r.Status, r.Out.c_str(), r.Err.c_str());

    builder::Volume_Builder d("DUP");
    d.Keep_Directory_Copy();
    d.Add_Text_File("A.TEXT", "hello\n");
    d.Add_Data_File("B.SASU", 12, builder::Sa_Setup_Body(12, 1, 1));
    auto raw = d.Raw_Image();
    test_support::Write_Host_File("dup.img", raw);
    r = Psconv({"check", "dup.img"});
    std::printf("%d\n%s\n%s\n", r.Status, r.Out.c_str(), r.Err.c_str());
    for (int i = 2 * 512; i < 6 * 512; ++i) raw[i] = static_cast<uint8_t>(i * 7);
    test_support::Write_Host_File("noise.img", raw);
    r = Psconv({"check", "noise.img"});
    std::printf("%d\n%s\n%s\n", r.Status, r.Out.c_str(), r.Err.c_str());
    r = Psconv({"list", "noise.img"});
    std::printf("%d\n%s\n%s\n", r.Status, r.Out.c_str(), r.Err.c_str());
    for (int i = 6 * 512; i < 10 * 512; ++i) raw[i] = static_cast<uint8_t>(i * 7);
    test_support::Write_Host_File("noise2.img", raw);
    r = Psconv({"check", "noise2.img"});
    std::printf("%d\n%s\n%s\n", r.Status, r.Out.c_str(), r.Err.c_str());
    builder::Volume_Builder d2 = d;
    d2.Add_Text_File("C.TEXT", "more\n");
    auto raw2 = d2.Raw_Image();
    std::copy_n(raw.begin() + 6*512, 0, raw2.begin());
    auto raw3 = d.Raw_Image();
    std::copy_n(raw3.begin() + 2*512, 4*512, raw2.begin() + 2*512);
    test_support::Write_Host_File("differ.img", raw2);
    r = Psconv({"check", "differ.img"});
    std::printf("%d\n%s\n%s\n", r.Status, r.Out.c_str(), r.Err.c_str());
}
}
